// The part of PhotoLibraryEngine that applies the requests of a change block.

#include "platform/photos/internal/PhotoChangeTransaction.h"
#include "platform/photos/internal/PhotoLibraryEngine.h"
#include "platform/photos/internal/PhotoMetadataReader.h"
#include "platform/photos/internal/UserTrash.h"
#include "platform/system/DebugLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

namespace vorla {

namespace {

// stat() follows symbolic links, so the size, inode and time are those of the file a link points
// to. If stat() fails there is no identity, and importFiles then refuses the image. The
// modification time is folded into one count of nanoseconds: 2 s and 5 ns become 2000000005.
std::optional<PhotoFileIdentity> identityOf(const FilePath& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return PhotoFileIdentity{path, qint64(st.st_ino), qint64(st.st_size),
                             qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// The copy's name comes from the time and a random part, never from outside
// input; only the extension is kept, and only when it is one we read.
QString importedFileName(const QString& source) {
    // Only the part after the last dot counts, in lower case: "trip.day1.JPG" gives "jpg".
    const QString ext = QFileInfo(source).suffix().toLower();
    // The eight hex digits keep apart copies made within the same second. Should two names still
    // meet, QFile::copy refuses to overwrite, so the import fails and the older picture stays.
    return QStringLiteral("IMG_%1_%2.%3")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")),
             QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper(), ext);
}

// The requests of one change block worked out on a copy of the library's
// content. Every stage checks before it changes anything; the first refusal
// ends the change with the library and its files as they were.
class ChangeWork {
  public:
    // Works on its own copy of the content, so a refusal halfway through a stage needs no undo in
    // memory: the object is simply dropped. One clock reading serves the whole block, as the new
    // state's nowMs, the added time of its imports and the time handed to makePhotoAsset.
    ChangeWork(const PhotoLibraryContent& before, bool memoryLibrary)
        : content(before), changes(std::make_shared<PhotoChangeSet>()), memory_(memoryLibrary) {
        content.nowMs = QDateTime::currentMSecsSinceEpoch();
        now_ = QDateTime::fromMSecsSinceEpoch(content.nowMs, Qt::UTC);
        for (int i = 0; i < content.records.size(); ++i)
            index_.insert(content.records[i].asset.localIdentifier(), i);
    }

    QString applyAssetRequests(const PhotoChangeTransaction& t);
    QString applyCollectionRequests(const PhotoChangeTransaction& t);
    QString deleteCollections(const PhotoChangeTransaction& t);
    QString collectDeletions(const PhotoChangeTransaction& t);
    const QVector<PHAsset>& deletions() const { return toDelete_; }
    QString importFiles(const QString& libraryFolder);
    QString trashDeletedFiles();
    // Takes back what importFiles made (after a later stage refused).
    void removeImportedFiles();

    PhotoLibraryContent content;
    std::shared_ptr<PhotoChangeSet> changes;
    QSet<QString> dirtyAssets;
    QSet<QString> dirtyAlbums;

  private:
    int albumIndex(const QString& id) const {
        for (int i = 0; i < content.albums.size(); ++i)
            if (content.albums[i].localIdentifier == id)
                return i;
        return -1;
    }
    void touchAlbum(const QString& id) {
        changes->touchedAlbums.insert(id);
        dirtyAlbums.insert(id);
    }

    bool memory_;
    QDateTime now_;
    // Positions in content.records by asset identifier. Appending keeps them valid, removing
    // records does not, which is why trashDeletedFiles has to be the last stage.
    QHash<QString, int> index_;
    // Points into the transaction's requests, so the transaction must outlive this object.
    std::vector<const PHAssetChangeRequest::Record*> creations_;
    QVector<PHAsset> toDelete_;
    // Copies made by this change. It stays empty for a memory library, so removeImportedFiles
    // never touches the source images there.
    QStringList copied_;
};

QString ChangeWork::applyAssetRequests(const PhotoChangeTransaction& t) {
    for (const auto& request : t.assetRequests) {
        const PHAssetChangeRequest::Record& r = request->record();
        // Creations are put off until importFiles, because they write files and the later checks
        // or the user may still refuse the change.
        if (!r.createFromFile.isEmpty()) {
            creations_.push_back(&r);
            continue;
        }
        auto it = index_.constFind(r.assetIdentifier);
        if (it == index_.constEnd())
            return QStringLiteral("The asset is not in the library");
        PhotoRecord& rec = content.records[*it];
        const PHAssetData& a = rec.asset.data();
        // A field the request leaves unset keeps the asset's present value, so a request that only
        // sets the favorite mark leaves the hidden mark alone.
        const bool favorite = r.favorite.value_or(a.isFavorite);
        const bool hidden = r.hidden.value_or(a.isHidden);
        // A request that asks for the present values makes no new asset and reports no change.
        if (favorite == a.isFavorite && hidden == a.isHidden)
            continue;
        rec.asset = makePhotoAsset(rec, a.localIdentifier, favorite, hidden, now_);
        changes->changedAssets.insert(a.localIdentifier);
        dirtyAssets.insert(a.localIdentifier);
    }
    return {};
}

QString ChangeWork::applyCollectionRequests(const PhotoChangeTransaction& t) {
    for (const auto& request : t.collectionRequests) {
        const PHAssetCollectionChangeRequest::Record& r = request->record();
        // A new album is added and then goes through the same steps as an existing one, so its
        // first members are taken from the same request. Its title already matches by then and is
        // not set again.
        if (r.create) {
            content.albums.push_back(
                {r.collectionIdentifier, r.title.value_or(QString()), {}, content.nowMs});
            touchAlbum(r.collectionIdentifier);
        }
        const int a = albumIndex(r.collectionIdentifier);
        if (a < 0)
            return QStringLiteral("The album is not in the library");
        // Taken after the possible push_back above, which may move the albums in memory and would
        // leave an earlier reference dangling.
        PhotoUserAlbum& album = content.albums[a];
        bool touched = false;
        if (r.title && *r.title != album.title) {
            album.title = *r.title;
            touched = true;
        }
        // Additions come before removals, so an identifier in both lists ends up outside the
        // album. With members A, B, added B, C and removed A, the result is B, C.
        for (const QString& id : r.added) {
            if (!index_.contains(id))
                return QStringLiteral("The asset is not in the library");
            if (!album.members.contains(id)) {
                album.members.push_back(id);
                touched = true;
            }
        }
        for (const QString& id : r.removed)
            touched |= album.members.removeAll(id) > 0;
        if (touched)
            touchAlbum(album.localIdentifier);
    }
    return {};
}

QString ChangeWork::deleteCollections(const PhotoChangeTransaction& t) {
    for (const PHAssetCollection& collection : t.deletedCollections) {
        // Looked up afresh for each album, since removeAt shifts the positions behind it. An album
        // listed twice is not found the second time, which refuses the change.
        const int a = albumIndex(collection.localIdentifier());
        if (a < 0 ||
            !collection.canPerformEditOperation(PHCollectionEditOperation::deleteCollection))
            return QStringLiteral("The album cannot be deleted");
        content.albums.removeAt(a);
        touchAlbum(collection.localIdentifier());
    }
    return {};
}

// Only gathers the assets; records and files stay untouched because the confirmation comes between
// this stage and trashDeletedFiles.
QString ChangeWork::collectDeletions(const PhotoChangeTransaction& t) {
    for (const PHAsset& asset : t.deletedAssets) {
        auto it = index_.constFind(asset.localIdentifier());
        if (it == index_.constEnd())
            return QStringLiteral("The asset is not in the library");
        // The permission is asked of the library's current asset, not of the one the caller holds,
        // which may come from an earlier state.
        const PHAsset& current = content.records[*it].asset;
        if (!current.canPerformEditOperation(PHAssetEditOperation::deleteAsset))
            return QStringLiteral("The asset cannot be deleted");
        // An asset named twice is listed once, so the confirmation shows it once and its file goes
        // to the trash list once.
        if (!toDelete_.contains(current))
            toDelete_.push_back(current);
    }
    return {};
}

QString ChangeWork::importFiles(const QString& libraryFolder) {
    for (const PHAssetChangeRequest::Record* r : creations_) {
        const QString& source = r->createFromFile;
        if (PhotoMetadataReader::kindOfFile(FilePath(source)) != PhotoMetadataReader::Kind::still ||
            !QFileInfo(source).isFile())
            return QStringLiteral("The file is not an image");
        // A library without a folder adds the file where it is.
        FilePath target(source);
        if (!memory_) {
            const QString folder = libraryFolder + QStringLiteral("/Imported");
            const QString copy = folder + QLatin1Char('/') + importedFileName(source);
            if (!QDir().mkpath(folder) || !QFile::copy(source, copy))
                return QStringLiteral("The image could not be copied into the library");
            // Noted before the metadata is read, so that a copy which turns out unreadable is also
            // removed when the change fails.
            copied_.push_back(copy);
            target = FilePath(copy);
        }
        QString readError;
        std::optional<PhotoFileMetadata> meta;
        if (auto identity = identityOf(target))
            meta = PhotoMetadataReader::read(*identity, &readError);
        if (!meta)
            return QStringLiteral("The image could not be added: %1").arg(readError);
        PhotoRecord rec;
        rec.primary = *meta;
        rec.addedMs = content.nowMs;
        // Numbering continues from the last record: after 41 comes 42, and an empty library starts
        // at 0.
        rec.sequence = content.records.isEmpty() ? 0 : content.records.last().sequence + 1;
        rec.asset = makePhotoAsset(rec, r->assetIdentifier, false, false, now_);
        // The size before push_back is the position the record is about to take.
        index_.insert(r->assetIdentifier, int(content.records.size()));
        content.records.push_back(std::move(rec));
        changes->insertedAssets.insert(r->assetIdentifier);
        dirtyAssets.insert(r->assetIdentifier);
    }
    return {};
}

void ChangeWork::removeImportedFiles() {
    for (const QString& path : copied_)
        QFile::remove(path);
    copied_.clear();
}

QString ChangeWork::trashDeletedFiles() {
    if (toDelete_.isEmpty())
        return {};
    // A live photo's still and video go together, and so does the whole
    // request: the trash moves every file or none.
    QList<FilePath> files;
    for (const PHAsset& asset : toDelete_) {
        files.push_back(asset.filePath());
        if (!asset.pairedVideoFilePath().isEmpty())
            files.push_back(asset.pairedVideoFilePath());
    }
    QString error;
    // The files move before the records go, so a refusal by the trash leaves the content as it
    // was. A memory library drops the records and leaves the files where they are.
    if (!memory_ && !UserTrash().moveToTrash(files, &error))
        return error;
    QSet<QString> removed;
    for (const PHAsset& asset : toDelete_)
        removed.insert(asset.localIdentifier());
    content.records.removeIf(
        [&](const PhotoRecord& r) { return removed.contains(r.asset.localIdentifier()); });
    for (PhotoUserAlbum& album : content.albums) {
        const qsizetype n = album.members.size();
        album.members.removeIf([&](const QString& id) { return removed.contains(id); });
        if (album.members.size() != n)
            touchAlbum(album.localIdentifier);
    }
    changes->removedAssets = removed;
    // An asset made a favorite and deleted in the same block is reported as removed, not also as
    // changed.
    changes->changedAssets -= removed;
    dirtyAssets += removed;
    return {};
}

}  // namespace

void PhotoLibraryEngine::applyChanges(PhotoChangeTransaction& t,
                                      const PHPhotoLibrary::Completion& completion) {
    // Each way out of applyChanges ends in one call of this, so the completion, if given, runs
    // once, before applyChanges returns.
    auto finish = [&](const QString& error) {
        if (!error.isEmpty())
            debugLog(QStringLiteral("PhotoLibrary: change failed: %1").arg(error));
        if (completion)
            completion(error.isEmpty(), error);
    };
    auto before = published();
    if (!before->content().authorized)
        return finish(QStringLiteral("The photo library is not authorized"));

    ChangeWork work(before->content(), isMemoryLibrary());
    QString error = work.applyAssetRequests(t);
    if (error.isEmpty())
        error = work.applyCollectionRequests(t);
    if (error.isEmpty())
        error = work.deleteCollections(t);
    if (error.isEmpty())
        error = work.collectDeletions(t);
    if (!error.isEmpty())
        return finish(error);
    if (!work.deletions().isEmpty()) {
        PHPhotoLibrary::DeletionConfirmation confirm;
        {
            // The handler is copied under the lock and called after its release, so the mutex is
            // not held while the handler waits for an answer.
            std::lock_guard lock(confirmationMutex_);
            confirm = confirmation_;
        }
        // Without someone to ask, nothing is deleted.
        if (!confirm || !confirm(work.deletions()))
            return finish(QStringLiteral("The deletion was not confirmed"));
    }
    // Files last: copies of new images, then the deleted ones to the trash.
    error = work.importFiles(configuration_.libraryFolder);
    // Trashing follows importing because a new copy can be deleted again if a later step fails,
    // while removeImportedFiles cannot bring back trashed files.
    if (error.isEmpty())
        error = work.trashDeletedFiles();
    if (!error.isEmpty()) {
        // This also covers a failure within importFiles: if the third image is refused, the first
        // two copies are removed.
        work.removeImportedFiles();
        return finish(error);
    }
    // Reached only when no stage has refused. The content is moved out, so work must not be used
    // for anything that reads it afterwards.
    commit(std::move(work.content), work.changes, work.dirtyAssets, work.dirtyAlbums, {});
    finish({});
}

}  // namespace vorla
