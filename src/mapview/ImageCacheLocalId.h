#pragma once
// The map's thumbnail cache of one cell width: images keyed by the asset's
// local identifier, at most maxImageCount of them; when full, the entry used
// least recently goes, found through an indexed binary heap ordered by the
// priority of each entry's last access.
//
// Threading contract: every access (imageFor, removeAll and the inspection
// calls) takes cachingSemaphore, which imageFor holds across its synchronous
// photo-library request; so one cache serves one caller at a time while
// caches of other widths proceed independently. Callers are the map's
// drawing threads and, for removeAll, the main thread; no caller holds
// another lock of the map view while it waits here.

#include "mapview/PriorityQueue.h"
#include "model/ImageCacheShared.h"
#include "platform/dispatch/DispatchSemaphore.h"

#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class AppDelegate;
class ImageInfo;

class ImageCacheLocalId : public ImageCacheShared {
  public:
    // One cache entry's last access, ordered by priority. The heap finds an
    // entry's place by its slot, a number the cache gives each entry while
    // it is cached (freed ones are reused).
    struct PriorityObject {
        QString localIdentifier;
        long long priority = 0;
        int slot = 0;

        friend bool operator<(const PriorityObject& a, const PriorityObject& b) {
            return a.priority < b.priority;
        }
        struct Slot {
            int operator()(const PriorityObject& object) const { return object.slot; }
        };
    };
    using Queue =
        PriorityQueue<PriorityObject, SlotPositions<PriorityObject, PriorityObject::Slot>>;

    // A cache of `imageSize` points fetched at imageSize x drawingScale
    // pixels (the global scale, not `scale`). Sets the shared request options
    // to the caches' values and the shared screen scale to `scale`.
    ImageCacheLocalId(long long maxImageCount, AppDelegate& delegate, QSizeF imageSize,
                      double scale);
    virtual ~ImageCacheLocalId();
    ImageCacheLocalId(const ImageCacheLocalId&) = delete;
    ImageCacheLocalId& operator=(const ImageCacheLocalId&) = delete;

    // The record's thumbnail at imageSize, from the cache (which makes it the
    // most recently used) or else from one synchronous request, which is
    // cached when it gives an image. None without an asset or when nothing
    // came; the cache is then unchanged. Blocks for as long as that request.
    virtual std::optional<QImage> imageFor(const ImageInfo& info);

    // Empties the cache; the next access gets priority 0.
    void removeAll();

    // Inspection, for tests and diagnostics.
    long long count();
    bool contains(const QString& localIdentifier);
    std::optional<long long> priorityOf(const QString& localIdentifier);

    const QSizeF imageSize;
    const QSizeF fetchSize;
    const long long maxImageCount;
    AppDelegate& delegate;

  private:
    struct CachedImage {
        QImage image;
        int slot = 0;  // its PriorityObject's
    };

    std::optional<QImage> request(const ImageInfo& info);
    int takeSlot();

    // All guarded by cachingSemaphore_.
    Queue priorityQueue_;
    long long highestPriority_ = 1;
    QHash<QString, CachedImage> imageCache_;
    std::vector<int> freeSlots_;  // slots of evicted entries, for the next ones
    int nextSlot_ = 0;            // the lowest slot never given
    DispatchSemaphore cachingSemaphore_{1};
};

// The caches of a map view by cell width in points.
using ImageCacheDictionary = std::map<int, std::shared_ptr<ImageCacheLocalId>>;

// Adds the caches of the current size set that `caches` lacks: from
// defaultImageSize halved while wider than minImageSize, doubled while at most
// maxCacheImageWidth, capacity 40000 divided by 4 at each doubling; existing
// caches stay. Nothing when imageCacheEnabled is off.
void createImageCaches(ImageCacheDictionary& caches, AppDelegate& delegate);

// Empties every cache, one after the other, waiting on each in turn. The
// caches themselves stay.
void clearImageCache(const ImageCacheDictionary& caches);

}  // namespace vorla
