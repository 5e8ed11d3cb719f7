#include "platform/photos/internal/PhotoFolderScanner.h"

#include "platform/photos/internal/PhotoMetadataReader.h"
#include "platform/system/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace vorla {

namespace {

struct FoundFile {
    PhotoFileIdentity identity;
    PhotoMetadataReader::Kind kind;
    QString groupKey;  // folder + base name, for live-photo pairs
    QString sharedAlbum;
    std::optional<PhotoFileMetadata> meta;
    int origin = -1;  // index into previous records
    bool originPaired = false;
    bool needsRead = false;
};

struct Origin {
    int record;
    bool paired;
};

qint64 mtimeOf(const struct stat& st) {
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

void walk(const QString& dir, QVector<FoundFile>& files, QStringList& dirs, int depth) {
    // Deep trees are either generated or a link loop; either way stop.
    if (depth > 64)
        return;
    const QByteArray encoded = QFile::encodeName(dir);
    DIR* d = opendir(encoded.constData());
    if (!d)
        return;
    dirs.push_back(dir);
    QStringList subdirs;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, 0) != 0)
            continue;
        const QString path = dir + QLatin1Char('/') + QFile::decodeName(e->d_name);
        if (S_ISDIR(st.st_mode)) {
            struct stat lst;
            // Linked folders could lead out of the library or round in circles.
            if (fstatat(dirfd(d), e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISLNK(lst.st_mode))
                subdirs.push_back(path);
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        const auto kind = PhotoMetadataReader::kindOfFile(path);
        if (kind == PhotoMetadataReader::Kind::none)
            continue;
        FoundFile f;
        f.identity = {path, qint64(st.st_ino), qint64(st.st_size), mtimeOf(st)};
        f.kind = kind;
        files.push_back(std::move(f));
    }
    closedir(d);
    for (const QString& sub : subdirs)
        walk(sub, files, dirs, depth + 1);
}

bool inScope(const QString& path, const QStringList& scope) {
    if (scope.isEmpty())
        return true;
    for (const QString& dir : scope)
        if (path.startsWith(dir) && path.size() > dir.size() &&
            path[dir.size()] == QLatin1Char('/'))
            return true;
    return false;
}

QString sharedAlbumOf(const QString& root, const QString& path) {
    const QString prefix =
        root + QLatin1Char('/') + PhotoFolderScanner::sharedAlbumsFolder + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return {};
    const int slash = path.indexOf(QLatin1Char('/'), prefix.size());
    return slash < 0 ? QString() : path.mid(prefix.size(), slash - prefix.size());
}

QString groupKeyOf(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path).toLower();
}

void readAll(QVector<FoundFile>& files, const QVector<int>& which, int threads) {
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i; (i = next.fetch_add(1)) < which.size();) {
            FoundFile& f = files[which[i]];
            QString error;
            f.meta = PhotoMetadataReader::read(f.identity, &error);
            if (!f.meta)
                debugLog(
                    QStringLiteral("PhotoLibrary: skipped %1: %2").arg(f.identity.path, error));
        }
    };
    const int n = std::max(1, std::min<int>(threads, which.size()));
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
}

}  // namespace

PhotoScanResult PhotoFolderScanner::scan(const Input& in) {
    PhotoScanResult out;
    const QVector<PhotoRecord>& previous = *in.previous;
    QFileInfo rootInfo(in.root);
    out.rootReadable = rootInfo.isDir() && rootInfo.isReadable();

    QVector<FoundFile> files;
    files.reserve(previous.size() + 1024);
    if (out.rootReadable) {
        const QStringList roots = in.scope.isEmpty() ? QStringList{in.root} : in.scope;
        for (const QString& dir : roots)
            walk(dir, files, out.directories, 0);
    }
    std::sort(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) {
        return a.identity.path < b.identity.path;
    });
    files.erase(std::unique(files.begin(), files.end(),
                            [](const FoundFile& a, const FoundFile& b) {
                                return a.identity.path == b.identity.path;
                            }),
                files.end());

    // Previous files in scope, by path; the ones gone from their path may
    // have moved.
    QHash<QString, Origin> byPath;
    QSet<QString> foundPaths;
    for (const FoundFile& f : files)
        foundPaths.insert(f.identity.path);
    QHash<QString, Origin> missingByIdentity;
    auto identityKey = [](const PhotoFileIdentity& i) {
        return QStringLiteral("%1:%2:%3").arg(i.inode).arg(i.size).arg(i.mtimeNs);
    };
    for (int r = 0; r < previous.size(); ++r) {
        const PhotoRecord& rec = previous[r];
        for (bool paired : {false, true}) {
            if (paired && !rec.paired)
                continue;
            const PhotoFileIdentity& id = paired ? rec.paired->file : rec.primary.file;
            if (!inScope(id.path, in.scope))
                continue;
            byPath.insert(id.path, {r, paired});
            if (!foundPaths.contains(id.path))
                missingByIdentity.insert(identityKey(id), {r, paired});
        }
    }

    QVector<int> toRead;
    for (int i = 0; i < files.size(); ++i) {
        FoundFile& f = files[i];
        f.groupKey = groupKeyOf(f.identity.path);
        f.sharedAlbum = sharedAlbumOf(in.root, f.identity.path);
        auto known = byPath.constFind(f.identity.path);
        if (known != byPath.constEnd()) {
            f.origin = known->record;
            f.originPaired = known->paired;
            const PhotoRecord& rec = previous[f.origin];
            const PhotoFileMetadata& m = f.originPaired ? *rec.paired : rec.primary;
            if (m.file == f.identity && !in.rereadAll)
                f.meta = m;
        } else {
            auto moved = missingByIdentity.constFind(identityKey(f.identity));
            if (moved != missingByIdentity.constEnd()) {
                f.origin = moved->record;
                f.originPaired = moved->paired;
                const PhotoRecord& rec = previous[f.origin];
                PhotoFileMetadata m = f.originPaired ? *rec.paired : rec.primary;
                m.file = f.identity;
                if (!in.rereadAll)
                    f.meta = m;
                missingByIdentity.remove(identityKey(f.identity));
            }
        }
        if (f.meta)
            continue;
        auto bad = in.badFiles->constFind(f.identity.path);
        if (bad != in.badFiles->constEnd() && bad->size == f.identity.size &&
            bad->mtimeNs == f.identity.mtimeNs && !in.rereadAll)
            continue;
        f.needsRead = true;
        toRead.push_back(i);
    }
    const int threads =
        in.threads > 0 ? in.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    readAll(files, toRead, threads);
    for (int i : toRead) {
        const FoundFile& f = files[i];
        if (f.meta) {
            if (in.badFiles->contains(f.identity.path))
                out.badFilesRemoved.insert(f.identity.path);
        } else {
            out.badFilesAdded.insert(f.identity.path, {f.identity.size, f.identity.mtimeNs});
        }
    }
    for (auto it = in.badFiles->begin(); it != in.badFiles->end(); ++it)
        if (inScope(it.key(), in.scope) && !foundPaths.contains(it.key()))
            out.badFilesRemoved.insert(it.key());

    // Group into assets: a still and a short video of one base name pair up.
    struct Unit {
        int primary = -1;
        int paired = -1;
    };
    QVector<Unit> units;
    QHash<QString, QVector<int>> groups;
    QStringList groupOrder;
    for (int i = 0; i < files.size(); ++i) {
        if (!files[i].meta)
            continue;
        auto& g = groups[files[i].groupKey];
        if (g.isEmpty())
            groupOrder.push_back(files[i].groupKey);
        g.push_back(i);
    }
    for (const QString& key : groupOrder) {
        const QVector<int>& g = groups[key];
        int still = -1, video = -1, stills = 0, videos = 0;
        for (int i : g) {
            if (files[i].kind == PhotoMetadataReader::Kind::still)
                still = i, ++stills;
            else
                video = i, ++videos;
        }
        if (stills == 1 && videos == 1 && files[video].meta->duration <= livePhotoMaximumDuration &&
            files[still].sharedAlbum == files[video].sharedAlbum) {
            units.push_back({still, video});
        } else {
            for (int i : g)
                units.push_back({i, -1});
        }
    }

    // Identifiers: a unit keeps the identifier of the record its still (or
    // video) came from; each identifier goes to one unit only.
    QVector<QString> unitIds(units.size());
    QVector<int> unitOrigin(units.size(), -1);
    QSet<int> claimed;
    for (int pass = 0; pass < 3; ++pass) {
        for (int u = 0; u < units.size(); ++u) {
            if (unitOrigin[u] >= 0)
                continue;
            const int fileIndex = pass == 2 ? units[u].paired : units[u].primary;
            if (fileIndex < 0)
                continue;
            const FoundFile& f = files[fileIndex];
            // First the files that were a record's main file, then any.
            if (f.origin < 0 || (pass == 0 && f.originPaired) || claimed.contains(f.origin))
                continue;
            claimed.insert(f.origin);
            unitOrigin[u] = f.origin;
        }
    }

    out.records.reserve(previous.size() + units.size());
    qint64 nextSequence = 0;
    for (const PhotoRecord& r : previous)
        nextSequence = std::max(nextSequence, r.sequence + 1);
    for (int r = 0; r < previous.size(); ++r) {
        const PhotoRecord& rec = previous[r];
        if (!inScope(rec.primary.file.path, in.scope) &&
            !(rec.paired && inScope(rec.paired->file.path, in.scope))) {
            out.records.push_back(rec);
        } else if (!claimed.contains(r)) {
            out.removed.insert(rec.asset.localIdentifier());
        }
    }
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(in.nowMs, Qt::UTC);
    for (int u = 0; u < units.size(); ++u) {
        const FoundFile& p = files[units[u].primary];
        PhotoRecord rec;
        rec.primary = *p.meta;
        if (units[u].paired >= 0)
            rec.paired = *files[units[u].paired].meta;
        rec.sharedAlbum = p.sharedAlbum;
        if (unitOrigin[u] >= 0) {
            const PhotoRecord& old = previous[unitOrigin[u]];
            if (old.primary == rec.primary && old.paired == rec.paired &&
                old.sharedAlbum == rec.sharedAlbum) {
                out.records.push_back(old);
                continue;
            }
            rec.addedMs = old.addedMs;
            rec.sequence = old.sequence;
            const PHAssetData& a = old.asset.data();
            rec.asset = makePhotoAsset(rec, a.localIdentifier, a.isFavorite, a.isHidden, now);
            out.changed.insert(a.localIdentifier);
        } else {
            rec.addedMs = in.nowMs;
            rec.sequence = nextSequence++;
            qint64 mtime = rec.primary.file.mtimeNs;
            if (rec.paired)
                mtime = std::max(mtime, rec.paired->file.mtimeNs);
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            rec.asset = makePhotoAsset(rec, id, false, false,
                                       QDateTime::fromMSecsSinceEpoch(mtime / 1000000, Qt::UTC));
            out.inserted.insert(id);
        }
        out.records.push_back(std::move(rec));
    }
    std::stable_sort(
        out.records.begin(), out.records.end(),
        [](const PhotoRecord& a, const PhotoRecord& b) { return a.sequence < b.sequence; });
    return out;
}

}  // namespace vorla
