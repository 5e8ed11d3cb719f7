#include "platform/photos/internal/PhotoFolderScanner.h"

#include "platform/dispatch/UsableCores.h"
#include "platform/photos/internal/PhotoMetadataReader.h"
#include "platform/system/BoxedOptional.h"
#include "platform/system/DebugLog.h"

#include <QUuid>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vorla {

namespace {

using Kind = PhotoMetadataReader::Kind;

// Deep trees are generated or broken; the walk stops there.
constexpr int maximumDepth = 64;

// A listed file. Most files of a rescan are unchanged since their previous
// record (same path, inode, size and modification time) and keep nothing of
// their own but where that record is: they are `known` by its metadata. Any
// other file boxes what the scan learns of it: its identity as listed and,
// once read (or taken from the record of a moved file or of one replaced by
// an identical copy), its metadata.
struct FoundFile {
    BoxedOptional<PhotoFileMetadata> own;
    // The previous record the file was part of (as its video when paired).
    int origin = -1;
    Kind kind = Kind::none;
    bool originPaired = false;
    bool known = false;
    // `own` holds the file's metadata, not only its identity.
    bool hasMetadata = false;
};
// Sixteen bytes: a rescan holds one for each file of the library at once.
static_assert(sizeof(FoundFile) <= 16);

// A listed folder and its files, in the form the scan keeps them: the scan
// works on these lists where the walk made them, so no second list of every
// file is made.
struct Folder {
    FilePath path;
    std::vector<FoundFile> files;
    QString sharedAlbum;
    // The place of its first file in the scan's order of every file.
    int firstFile = 0;
};

struct Origin {
    int record = -1;
    bool paired = false;
};

const PhotoFileMetadata& previousFile(const QVector<PhotoRecord>& records, Origin origin) {
    const PhotoRecord& rec = records[origin.record];
    return origin.paired ? *rec.paired : rec.primary;
}

// The previous records' files in scope, in path order: a rescan looks each
// listed file up here. A sorted list of record numbers costs a fifth of a
// hash keyed by the paths, and the walk's workers read it while they list.
// Where two records name one path, the later one counts.
class KnownFiles {
  public:
    template <class InScope>
    KnownFiles(const QVector<PhotoRecord>& records, const InScope& inScope) : records_(records) {
        std::size_t count = 0;
        for (const PhotoRecord& rec : records)
            count += std::size_t(inScope(rec.primary.file.path)) +
                     std::size_t(rec.paired && inScope(rec.paired->file.path));
        entries_.reserve(count);
        for (int r = 0; r < records.size(); ++r) {
            const PhotoRecord& rec = records[r];
            if (inScope(rec.primary.file.path))
                entries_.push_back(entry({r, false}));
            if (rec.paired && inScope(rec.paired->file.path))
                entries_.push_back(entry({r, true}));
        }
        // Equal paths stay in the order they were added (an entry's number
        // grows with its record), and the last of them is kept.
        std::sort(entries_.begin(), entries_.end(), [this](quint32 a, quint32 b) {
            if (const int order = path(a).bytes().compare(path(b).bytes()); order != 0)
                return order < 0;
            return a < b;
        });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (i + 1 == entries_.size() || path(entries_[i]) != path(entries_[i + 1]))
                entries_[kept++] = entries_[i];
        entries_.resize(kept);
    }
    // The previous file at `path`, or none.
    std::optional<Origin> find(const FilePath& wanted) const {
        const auto at =
            std::lower_bound(entries_.begin(), entries_.end(), wanted,
                             [this](quint32 e, const FilePath& p) { return path(e) < p; });
        if (at == entries_.end() || path(*at) != wanted)
            return std::nullopt;
        return origin(*at);
    }
    template <class Visit>
    void forEach(const Visit& visit) const {
        for (const quint32 e : entries_)
            visit(origin(e));
    }

  private:
    // An entry is a record's number and whether it is the record's video,
    // in one word: the list then costs four bytes a file.
    static quint32 entry(Origin o) { return quint32(o.record) * 2 + quint32(o.paired); }
    static Origin origin(quint32 e) { return {int(e / 2), (e & 1) != 0}; }
    const FilePath& path(quint32 e) const { return previousFile(records_, origin(e)).file.path; }

    const QVector<PhotoRecord>& records_;
    std::vector<quint32> entries_;
};

struct IdentityKey {
    qint64 inode, size, mtimeNs;
    bool operator==(const IdentityKey&) const = default;
};
size_t qHash(const IdentityKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.inode, k.size, k.mtimeNs);
}

struct Unit {
    int primary = -1;
    int paired = -1;
    // The previous record whose identifier the unit keeps, or -1.
    int origin = -1;
};

qint64 mtimeOf(const struct stat& st) {
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

int threadCount(const PhotoFolderScanner::Input& in) {
    return in.threads > 0 ? in.threads : usableCores();
}

// Runs `work(i)` for i in [0, n) on up to `threads` threads.
template <class Work>
void parallelFor(int n, int threads, const Work& work) {
    std::atomic<int> next{0};
    auto run = [&] {
        for (int i; (i = next.fetch_add(1)) < n;)
            work(i);
    };
    const int count = std::max(1, std::min(threads, n));
    std::vector<std::thread> pool;
    for (int t = 1; t < count; ++t)
        pool.emplace_back(run);
    run();
    for (auto& t : pool)
        t.join();
}

QString sharedAlbumOf(const FilePath& root, const FilePath& folder) {
    const FilePath albums = root.child(PhotoFolderScanner::sharedAlbumsFolder);
    if (!folder.isInside(albums))
        return {};
    const QByteArray rest = folder.bytes().mid(albums.bytes().size() + 1);
    const qsizetype slash = rest.indexOf('/');
    return QString::fromUtf8(slash < 0 ? rest : rest.left(slash));
}

QByteArray lowerBaseName(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return (dot > 0 ? name.left(dot) : name).toLower();
}

// The folders of a scan, listed on all cores: each worker takes a folder off
// the shared stack, lists it and puts its subfolders back.
class FolderWalk {
  public:
    // `known`: the previous records' files, read by every worker; a file
    // unchanged since is taken as known unless `rereadAll`.
    FolderWalk(const QList<FilePath>& roots, int threads, const QVector<PhotoRecord>& previous,
               const KnownFiles& known, const PhotoFolderScanner::Input& in)
        : previous_(previous),
          known_(known),
          rereadAll_(in.rereadAll),
          cancelled_(in.cancelled),
          entering_(in.entering),
          refusal_(in.refusal) {
        for (const FilePath& root : roots)
            stack_.push_back({root, 0});
        std::vector<std::thread> pool;
        results_.resize(std::max(1, threads));
        for (int t = 1; t < int(results_.size()); ++t)
            pool.emplace_back([this, t] { work(results_[t]); });
        work(results_[0]);
        for (auto& t : pool)
            t.join();
    }
    std::vector<std::vector<Folder>>& results() { return results_; }
    // The folders that could not be listed, with the error.
    const std::vector<std::pair<FilePath, int>>& unlisted() const { return unlisted_; }

  private:
    void work(std::vector<Folder>& out) {
        // Each folder is listed into this list, which keeps its room, and
        // moved out at its size: the lists stay alive for the whole scan.
        std::vector<FoundFile> listing;
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !stack_.empty() || busy_ == 0; });
            if (stack_.empty())
                return;
            if (cancelled_ && cancelled_()) {
                stack_.clear();
                continue;
            }
            auto [folder, depth] = std::move(stack_.back());
            stack_.pop_back();
            ++busy_;
            lock.unlock();
            std::vector<std::pair<FilePath, int>> subfolders;
            if (entering_)
                entering_(folder);
            listing.clear();
            int error = 0;
            if (list(folder, depth, listing, subfolders, error)) {
                Folder& listed = out.emplace_back();
                listed.path = folder;
                listed.files.reserve(listing.size());
                std::move(listing.begin(), listing.end(), std::back_inserter(listed.files));
            }
            lock.lock();
            if (error != 0)
                unlisted_.push_back({folder, error});
            --busy_;
            for (auto& sub : subfolders)
                stack_.push_back(std::move(sub));
            changed_.notify_all();
        }
    }

    // False when the folder is gone (`error` 0) or could not be listed
    // whole (`error` says why; nothing of it is kept, its subfolders
    // neither).
    bool list(const FilePath& folder, int depth, std::vector<FoundFile>& files,
              std::vector<std::pair<FilePath, int>>& subfolders, int& error) const {
        error = refusal_ ? refusal_(folder) : 0;
        DIR* d = error == 0 ? opendir(folder.c_str()) : nullptr;
        if (!d) {
            if (error == 0 && errno != ENOENT && errno != ENOTDIR)
                error = errno;
            return false;
        }
        auto failed = [&](int why) {
            error = why;
            files.clear();
            subfolders.clear();
            closedir(d);
            return false;
        };
        for (;;) {
            errno = 0;
            dirent* e = readdir(d);
            if (!e) {
                if (errno != 0)
                    return failed(errno);
                break;
            }
            if (e->d_name[0] == '.')
                continue;
            const unsigned char type = e->d_type;
            if (type == DT_LNK || (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN))
                continue;
            const QByteArray name(e->d_name);
            const Kind kind = PhotoMetadataReader::kindOfName(name);
            if (type == DT_REG && kind == Kind::none)
                continue;
            if (type == DT_DIR && depth >= maximumDepth)
                continue;
            if (type == DT_DIR) {
                subfolders.push_back({folder.child(name), depth + 1});
                continue;
            }
            struct stat st;
            if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // Gone since it was listed; any other error leaves the
                // listing incomplete.
                if (errno == ENOENT)
                    continue;
                return failed(errno);
            }
            if (S_ISDIR(st.st_mode) && depth < maximumDepth) {
                subfolders.push_back({folder.child(name), depth + 1});
                continue;
            }
            if (!S_ISREG(st.st_mode) || kind == Kind::none)
                continue;
            // A file the previous records know takes their copy of its path:
            // the rescan of an unchanged library then holds no second path
            // per file while it compares.
            PhotoFileIdentity identity{folder.child(name), qint64(st.st_ino), qint64(st.st_size),
                                       mtimeOf(st)};
            FoundFile& file = files.emplace_back();
            file.kind = kind;
            if (const std::optional<Origin> known = known_.find(identity.path)) {
                file.origin = known->record;
                file.originPaired = known->paired;
                const PhotoFileMetadata& previous = previousFile(previous_, *known);
                if (!rereadAll_ && previous.file.inode == identity.inode &&
                    previous.file.size == identity.size &&
                    previous.file.mtimeNs == identity.mtimeNs) {
                    file.known = true;
                    continue;
                }
                identity.path = previous.file.path;
            }
            file.own = PhotoFileMetadata();
            file.own->file = std::move(identity);
        }
        closedir(d);
        return true;
    }

    const QVector<PhotoRecord>& previous_;
    const KnownFiles& known_;
    const bool rereadAll_;
    const std::function<bool()>& cancelled_;
    const std::function<void(const FilePath&)>& entering_;
    const std::function<int(const FilePath&)>& refusal_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<FilePath, int>> stack_;
    int busy_ = 0;
    std::vector<std::vector<Folder>> results_;
    std::vector<std::pair<FilePath, int>> unlisted_;  // guarded by mutex_
};

// One scan: the stages below run in the order scan() calls them, each on
// what the stages before it left in these fields.
class Scan {
  public:
    Scan(const PhotoFolderScanner::Input& in) : in_(in), previous_(*in.previous) {
        for (const FilePath& folder : in.scope) {
            // Nothing outside the library is ever walked: a change reported
            // above the root (the root itself moved) is a change of all of it.
            if (!folder.isInsideOrEqual(in.root) || folder == in.root) {
                scope_.clear();
                break;
            }
            scope_.push_back(folder);
        }
    }

    void indexPreviousRecords();
    void listFolders();
    void matchPreviousRecords();
    void readNewFiles();
    void noteBadFiles();
    void groupIntoUnits();
    void assignIdentifiers();
    void buildRecords();
    PhotoScanResult take() { return std::move(out_); }

  private:
    // The folder of the file at `i` in the order of every file.
    int folderOf(int i) const {
        const auto after = std::upper_bound(folders_.begin(), folders_.end(), i,
                                            [](int i, const Folder& f) { return i < f.firstFile; });
        return int(after - folders_.begin()) - 1;
    }
    const FoundFile& file(int i) const {
        const Folder& folder = folders_[std::size_t(folderOf(i))];
        return folder.files[std::size_t(i - folder.firstFile)];
    }
    FoundFile& file(int i) { return const_cast<FoundFile&>(std::as_const(*this).file(i)); }
    int fileCount() const {
        return folders_.empty() ? 0 : folders_.back().firstFile + int(folders_.back().files.size());
    }
    template <class Visit>
    void forEachFile(const Visit& visit) {
        for (Folder& folder : folders_)
            for (FoundFile& f : folder.files)
                visit(f);
    }
    const PhotoFileMetadata& previousOf(const FoundFile& f) const {
        return previousFile(previous_, {f.origin, f.originPaired});
    }
    const PhotoFileIdentity& identity(const FoundFile& f) const {
        return f.known ? previousOf(f).file : f.own->file;
    }
    // The file's metadata, or null while it has not been read (or could not
    // be).
    const PhotoFileMetadata* metadata(const FoundFile& f) const {
        return f.known ? &previousOf(f) : f.hasMetadata ? &*f.own : nullptr;
    }
    static bool insideAny(const FilePath& path, const QList<FilePath>& folders) {
        return std::any_of(folders.begin(), folders.end(),
                           [&](const FilePath& folder) { return path.isInside(folder); });
    }
    bool inScope(const FilePath& path) const { return scope_.isEmpty() || insideAny(path, scope_); }
    bool recordInScope(const PhotoRecord& r) const {
        return inScope(r.primary.file.path) || (r.paired && inScope(r.paired->file.path));
    }
    // Below a folder that could not be listed: kept as it was.
    bool unlisted(const FilePath& path) const { return insideAny(path, unlisted_); }
    bool recordUnlisted(const PhotoRecord& r) const {
        return unlisted(r.primary.file.path) || (r.paired && unlisted(r.paired->file.path));
    }
    bool unchanged(int unit) const;
    void addRecord(int unit, const QDateTime& now);
    // The error with which opening the file fails now, 0 when it opens.
    int openError(const FilePath& path) const;

    const PhotoFolderScanner::Input& in_;
    const QVector<PhotoRecord>& previous_;
    QList<FilePath> scope_;
    // The previous records' files in scope, by path, until they are matched.
    std::optional<KnownFiles> known_;
    // The listed folders, in path order, and their files in path order:
    // the files are kept where the walk listed them, and the stages below
    // reach them by their place in this order.
    std::vector<Folder> folders_;
    QList<FilePath> unlisted_;
    QVector<int> toRead_;
    // For each file to read: it could not be opened (it is not remembered
    // as unreadable, and is tried again at the next scan).
    std::vector<char> unopened_;
    QVector<Unit> units_;
    std::vector<char> claimed_;
    qint64 nextSequence_ = 0;
    PhotoScanResult out_;
};

void Scan::listFolders() {
    const FilePath& root = in_.root;
    struct stat st;
    out_.rootReadable = ::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                        ::access(root.c_str(), R_OK | X_OK) == 0;
    if (!out_.rootReadable)
        return;
    FolderWalk walk(scope_.isEmpty() ? QList<FilePath>{root} : scope_, threadCount(in_), previous_,
                    *known_, in_);
    for (const auto& [folder, error] : walk.unlisted()) {
        // A root that cannot be listed is a library that cannot be read.
        if (folder == root) {
            out_.rootReadable = false;
            return;
        }
        unlisted_.push_back(folder);
        out_.unlisted.insert(folder, error);
    }
    std::size_t count = 0;
    for (const auto& part : walk.results())
        count += part.size();
    folders_.reserve(count);
    for (auto& part : walk.results())
        for (auto& folder : part)
            folders_.push_back(std::move(folder));
    std::sort(folders_.begin(), folders_.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    int first = 0;
    for (Folder& folder : folders_) {
        std::sort(folder.files.begin(), folder.files.end(), [this](const auto& a, const auto& b) {
            return identity(a).path < identity(b).path;
        });
        folder.sharedAlbum = sharedAlbumOf(root, folder.path);
        folder.firstFile = first;
        first += int(folder.files.size());
        out_.directories.push_back(folder.path);
    }
}

void Scan::indexPreviousRecords() {
    known_.emplace(previous_, [this](const FilePath& path) { return inScope(path); });
}

void Scan::matchPreviousRecords() {
    // The walk found each listed file's previous record by its path. Each
    // previous file is found at one path at most, so each flag has one
    // writer.
    std::vector<char> found(size_t(previous_.size()) * 2, 0);
    // The previous metadata under the file's new identity.
    auto takePrevious = [this](FoundFile& f) {
        PhotoFileIdentity identity = std::move(f.own->file);
        *f.own = previousOf(f);
        f.own->file = std::move(identity);
        f.hasMetadata = true;
    };
    parallelFor(int(folders_.size()), threadCount(in_), [&](int folder) {
        for (FoundFile& f : folders_[std::size_t(folder)].files) {
            if (f.origin < 0)
                continue;
            found[size_t(f.origin) * 2 + f.originPaired] = 1;
            if (f.known || in_.rereadAll)
                continue;
            // The same bytes under another inode: a file replaced by a copy.
            const PhotoFileMetadata& m = previousOf(f);
            if (m.file.size == f.own->file.size && m.file.mtimeNs == f.own->file.mtimeNs)
                takePrevious(f);
        }
    });

    // Files gone from their path may have moved: found again by identity.
    QHash<IdentityKey, Origin> missing;
    known_->forEach([&](Origin origin) {
        if (found[size_t(origin.record) * 2 + origin.paired])
            return;
        const PhotoFileIdentity& id = previousFile(previous_, origin).file;
        if (unlisted(id.path))
            return;
        missing.insert({id.inode, id.size, id.mtimeNs}, origin);
    });
    // Nothing later looks a file up by its path: the room goes to the
    // stages below.
    known_.reset();
    if (missing.isEmpty())
        return;
    forEachFile([&](FoundFile& f) {
        if (f.origin >= 0)
            return;
        const PhotoFileIdentity& listed = f.own->file;
        auto moved = missing.find({listed.inode, listed.size, listed.mtimeNs});
        if (moved == missing.end())
            return;
        f.origin = moved->record;
        f.originPaired = moved->paired;
        if (!in_.rereadAll)
            takePrevious(f);
        missing.erase(moved);
    });
}

int Scan::openError(const FilePath& path) const {
    if (const int refused = in_.refusal ? in_.refusal(path) : 0)
        return refused;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

void Scan::readNewFiles() {
    for (int i = 0, n = fileCount(); i < n; ++i) {
        const FoundFile& f = file(i);
        if (metadata(f))
            continue;
        const PhotoFileIdentity& listed = identity(f);
        auto bad = in_.badFiles->constFind(listed.path);
        // A file remembered as unreadable is read again when it changed,
        // and is looked at again when it cannot even be opened now (an
        // entry an earlier version made for a file without permission),
        // so that it is read once it can be.
        if (bad != in_.badFiles->constEnd() && bad->size == listed.size &&
            bad->mtimeNs == listed.mtimeNs && !in_.rereadAll && openError(listed.path) == 0)
            continue;
        toRead_.push_back(i);
    }
    unopened_.assign(std::size_t(toRead_.size()), 0);
    parallelFor(int(toRead_.size()), threadCount(in_), [&](int i) {
        if (in_.cancelled && in_.cancelled())
            return;
        FoundFile& f = file(toRead_[i]);
        QString error;
        // A file that cannot be opened now (no permission yet, an I/O error)
        // says nothing of its content.
        const int refused = in_.refusal ? in_.refusal(f.own->file.path) : 0;
        std::optional<PhotoFileMetadata> read;
        if (refused == 0)
            read = PhotoMetadataReader::read(f.own->file, &error);
        if (read) {
            *f.own = std::move(*read);
            f.hasMetadata = true;
            return;
        }
        if (const int why = refused != 0 ? refused : openError(f.own->file.path)) {
            unopened_[std::size_t(i)] = 1;
            error = QStringLiteral("it cannot be opened (%1)")
                        .arg(QString::fromLocal8Bit(strerror(why)));
            // A changed file of a record stays as the record knew it, under
            // its old size and time, so that it is read once it can be.
            if (f.origin >= 0) {
                *f.own = previousOf(f);
                f.hasMetadata = true;
            }
        }
        debugLog(QStringLiteral("PhotoLibrary: skipped %1: %2")
                     .arg(f.own->file.path.displayString(), error));
    });
}

void Scan::noteBadFiles() {
    for (int k = 0; k < toRead_.size(); ++k) {
        const FoundFile& f = file(toRead_[k]);
        const PhotoFileIdentity& listed = identity(f);
        if (f.hasMetadata || unopened_[std::size_t(k)]) {
            if (in_.badFiles->contains(listed.path))
                out_.badFilesRemoved.insert(listed.path);
        } else {
            out_.badFilesAdded.insert(listed.path, {listed.size, listed.mtimeNs});
        }
    }
    if (in_.badFiles->isEmpty())
        return;
    QSet<FilePath> foundPaths;
    foundPaths.reserve(fileCount());
    forEachFile([&](const FoundFile& f) { foundPaths.insert(identity(f).path); });
    for (auto it = in_.badFiles->begin(); it != in_.badFiles->end(); ++it)
        if (inScope(it.key()) && !foundPaths.contains(it.key()) && !unlisted(it.key()))
            out_.badFilesRemoved.insert(it.key());
}

void Scan::groupIntoUnits() {
    // A still and a short video of one base name in one folder are one live
    // photo; everything else is an asset of its own.
    // Units are as many as the files with metadata, less one for each live
    // photo: counted first, the list is made at its size.
    qsizetype withMetadata = 0;
    forEachFile([&](const FoundFile& f) { withMetadata += metadata(f) != nullptr; });
    units_.reserve(withMetadata);
    for (const Folder& f : folders_) {
        const int end = f.firstFile + int(f.files.size());
        auto in = [&](int i) -> const FoundFile& { return f.files[std::size_t(i - f.firstFile)]; };
        int stills = 0, videos = 0;
        for (int i = f.firstFile; i < end; ++i) {
            if (!metadata(in(i)))
                continue;
            (in(i).kind == Kind::still ? stills : videos) += 1;
        }
        auto addUnit = [&](Unit unit) { units_.push_back(unit); };
        if (stills == 0 || videos == 0) {
            for (int i = f.firstFile; i < end; ++i)
                if (metadata(in(i)))
                    addUnit({i, -1});
            continue;
        }
        QHash<QByteArray, QVector<int>> groups;
        QList<QByteArray> order;
        for (int i = f.firstFile; i < end; ++i) {
            if (!metadata(in(i)))
                continue;
            const QByteArray key = lowerBaseName(identity(in(i)).path.fileNameBytes());
            QVector<int>& group = groups[key];
            if (group.isEmpty())
                order.push_back(key);
            group.push_back(i);
        }
        for (const QByteArray& key : order) {
            const QVector<int>& group = groups[key];
            int still = -1, video = -1, groupStills = 0, groupVideos = 0;
            for (int i : group) {
                if (in(i).kind == Kind::still)
                    still = i, ++groupStills;
                else
                    video = i, ++groupVideos;
            }
            if (groupStills == 1 && groupVideos == 1 &&
                metadata(in(video))->duration <= PhotoFolderScanner::livePhotoMaximumDuration) {
                addUnit({still, video});
            } else {
                for (int i : group)
                    addUnit({i, -1});
            }
        }
    }
}

void Scan::assignIdentifiers() {
    // A unit keeps the identifier of the record its still (or video) came
    // from; each identifier goes to one unit only: first to the files that
    // were a record's main file, then to any.
    claimed_.assign(previous_.size(), 0);
    for (int pass = 0; pass < 3; ++pass) {
        for (Unit& unit : units_) {
            if (unit.origin >= 0)
                continue;
            const int fileIndex = pass == 2 ? unit.paired : unit.primary;
            if (fileIndex < 0)
                continue;
            const FoundFile& f = file(fileIndex);
            if (f.origin < 0 || (pass == 0 && f.originPaired) || claimed_[f.origin])
                continue;
            claimed_[f.origin] = 1;
            unit.origin = f.origin;
        }
    }
}

bool Scan::unchanged(int u) const {
    const Unit& unit = units_[u];
    const FoundFile& p = file(unit.primary);
    if (unit.origin < 0 || !p.known || p.origin != unit.origin || p.originPaired)
        return false;
    const PhotoRecord& old = previous_[p.origin];
    if (old.sharedAlbum != folders_[std::size_t(folderOf(unit.primary))].sharedAlbum)
        return false;
    if (unit.paired < 0)
        return !old.paired;
    const FoundFile& v = file(unit.paired);
    return v.known && v.origin == p.origin && v.originPaired;
}

void Scan::addRecord(int u, const QDateTime& now) {
    const Unit& unit = units_[u];
    PhotoRecord rec;
    rec.primary = *metadata(file(unit.primary));
    if (unit.paired >= 0)
        rec.paired = *metadata(file(unit.paired));
    rec.sharedAlbum = folders_[std::size_t(folderOf(unit.primary))].sharedAlbum;
    if (unit.origin < 0) {
        rec.addedMs = in_.nowMs;
        rec.sequence = nextSequence_++;
        qint64 mtime = rec.primary.file.mtimeNs;
        if (rec.paired)
            mtime = std::max(mtime, rec.paired->file.mtimeNs);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        rec.asset = makePhotoAsset(rec, id, false, false,
                                   QDateTime::fromMSecsSinceEpoch(mtime / 1000000, Qt::UTC));
        out_.inserted.insert(id);
        out_.records.push_back(std::move(rec));
        return;
    }
    const PhotoRecord& old = previous_[unit.origin];
    if (old.primary == rec.primary && old.paired == rec.paired &&
        old.sharedAlbum == rec.sharedAlbum) {
        out_.records.push_back(old);
        return;
    }
    rec.addedMs = old.addedMs;
    rec.sequence = old.sequence;
    const PHAssetData& a = old.asset.data();
    rec.asset = makePhotoAsset(rec, a.localIdentifier, a.isFavorite, a.isHidden, now);
    // Same size and time at the same path under another inode is a file put
    // back by a copy or a sync tool; new bytes are new content, even when the
    // metadata reads the same (the pixels are what the map sorts by).
    auto sameBytes = [](const PhotoFileMetadata& x, const PhotoFileMetadata& y) {
        return x.file.path == y.file.path && x.file.size == y.file.size &&
               x.file.mtimeNs == y.file.mtimeNs;
    };
    const bool onlyInodes = sameBytes(rec.primary, old.primary) &&
                            rec.paired.has_value() == old.paired.has_value() &&
                            (!rec.paired || sameBytes(*rec.paired, *old.paired));
    if (onlyInodes && sameAssetContent(rec.asset.data(), a)) {
        // Nothing an observer sees changed (only an inode): the catalog
        // learns the new identity, the asset keeps its modification date.
        rec.asset = old.asset;
        out_.rewritten.insert(a.localIdentifier);
    } else {
        out_.changed.insert(a.localIdentifier);
    }
    out_.records.push_back(std::move(rec));
}

void Scan::buildRecords() {
    // A root that cannot be read (moved away, unmounted) removes nothing:
    // the records wait for the folder to come back.
    bool same = true;
    if (!out_.rootReadable) {
        out_.records = previous_;
        return;
    }
    for (int r = 0; same && r < previous_.size(); ++r)
        same = claimed_[r] || !recordInScope(previous_[r]) || recordUnlisted(previous_[r]);
    for (int u = 0; same && u < units_.size(); ++u)
        same = unchanged(u);
    if (same) {
        // The usual rescan: nothing to copy, the old list is the new one.
        out_.records = previous_;
        return;
    }

    out_.records.reserve(previous_.size() + units_.size());
    for (const PhotoRecord& r : previous_)
        nextSequence_ = std::max(nextSequence_, r.sequence + 1);
    for (int r = 0; r < previous_.size(); ++r) {
        const PhotoRecord& rec = previous_[r];
        if (!recordInScope(rec) || (!claimed_[r] && recordUnlisted(rec)))
            out_.records.push_back(rec);
        else if (!claimed_[r])
            out_.removed.insert(rec.asset.localIdentifier());
    }
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(in_.nowMs, Qt::UTC);
    for (int u = 0; u < units_.size(); ++u) {
        if (unchanged(u))
            out_.records.push_back(previous_[units_[u].origin]);
        else
            addRecord(u, now);
    }
    std::stable_sort(
        out_.records.begin(), out_.records.end(),
        [](const PhotoRecord& a, const PhotoRecord& b) { return a.sequence < b.sequence; });
}

}  // namespace

PhotoScanResult PhotoFolderScanner::scan(const Input& input) {
    Scan scan(input);
    scan.indexPreviousRecords();
    scan.listFolders();
    scan.matchPreviousRecords();
    scan.readNewFiles();
    scan.noteBadFiles();
    scan.groupIntoUnits();
    scan.assignIdentifiers();
    scan.buildRecords();
    return scan.take();
}

}  // namespace vorla
