/*
 * Serves thumbnails from memory and falls back to the photo library on a miss, discarding the
 * least recently used entries to make room. Each call to imageFor draws a rising number as its
 * priority; a hit moves the entry's queue record to that number, while a miss goes through
 * request, eviction and takeSlot before the image is stored. The hash and the queue describe the
 * same entries, joined by the slot stored in both, so they must change together under the
 * semaphore. The free functions at the end build and empty a set of such caches, one per width.
 */
#include "mapview/ImageCacheLocalId.h"

#include "mapview/SemaphoreHold.h"
#include "model/ImageInfo.h"
#include "model/MapViewSettings.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/system/DebugLog.h"

#include <limits>

namespace vorla {

ImageCacheLocalId::ImageCacheLocalId(long long maxImageCount, AppDelegate& delegate,
                                     QSizeF imageSize, double scale)
    : imageSize(imageSize),
      fetchSize(imageSize * MapViewSettings::drawingScale()),
      maxImageCount(maxImageCount),
      delegate(delegate),
      priorityQueue_([](const PriorityObject& a, const PriorityObject& b) { return a < b; }) {
    setSharedRequestOptions(cacheRequestOptions());
    setScreenScale(scale);
}

ImageCacheLocalId::~ImageCacheLocalId() = default;

std::optional<QImage> ImageCacheLocalId::imageFor(const ImageInfo& info) {
    const std::optional<PHAsset> asset = info.asset();
    if (!asset)
        return std::nullopt;
    const QString& id = asset->localIdentifier();
    // Held until return, so a second caller missing on the same identifier waits and then finds
    // the image cached instead of pushing a duplicate entry.
    SemaphoreHold hold(cachingSemaphore_);
    const long long priority = highestPriority_;
    if (highestPriority_ < std::numeric_limits<long long>::max())
        ++highestPriority_;

    if (const auto cached = imageCache_.constFind(id); cached != imageCache_.constEnd()) {
        PriorityObject access{id, priority, cached->slot};
        if (const auto index = priorityQueue_.heap.indexOf(access))
            priorityQueue_.changePriority(*index, std::move(access));
        return cached->image;
    }

    std::optional<QImage> result = request(info);
    if (!result)
        return std::nullopt;
    // Runs only once an image has arrived, so a failed request evicts nothing. The queue's order
    // puts the lowest priority, the oldest access, at the root that pop takes.
    while (priorityQueue_.count() >= maxImageCount && !priorityQueue_.isEmpty()) {
        if (const std::optional<PriorityObject> evicted = priorityQueue_.pop()) {
            imageCache_.remove(evicted->localIdentifier);
            freeSlots_.push_back(evicted->slot);
        }
    }
    const int slot = takeSlot();
    priorityQueue_.push(PriorityObject{id, priority, slot});
    imageCache_.insert(id, CachedImage{*result, slot});
    return result;
}

// Reusing freed slots first keeps the heap's position array short: with capacity 2 and slots 0 and
// 1 taken, evicting slot 0 gives the newcomer slot 0, not 2.
int ImageCacheLocalId::takeSlot() {
    if (freeSlots_.empty())
        return nextSlot_++;
    const int slot = freeSlots_.back();
    freeSlots_.pop_back();
    return slot;
}

// The caller must have checked that the record has an asset and must hold the semaphore. The
// handler writes to a local by reference, which works because the request is synchronous.
std::optional<QImage> ImageCacheLocalId::request(const ImageInfo& info) {
    const std::optional<PHAsset> asset = info.asset();
    const int side = squareTargetSide(*asset, fetchSize.width());
    std::optional<QImage> result;
    const QSizeF target = imageSize;
    PHImageManager::defaultManager().requestImage(
        *asset, QSize(side, side), PHImageContentMode::aspectFit, sharedRequestOptions(),
        [&result, target](const QImage& image, const QVariantMap& resultInfo) {
            imageRequestHandler(image, resultInfo, result, target);
        });
    return result;
}

void ImageCacheLocalId::removeAll() {
    SemaphoreHold hold(cachingSemaphore_);
    imageCache_.clear();
    // A fresh queue also drops the recorded positions, so numbering slots from 0 again meets no
    // stale ones.
    priorityQueue_ = Queue([](const PriorityObject& a, const PriorityObject& b) { return a < b; });
    highestPriority_ = 0;
    freeSlots_.clear();
    nextSlot_ = 0;
}

long long ImageCacheLocalId::count() {
    SemaphoreHold hold(cachingSemaphore_);
    return imageCache_.size();
}

bool ImageCacheLocalId::contains(const QString& localIdentifier) {
    SemaphoreHold hold(cachingSemaphore_);
    return imageCache_.contains(localIdentifier);
}

std::optional<long long> ImageCacheLocalId::priorityOf(const QString& localIdentifier) {
    SemaphoreHold hold(cachingSemaphore_);
    const auto cached = imageCache_.constFind(localIdentifier);
    if (cached == imageCache_.constEnd())
        return std::nullopt;
    // The lookup reads only the slot, so priority 0 is a placeholder; asking does not count as an
    // access.
    const auto index =
        priorityQueue_.heap.indexOf(PriorityObject{localIdentifier, 0, cached->slot});
    if (!index)
        return std::nullopt;
    return priorityQueue_.heap.elements()[*index].priority;
}

void createImageCaches(ImageCacheDictionary& caches, AppDelegate& delegate) {
    if (!MapViewSettings::imageCacheEnabled())
        return;
    const MapResolutionSizes sizes = MapViewSettings::sizes();
    QSizeF size = sizes.defaultImageSize;
    // With a default width of 80, a minimum of 20 and a maximum of 160, this stops at 20, and the
    // loop below gives widths 20, 40, 80 and 160 capacities of 40000, 10000, 2500 and 625.
    while (size.width() > sizes.minImageSize)
        size /= 2;
    debugLog(
        QStringLiteral("createImageCaches: from %1 x %2").arg(size.width()).arg(size.height()));
    long long count = 40000;
    while (size.width() <= sizes.maxCacheImageWidth) {
        // Truncated to whole points, as cellThumbnail does when it looks up a cache by width.
        const int key = static_cast<int>(size.width());
        if (caches.find(key) == caches.end()) {
            caches.emplace(key, std::make_shared<ImageCacheLocalId>(
                                    count, delegate, size, MapViewSettings::drawingScale()));
        }
        // Doubling the side quadruples the pixels, so a quarter of the count keeps each cache's
        // full size about equal. It also runs for widths already present, keeping capacity tied to
        // width.
        count /= 4;
        size *= 2;
    }
}

void clearImageCache(const ImageCacheDictionary& caches) {
    debugLog("clearImageCache");
    for (const auto& [width, cache] : caches)
        cache->removeAll();
}

}  // namespace vorla
