#pragma once
// What every request of one image manager instance shares, held by the
// requests too so that they outlive the instance. Immutable after
// construction except for the memory cache's contents (which lock themselves).

#include "platform/imagemanager/ImageRequestSource.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/imagemanager/internal/ImageMemoryCache.h"
#include "platform/imagemanager/internal/ImageRequestRenderer.h"

#include <memory>

namespace vorla {

struct ImageManagerEngine {
    explicit ImageManagerEngine(PHImageManagerConfiguration configuration);

    // The memory-cache key of a request: the caching manager serves a request
    // from its cache only when file, size, content mode and resize mode match.
    static QString memoryKey(const ImageRequestSource& source, const ImageRenderSpec& spec);

    const PHImageManagerConfiguration configuration;
    const std::shared_ptr<const ThumbnailCache> thumbnails;
    const ImageRequestRenderer renderer;
    std::shared_ptr<ImageMemoryCache> memory;  // set once, before the first request
};

}  // namespace vorla
