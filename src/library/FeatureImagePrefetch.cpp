#include "library/FeatureImagePrefetch.h"

#include "model/ImageInfo.h"
#include "platform/imagemanager/PHImageManager.h"

#include <algorithm>

namespace vorla {

bool FeatureImagePrefetch::usable() {
    return !PHImageManager::defaultManager().configuration().thumbnailDirectory.isEmpty();
}

FeatureImagePrefetch::FeatureImagePrefetch(std::vector<PHAsset> assets, std::size_t ahead)
    : assets_(std::move(assets)), ahead_(ahead) {
    if (!assets_.empty() && ahead_ > 0)
        worker_ = std::thread([this] { run(); });
}

FeatureImagePrefetch::~FeatureImagePrefetch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void FeatureImagePrefetch::reached(std::size_t index) {
    std::unique_lock lock(mutex_);
    reached_ = std::max(reached_, index);
    changed_.notify_all();
    // Two decodes of one photo at once would only slow both down.
    changed_.wait(lock, [&] { return !(busy_ && next_ == index + 1); });
}

void FeatureImagePrefetch::run() {
    // The request of ImageInfo::calculateFeatures.
    const PHImageRequestOptions options = ImageInfo::featureRequestOptions(false);
    for (;;) {
        std::size_t index;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                return stopping_ || next_ >= assets_.size() || next_ <= reached_ + ahead_;
            });
            // What the pass is at or has passed, it requests itself.
            next_ = std::max(next_, reached_ + 1);
            if (stopping_ || next_ >= assets_.size())
                return;
            if (next_ > reached_ + ahead_)
                continue;
            index = next_++;
            busy_ = true;
        }
        PHImageManager::defaultManager().requestImage(assets_[index], ImageInfo::featureImageSize,
                                                      PHImageContentMode::aspectFit, options,
                                                      [](const QImage&, const QVariantMap&) {});
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

}  // namespace vorla
