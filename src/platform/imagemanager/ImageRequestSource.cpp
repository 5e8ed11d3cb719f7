/*
 * Fills a request's source from an asset: the media type decides first, and an image marked live
 * but without a paired video keeps the default kind and is read as a still.
 */
#include "platform/imagemanager/ImageRequestSource.h"

#include "platform/photos/PHAsset.h"

#include <limits>

namespace vorla {

ImageRequestSource ImageRequestSource::forAsset(const PHAsset& asset) {
    ImageRequestSource source;
    source.localIdentifier = asset.localIdentifier();
    source.path = asset.filePath();
    if (asset.mediaType() == PHAssetMediaType::video) {
        source.kind = Kind::video;
    } else if ((asset.mediaSubtypes() & PHAssetMediaSubtype::photoLive) &&
               !asset.pairedVideoFilePath().isEmpty()) {
        source.kind = Kind::livePhoto;
        source.videoPath = asset.pairedVideoFilePath();
    }
    // Both sides must be positive and fit an int before the narrowing casts; otherwise the size
    // stays empty, which means unknown.
    if (asset.pixelWidth() > 0 && asset.pixelHeight() > 0 &&
        asset.pixelWidth() <= std::numeric_limits<int>::max() &&
        asset.pixelHeight() <= std::numeric_limits<int>::max()) {
        source.pixelSize = QSize(int(asset.pixelWidth()), int(asset.pixelHeight()));
    }
    return source;
}

}  // namespace vorla
