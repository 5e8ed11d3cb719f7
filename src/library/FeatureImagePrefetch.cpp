/*
 * Worker threads request the feature images of upcoming assets while the pass computes the current
 * one. The pass reports its position through reached(), which moves the window the workers may
 * claim from and holds the pass back while its own image is being decoded. Position, next index
 * and decoding marks share one mutex, and one condition variable wakes both sides.
 */
#include "library/FeatureImagePrefetch.h"

#include "model/ImageInfo.h"
#include "platform/imagemanager/PHImageManager.h"

#include <algorithm>

namespace vorla {

bool FeatureImagePrefetch::usable() {
    return !PHImageManager::defaultManager().configuration().thumbnailDirectory.isEmpty();
}

FeatureImagePrefetch::FeatureImagePrefetch(std::vector<PHAsset> assets, std::size_t ahead)
    : assets_(std::move(assets)), ahead_(ahead), decoding_(assets_.size(), false) {
    if (assets_.empty() || ahead_ == 0)
        return;
    // A window of one image starts a single worker, since a second would have nothing to claim.
    for (std::size_t i = 0; i < std::min(workerCount, ahead_); ++i)
        workers_.emplace_back([this] { run(); });
}

FeatureImagePrefetch::~FeatureImagePrefetch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void FeatureImagePrefetch::reached(std::size_t index) {
    std::unique_lock lock(mutex_);
    // The position never moves back, so the window only advances.
    reached_ = std::max(reached_, index);
    changed_.notify_all();
    // Two decodes of one photo at once would only slow both down.
    changed_.wait(lock, [&] { return index >= decoding_.size() || !decoding_[index]; });
}

void FeatureImagePrefetch::run() {
    // The request of ImageInfo::calculateFeatures.
    const PHImageRequestOptions options = ImageInfo::featureRequestOptions(false);
    for (;;) {
        std::size_t index;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                // With ahead_ 3 and the pass at 0, indexes 1 to 3 can be claimed; 4 waits for
                // reached(1).
                return stopping_ || next_ >= assets_.size() || next_ <= reached_ + ahead_;
            });
            // What the pass is at or has passed, it requests itself.
            next_ = std::max(next_, reached_ + 1);
            if (stopping_ || next_ >= assets_.size())
                return;
            if (next_ > reached_ + ahead_)
                continue;
            // Claiming and marking under one lock keeps two workers off the same asset and lets
            // reached() see the claim.
            index = next_++;
            decoding_[index] = true;
        }
        // Requested without the lock, so the pass and the other worker can go on meanwhile.
        PHImageManager::defaultManager().requestImage(assets_[index], ImageInfo::featureImageSize,
                                                      PHImageContentMode::aspectFit, options,
                                                      [](const QImage&, const QVariantMap&) {});
        {
            std::lock_guard lock(mutex_);
            decoding_[index] = false;
        }
        changed_.notify_all();
    }
}

}  // namespace vorla
