#include "platform/photos/PHAssetResource.h"

namespace vorla {

QVector<PHAssetResource> PHAssetResource::assetResources(const PHAsset& asset) {
    QVector<PHAssetResource> resources;
    if (asset.filePath().isEmpty())
        return resources;
    // The asset's name is its main file's; a name the scan did not keep is
    // the file's own.
    QString name = asset.originalFilename();
    if (name.isEmpty())
        name = asset.filePath().fileName();
    const bool video = asset.mediaType() == PHAssetMediaType::video;
    resources.push_back(
        PHAssetResource(video ? PHAssetResourceType::video : PHAssetResourceType::photo, name,
                        asset.localIdentifier(), asset.filePath()));
    if (!video && !asset.pairedVideoFilePath().isEmpty()) {
        resources.push_back(PHAssetResource(PHAssetResourceType::pairedVideo,
                                            asset.pairedVideoFilePath().fileName(),
                                            asset.localIdentifier(), asset.pairedVideoFilePath()));
    }
    return resources;
}

}  // namespace vorla
