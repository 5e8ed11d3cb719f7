#pragma once
// A photo library without a folder, for tests (target
// vorla_platform_photos_fake). It is a real PHPhotoLibrary: fetches, change
// requests, the deletion confirmation and the change observers work as on a
// folder. Its catalog lives in memory; it never scans or watches anything.
//
// A test drives it: it inserts, removes and changes assets, creates, edits
// and removes user albums, and sets the authorization. Each call is one
// change of the library (a Batch puts several edits into one), applied on
// the library's thread after everything posted before it, and delivered to
// the observers through the library's own change path, with real change
// details. The calls return at once; waitUntilIdle() waits until every
// observer has seen them.
//
// Through change requests: deleting assets forgets them (no file goes to the
// trash); an asset created from a file is added at that file.

#include "platform/photos/GeoLocation.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PHTypes.h"
#include "platform/system/FilePath.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace vorla {

class PhotoLibraryEngine;

// One asset as a test describes it.
struct FakeAsset {
    PHAssetMediaType mediaType = PHAssetMediaType::image;
    quint32 mediaSubtypes = PHAssetMediaSubtype::none;  // photoLive follows pairedVideoFilePath
    // None: the asset's date is that of a file modified at the epoch.
    std::optional<QDateTime> creationDate;
    std::optional<GeoLocation> location;
    qint64 pixelWidth = 4032;
    qint64 pixelHeight = 3024;
    double duration = 0;  // videos only
    bool isFavorite = false;
    bool isHidden = false;
    // Empty: a made-up path in no folder ("/fake/IDENTIFIER.jpg"), which
    // image requests cannot read. A real file (a fixture) can be given.
    FilePath filePath;
    FilePath pairedVideoFilePath;  // a live photo's video
    bool selfie = false;
    bool animated = false;
    QStringList people;
    // The folder name of a shared album: the asset is in that shared album
    // and cannot be edited.
    QString sharedAlbum;
};

class FakePhotoLibrary {
  public:
    // Several edits applied as one change.
    class Batch {
      public:
        // Returns the new asset's identifier. Assets go at the end of the
        // library's order.
        QString insertAsset(const FakeAsset& asset);
        // Unknown identifiers are left alone. Removed assets leave their albums.
        void removeAsset(const QString& assetIdentifier);
        // Replaces what is known of the asset; its identifier stays.
        void changeAsset(const QString& assetIdentifier, const FakeAsset& asset);
        // Returns the new album's identifier; members that are not in the
        // library are left out.
        QString insertAlbum(const QString& title, const QStringList& members = {});
        void changeAlbum(const QString& albumIdentifier, const QString& title,
                         const QStringList& members);
        void removeAlbum(const QString& albumIdentifier);

      private:
        friend class FakePhotoLibrary;
        struct Edit;
        std::vector<std::function<void(Edit&)>> edits_;
    };

    explicit FakePhotoLibrary(const QVector<FakeAsset>& assets = {},
                              PHAuthorizationStatus status = PHAuthorizationStatus::authorized);
    ~FakePhotoLibrary();
    FakePhotoLibrary(const FakePhotoLibrary&) = delete;
    FakePhotoLibrary& operator=(const FakePhotoLibrary&) = delete;

    const std::shared_ptr<PHPhotoLibrary>& library() const { return library_; }
    // The identifiers of the assets given to the constructor, in their order.
    const QStringList& initialIdentifiers() const { return initial_; }

    QString insertAsset(const FakeAsset& asset);
    void removeAssets(const QStringList& assetIdentifiers);
    QString insertAlbum(const QString& title, const QStringList& members = {});
    void changeAlbum(const QString& albumIdentifier, const QString& title,
                     const QStringList& members);
    void removeAlbum(const QString& albumIdentifier);
    void apply(Batch batch);

    // What status() answers from now on; a change between authorized and
    // anything else reaches the observers as a change without incremental
    // details (the library is empty while not authorized).
    void setAuthorization(PHAuthorizationStatus status);

    bool waitUntilIdle(int timeoutMs = 30000) { return library_->waitUntilIdle(timeoutMs); }

  private:
    PhotoLibraryEngine* engine_ = nullptr;
    std::shared_ptr<PHPhotoLibrary> library_;
    QStringList initial_;
};

}  // namespace vorla
