#pragma once
// The files an asset is made of, as an export names them: a still (photo) or
// a video first, then a live photo's paired video. Each carries the name the
// file has in the library (`originalFilename`) and where it lies.
//
// Immutable values; any thread. An asset in no library (no file) has none.

#include "platform/photos/PHAsset.h"
#include "platform/system/FilePath.h"

#include <QString>
#include <QVector>

namespace vorla {

enum class PHAssetResourceType {
    photo = 1,
    video = 2,
    audio = 3,
    alternatePhoto = 4,
    fullSizePhoto = 5,
    fullSizeVideo = 6,
    adjustmentData = 7,
    adjustmentBasePhoto = 8,
    pairedVideo = 9,
};

class PHAssetResource {
  public:
    static QVector<PHAssetResource> assetResources(const PHAsset& asset);

    PHAssetResourceType type() const { return type_; }
    const QString& originalFilename() const { return originalFilename_; }
    const QString& assetLocalIdentifier() const { return assetLocalIdentifier_; }
    const FilePath& filePath() const { return filePath_; }

  private:
    PHAssetResource(PHAssetResourceType type, QString originalFilename, QString assetIdentifier,
                    FilePath filePath)
        : type_(type),
          originalFilename_(std::move(originalFilename)),
          assetLocalIdentifier_(std::move(assetIdentifier)),
          filePath_(std::move(filePath)) {}

    PHAssetResourceType type_;
    QString originalFilename_;
    QString assetLocalIdentifier_;
    FilePath filePath_;
};

}  // namespace vorla
