// The part of PhotoLibraryEngine that applies the requests of a change block.

#include "platform/photos/internal/PhotoChangeTransaction.h"
#include "platform/photos/internal/PhotoLibraryEngine.h"
#include "platform/photos/internal/PhotoMetadataReader.h"
#include "platform/system/DebugLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

namespace vorla {

namespace {

std::optional<PhotoFileIdentity> identityOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return PhotoFileIdentity{path, qint64(st.st_ino), qint64(st.st_size),
                             qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// The copy's name comes from the time and a random part, never from outside
// input; only the extension is kept, and only when it is one we read.
QString importedFileName(const QString& source) {
    const QString ext = QFileInfo(source).suffix().toLower();
    return QStringLiteral("IMG_%1_%2.%3")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")),
             QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper(), ext);
}

}  // namespace

void PhotoLibraryEngine::applyChanges(PhotoChangeTransaction& t,
                                      const PHPhotoLibrary::Completion& completion) {
    auto finish = [&](bool success, const QString& error) {
        if (!success)
            debugLog(QStringLiteral("PhotoLibrary: change failed: %1").arg(error));
        if (completion)
            completion(success, error);
    };
    auto before = published();
    if (!before->content().authorized)
        return finish(false, QStringLiteral("The photo library is not authorized"));

    PhotoLibraryContent content = before->content();
    content.nowMs = QDateTime::currentMSecsSinceEpoch();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(content.nowMs, Qt::UTC);
    auto changes = std::make_shared<PhotoChangeSet>();
    QSet<QString> dirtyAssets;
    QSet<QString> dirtyAlbums;
    QHash<QString, int> index;
    for (int i = 0; i < content.records.size(); ++i)
        index.insert(content.records[i].asset.localIdentifier(), i);
    auto albumIndex = [&](const QString& id) {
        for (int i = 0; i < content.albums.size(); ++i)
            if (content.albums[i].localIdentifier == id)
                return i;
        return -1;
    };
    auto touchAlbum = [&](const QString& id) {
        changes->touchedAlbums.insert(id);
        dirtyAlbums.insert(id);
    };

    // Everything is checked and worked out in memory first, so that a
    // refused request leaves the library and its files as they were.
    std::vector<const PHAssetChangeRequest::Record*> creations;
    for (const auto& request : t.assetRequests) {
        const PHAssetChangeRequest::Record& r = request->record();
        if (!r.createFromFile.isEmpty()) {
            creations.push_back(&r);
            continue;
        }
        auto it = index.constFind(r.assetIdentifier);
        if (it == index.constEnd())
            return finish(false, QStringLiteral("The asset is not in the library"));
        PhotoRecord& rec = content.records[*it];
        const PHAssetData& a = rec.asset.data();
        const bool favorite = r.favorite.value_or(a.isFavorite);
        const bool hidden = r.hidden.value_or(a.isHidden);
        if (favorite == a.isFavorite && hidden == a.isHidden)
            continue;
        rec.asset = makePhotoAsset(rec, a.localIdentifier, favorite, hidden, now);
        changes->changedAssets.insert(a.localIdentifier);
        dirtyAssets.insert(a.localIdentifier);
    }

    for (const auto& request : t.collectionRequests) {
        const PHAssetCollectionChangeRequest::Record& r = request->record();
        if (r.create) {
            content.albums.push_back(
                {r.collectionIdentifier, r.title.value_or(QString()), {}, content.nowMs});
            touchAlbum(r.collectionIdentifier);
        }
        const int a = albumIndex(r.collectionIdentifier);
        if (a < 0)
            return finish(false, QStringLiteral("The album is not in the library"));
        PhotoUserAlbum& album = content.albums[a];
        bool touched = false;
        if (r.title && *r.title != album.title) {
            album.title = *r.title;
            touched = true;
        }
        for (const QString& id : r.added) {
            if (!index.contains(id))
                return finish(false, QStringLiteral("The asset is not in the library"));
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

    for (const PHAssetCollection& collection : t.deletedCollections) {
        const int a = albumIndex(collection.localIdentifier());
        if (a < 0 ||
            !collection.canPerformEditOperation(PHCollectionEditOperation::deleteCollection))
            return finish(false, QStringLiteral("The album cannot be deleted"));
        content.albums.removeAt(a);
        touchAlbum(collection.localIdentifier());
    }

    QVector<PHAsset> toDelete;
    for (const PHAsset& asset : t.deletedAssets) {
        auto it = index.constFind(asset.localIdentifier());
        if (it == index.constEnd())
            return finish(false, QStringLiteral("The asset is not in the library"));
        const PHAsset& current = content.records[*it].asset;
        if (!current.canPerformEditOperation(PHAssetEditOperation::deleteAsset))
            return finish(false, QStringLiteral("The asset cannot be deleted"));
        if (!toDelete.contains(current))
            toDelete.push_back(current);
    }
    if (!toDelete.isEmpty()) {
        PHPhotoLibrary::DeletionConfirmation confirm;
        {
            std::lock_guard lock(confirmationMutex_);
            confirm = confirmation_;
        }
        // Without someone to ask, nothing is deleted.
        if (!confirm || !confirm(toDelete))
            return finish(false, QStringLiteral("The deletion was not confirmed"));
    }

    // Files: copies of new images, then the deleted ones to the trash.
    QString error;
    QStringList copied;
    for (const PHAssetChangeRequest::Record* r : creations) {
        const QString& source = r->createFromFile;
        QString readError;
        if (PhotoMetadataReader::kindOfFile(source) != PhotoMetadataReader::Kind::still ||
            !QFileInfo(source).isFile())
            error = QStringLiteral("The file is not an image");
        const QString folder = configuration_.libraryFolder + QStringLiteral("/Imported");
        const QString target = folder + QLatin1Char('/') + importedFileName(source);
        std::optional<PhotoFileMetadata> meta;
        if (error.isEmpty() && QDir().mkpath(folder) && QFile::copy(source, target)) {
            copied.push_back(target);
            if (auto identity = identityOf(target))
                meta = PhotoMetadataReader::read(*identity, &readError);
        }
        if (error.isEmpty() && !meta)
            error = QStringLiteral("The image could not be added: %1").arg(readError);
        if (!error.isEmpty()) {
            for (const QString& path : copied)
                QFile::remove(path);
            return finish(false, error);
        }
        PhotoRecord rec;
        rec.primary = *meta;
        rec.addedMs = content.nowMs;
        rec.sequence = content.records.isEmpty() ? 0 : content.records.last().sequence + 1;
        rec.asset = makePhotoAsset(rec, r->assetIdentifier, false, false, now);
        index.insert(r->assetIdentifier, content.records.size());
        content.records.push_back(std::move(rec));
        changes->insertedAssets.insert(r->assetIdentifier);
        dirtyAssets.insert(r->assetIdentifier);
    }

    QSet<QString> removed;
    for (const PHAsset& asset : toDelete) {
        if (!QFile::moveToTrash(asset.filePath())) {
            error =
                QStringLiteral("%1 could not be moved to the trash").arg(asset.originalFilename());
            continue;
        }
        if (!asset.pairedVideoFilePath().isEmpty())
            QFile::moveToTrash(asset.pairedVideoFilePath());
        removed.insert(asset.localIdentifier());
    }
    if (!removed.isEmpty()) {
        content.records.removeIf(
            [&](const PhotoRecord& r) { return removed.contains(r.asset.localIdentifier()); });
        for (PhotoUserAlbum& album : content.albums) {
            const qsizetype n = album.members.size();
            album.members.removeIf([&](const QString& id) { return removed.contains(id); });
            if (album.members.size() != n)
                touchAlbum(album.localIdentifier);
        }
        changes->removedAssets = removed;
        changes->changedAssets -= removed;
        dirtyAssets += removed;
    }
    if (!commit(std::move(content), changes, dirtyAssets, dirtyAlbums, {}, {}))
        return finish(false, QStringLiteral("The catalog could not be written"));
    finish(error.isEmpty(), error);
}

}  // namespace vorla
