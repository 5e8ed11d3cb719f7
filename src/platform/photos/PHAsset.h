#pragma once
// One photo or video of the library: an immutable snapshot. A change of the
// library delivers new PHAsset objects; an object already handed out keeps
// its old values. Copies are cheap (shared data) and safe to pass between
// threads. Two assets are equal when their local identifiers are equal.
//
// A live photo is one asset made of a still (filePath) and its short video
// (pairedVideoFilePath); a video's filePath is the video file. Paths keep the
// file system's bytes (FilePath); originalFilename is the file's name for
// display only, made from filePath when asked for (a library of 100,000
// assets would hold as many names that are mostly never shown).

#include "platform/photos/GeoLocation.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHTypes.h"
#include "platform/system/FilePath.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace vorla {

class PHAssetCollection;
class PHFetchOptions;

struct PHAssetData {
    QString localIdentifier;
    PHAssetMediaType mediaType = PHAssetMediaType::unknown;
    quint32 mediaSubtypes = PHAssetMediaSubtype::none;
    quint32 sourceType = PHAssetSourceType::userLibrary;
    // Here, beside the three words above, the flags fill what would be
    // padding: a library holds one of these per photo.
    bool isFavorite = false;
    bool isHidden = false;
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;
    std::optional<GeoLocation> location;
    qint64 pixelWidth = 0;  // as displayed, after the EXIF orientation
    qint64 pixelHeight = 0;
    double duration = 0;           // seconds; 0 for stills
    FilePath filePath;             // absolute path of the still or the video
    FilePath pairedVideoFilePath;  // live photos only
};

class PHAsset {
  public:
    // An asset that is in no library (empty identifier).
    PHAsset();
    explicit PHAsset(std::shared_ptr<const PHAssetData> data);

    const QString& localIdentifier() const { return d_->localIdentifier; }
    PHAssetMediaType mediaType() const { return d_->mediaType; }
    quint32 mediaSubtypes() const { return d_->mediaSubtypes; }
    quint32 sourceType() const { return d_->sourceType; }
    const std::optional<QDateTime>& creationDate() const { return d_->creationDate; }
    const std::optional<QDateTime>& modificationDate() const { return d_->modificationDate; }
    const std::optional<GeoLocation>& location() const { return d_->location; }
    qint64 pixelWidth() const { return d_->pixelWidth; }
    qint64 pixelHeight() const { return d_->pixelHeight; }
    double duration() const { return d_->duration; }
    bool isFavorite() const { return d_->isFavorite; }
    bool isHidden() const { return d_->isHidden; }
    QString originalFilename() const { return d_->filePath.fileName(); }
    const FilePath& filePath() const { return d_->filePath; }
    const FilePath& pairedVideoFilePath() const { return d_->pairedVideoFilePath; }
    const PHAssetData& data() const { return *d_; }

    // Assets of the user's library may be deleted and have their properties
    // (favourite flag) edited; assets of shared albums allow neither.
    bool canPerformEditOperation(PHAssetEditOperation operation) const;

    // Fetches from the shared library (PHPhotoLibrary::shared()). Synchronous,
    // any thread. Without authorization, or without a shared library, the
    // results are empty.
    static PHFetchResult<PHAsset> fetchAssets(const PHFetchOptions* options = nullptr);
    static PHFetchResult<PHAsset> fetchAssets(const PHAssetCollection& collection,
                                              const PHFetchOptions* options = nullptr);
    static PHFetchResult<PHAsset> fetchKeyAssets(const PHAssetCollection& collection,
                                                 const PHFetchOptions* options = nullptr);
    static PHFetchResult<PHAsset> fetchAssets(const QStringList& localIdentifiers,
                                              const PHFetchOptions* options = nullptr);

    friend bool operator==(const PHAsset& a, const PHAsset& b) {
        return a.localIdentifier() == b.localIdentifier();
    }

  private:
    std::shared_ptr<const PHAssetData> d_;
};

}  // namespace vorla
