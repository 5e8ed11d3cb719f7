#include "platform/media/AVURLAsset.h"
#include "platform/system/FilePath.h"

#include "platform/media/VideoFrameReader.h"

namespace vorla {

std::shared_ptr<AVURLAsset> AVURLAsset::make(const QUrl& url) {
    const VideoMetadata meta = url.isLocalFile()
                                   ? VideoFrameReader::readMetadata(FilePath::fromFileUrl(url))
                                   : VideoMetadata{};
    return std::shared_ptr<AVURLAsset>(new AVURLAsset(url, meta.duration, meta.size));
}

}  // namespace vorla
