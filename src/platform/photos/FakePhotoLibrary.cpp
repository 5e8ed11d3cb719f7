/*
 * Keeps a photo library in memory for tests and changes it through the real engine. The
 * constructor turns the given assets into records and hands them over as the engine's starting
 * content. Later edits are stored in a Batch as closures, and apply() posts them to the engine as
 * a single edit. Identifiers are made when an edit is stored, so callers have them at once, while
 * lookups happen when the closure runs and therefore see the edits before it. Each closure that
 * alters the content also notes this in the change set.
 */
#include "platform/photos/FakePhotoLibrary.h"

#include "platform/photos/internal/PhotoChangeSet.h"
#include "platform/photos/internal/PhotoLibraryEngine.h"

#include <QUuid>

namespace vorla {

namespace {

QString newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

PhotoFileMetadata fileMetadata(const FakeAsset& a, const FilePath& path,
                               PHAssetMediaType mediaType) {
    PhotoFileMetadata m;
    m.file.path = path;
    m.mediaType = mediaType;
    // The caller's live flag is dropped, because the paired video file decides whether an asset is
    // live.
    m.mediaSubtypes = a.mediaSubtypes & ~PHAssetMediaSubtype::photoLive;
    m.creationDate = a.creationDate;
    m.location = a.location;
    m.pixelWidth = a.pixelWidth;
    m.pixelHeight = a.pixelHeight;
    m.duration = a.duration;
    m.selfie = a.selfie;
    m.animated = a.animated;
    m.people = a.people;
    return m;
}

// The record the scanner would have made of such files.
PhotoRecord makeRecord(const FakeAsset& a, const QString& id, qint64 addedMs, qint64 sequence,
                       const std::optional<QDateTime>& modified) {
    PhotoRecord r;
    // The identifier is part of the made-up path, so assets without a file still get different
    // paths.
    const FilePath path =
        a.filePath.isEmpty()
            ? FilePath(QStringLiteral("/fake/%1.%2")
                           .arg(id, a.mediaType == PHAssetMediaType::video ? QStringLiteral("mov")
                                                                           : QStringLiteral("jpg")))
            : a.filePath;
    r.primary = fileMetadata(a, path, a.mediaType);
    if (!a.pairedVideoFilePath.isEmpty()) {
        // The video shares the still's date, place and size, but not its subtypes, which describe
        // the still only.
        r.paired = fileMetadata(a, a.pairedVideoFilePath, PHAssetMediaType::video);
        r.paired->mediaSubtypes = PHAssetMediaSubtype::none;
    }
    r.addedMs = addedMs;
    r.sharedAlbum = a.sharedAlbum;
    r.sequence = sequence;
    // Comes last because the asset is built from the record as filled in above.
    r.asset = makePhotoAsset(r, id, a.isFavorite, a.isHidden, modified);
    return r;
}

}  // namespace

// What one batch works on, on the library's thread.
struct FakePhotoLibrary::Batch::Edit {
    // References into the engine's data, good only while the callback in apply() runs. The order
    // of the fields matters, as apply() fills them by position.
    PhotoLibraryContent& content;
    PhotoChangeSet& changes;
    QDateTime now;

    // Linear search, -1 when absent. An index holds only until records are next added or removed.
    int recordIndex(const QString& id) const {
        for (int i = 0; i < content.records.size(); ++i)
            if (content.records[i].asset.localIdentifier() == id)
                return i;
        return -1;
    }
    int albumIndex(const QString& id) const {
        for (int i = 0; i < content.albums.size(); ++i)
            if (content.albums[i].localIdentifier == id)
                return i;
        return -1;
    }
    // Keeps the first occurrence of each known identifier, in the given order: A, B, A, X with X
    // unknown gives A, B.
    QStringList inLibrary(const QStringList& ids) const {
        QStringList kept;
        for (const QString& id : ids)
            if (!kept.contains(id) && recordIndex(id) >= 0)
                kept.push_back(id);
        return kept;
    }
    void touchAlbum(const QString& id) { changes.touchedAlbums.insert(id); }
};

QString FakePhotoLibrary::Batch::insertAsset(const FakeAsset& asset) {
    const QString id = newIdentifier();
    // Captures copies, since the closure runs later on the library's thread, when the caller's
    // asset may be gone.
    edits_.push_back([asset, id](Edit& e) {
        // One more than the last record's number, which keeps the numbers ascending in list order:
        // after 0, 1, 2 comes 3. If the last record is removed first, its number is used again.
        const qint64 sequence =
            e.content.records.isEmpty() ? 0 : e.content.records.last().sequence + 1;
        e.content.records.push_back(makeRecord(asset, id, e.content.nowMs, sequence, e.now));
        if (!e.changes.removedAssets.remove(id))
            e.changes.insertedAssets.insert(id);
    });
    return id;
}

void FakePhotoLibrary::Batch::removeAsset(const QString& assetIdentifier) {
    edits_.push_back([assetIdentifier](Edit& e) {
        const int i = e.recordIndex(assetIdentifier);
        if (i < 0)
            return;
        e.content.records.removeAt(i);
        // Only albums that really held the asset are marked as touched.
        for (PhotoUserAlbum& album : e.content.albums)
            if (album.members.removeAll(assetIdentifier) > 0)
                e.touchAlbum(album.localIdentifier);
        // The change set keeps the net effect of the batch: an asset inserted and removed in it
        // leaves no trace, and one changed and then removed counts as removed only.
        e.changes.changedAssets.remove(assetIdentifier);
        if (!e.changes.insertedAssets.remove(assetIdentifier))
            e.changes.removedAssets.insert(assetIdentifier);
    });
}

void FakePhotoLibrary::Batch::changeAsset(const QString& assetIdentifier, const FakeAsset& asset) {
    edits_.push_back([assetIdentifier, asset](Edit& e) {
        const int i = e.recordIndex(assetIdentifier);
        if (i < 0)
            return;
        PhotoRecord& r = e.content.records[i];
        // The new record takes over the old one's added time and sequence, so the asset keeps its
        // place in the library. Both are read before the assignment overwrites them.
        r = makeRecord(asset, assetIdentifier, r.addedMs, r.sequence, e.now);
        // An asset inserted earlier in the same batch stays listed as inserted only.
        if (!e.changes.insertedAssets.contains(assetIdentifier))
            e.changes.changedAssets.insert(assetIdentifier);
    });
}

QString FakePhotoLibrary::Batch::insertAlbum(const QString& title, const QStringList& members) {
    const QString id = QStringLiteral("album/") + newIdentifier();
    edits_.push_back([id, title, members](Edit& e) {
        // Members are filtered when the edit runs, so assets inserted earlier in the same batch
        // are accepted.
        e.content.albums.push_back({id, title, e.inLibrary(members), e.content.nowMs});
        e.touchAlbum(id);
    });
    return id;
}

void FakePhotoLibrary::Batch::changeAlbum(const QString& albumIdentifier, const QString& title,
                                          const QStringList& members) {
    edits_.push_back([albumIdentifier, title, members](Edit& e) {
        const int i = e.albumIndex(albumIdentifier);
        if (i < 0)
            return;
        PhotoUserAlbum& album = e.content.albums[i];
        album.title = title;
        // Replaces the whole member list; nothing is merged with the old one.
        album.members = e.inLibrary(members);
        e.touchAlbum(albumIdentifier);
    });
}

void FakePhotoLibrary::Batch::removeAlbum(const QString& albumIdentifier) {
    edits_.push_back([albumIdentifier](Edit& e) {
        const int i = e.albumIndex(albumIdentifier);
        if (i < 0)
            return;
        e.content.albums.removeAt(i);
        // Creating, changing and removing an album are all reported as a touch of its identifier.
        e.touchAlbum(albumIdentifier);
    });
}

FakePhotoLibrary::FakePhotoLibrary(const QVector<FakeAsset>& assets, PHAuthorizationStatus status) {
    PhotoLibraryContent content;
    // Read once, so all the initial assets share the same added time.
    content.nowMs = QDateTime::currentMSecsSinceEpoch();
    for (const FakeAsset& asset : assets) {
        const QString id = newIdentifier();
        initial_.push_back(id);
        // The size before the append serves as the sequence: the first asset gets 0, the second 1.
        content.records.push_back(
            makeRecord(asset, id, content.nowMs, content.records.size(), std::nullopt));
    }
    PhotoLibraryEngineHooks hooks;
    hooks.memoryContent = std::move(content);
    hooks.memoryStatus = status;
    // Also fills in engine_, which the later edits and setAuthorization() go through.
    library_ = PhotoLibraryEngine::makeLibrary({}, std::move(hooks), &engine_);
}

FakePhotoLibrary::~FakePhotoLibrary() = default;

QString FakePhotoLibrary::insertAsset(const FakeAsset& asset) {
    Batch batch;
    QString id = batch.insertAsset(asset);
    apply(std::move(batch));
    return id;
}

void FakePhotoLibrary::removeAssets(const QStringList& assetIdentifiers) {
    Batch batch;
    // All removals share one batch, so observers see a single change however many identifiers are
    // given.
    for (const QString& id : assetIdentifiers)
        batch.removeAsset(id);
    apply(std::move(batch));
}

QString FakePhotoLibrary::insertAlbum(const QString& title, const QStringList& members) {
    Batch batch;
    QString id = batch.insertAlbum(title, members);
    apply(std::move(batch));
    return id;
}

void FakePhotoLibrary::changeAlbum(const QString& albumIdentifier, const QString& title,
                                   const QStringList& members) {
    Batch batch;
    batch.changeAlbum(albumIdentifier, title, members);
    apply(std::move(batch));
}

void FakePhotoLibrary::removeAlbum(const QString& albumIdentifier) {
    Batch batch;
    batch.removeAlbum(albumIdentifier);
    apply(std::move(batch));
}

void FakePhotoLibrary::apply(Batch batch) {
    // The closure takes over the edits because the batch itself ends with this call, while the
    // engine may run them later.
    engine_->postEdit(
        [edits = std::move(batch.edits_)](PhotoLibraryContent& content, PhotoChangeSet& changes) {
            // One time for the whole batch, taken from the content's clock, so an inserted asset's
            // added and modified times agree.
            Batch::Edit e{content, changes, QDateTime::fromMSecsSinceEpoch(content.nowMs, Qt::UTC)};
            for (const auto& edit : edits)
                edit(e);
        });
}

void FakePhotoLibrary::setAuthorization(PHAuthorizationStatus status) {
    engine_->setAuthorization(status);
}

}  // namespace vorla
