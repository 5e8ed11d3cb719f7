#include "platform/imagemanager/internal/ImageRequestRegistry.h"

#include <limits>

namespace vorla {

bool ImageRequestHandle::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool ImageRequestHandle::deliver(bool final, const std::function<void()>& deliverer) {
    std::unique_lock lock(mutex_);
    if (finished_)
        return false;
    if (final)
        finished_ = true;
    if (synchronous_) {
        lock.unlock();
        deliverer();
    } else {
        deliverer();
    }
    return true;
}

void ImageRequestHandle::setCancellationDelivery(std::function<void()> deliverCancelled) {
    std::lock_guard lock(mutex_);
    deliverCancelled_ = std::move(deliverCancelled);
}

void ImageRequestHandle::cancel() {
    cancelled_.store(true, std::memory_order_release);
    if (synchronous_)
        return;
    std::function<void()> deliverCancelled;
    {
        std::lock_guard lock(mutex_);
        deliverCancelled = deliverCancelled_;
    }
    if (deliverCancelled)
        deliverCancelled();
}

ImageRequestRegistry& ImageRequestRegistry::shared() {
    // Leaked on purpose, like the dispatch pool: a request that still runs
    // on a pool thread when the program exits retires itself here while the
    // statics are torn down.
    static ImageRequestRegistry* registry = new ImageRequestRegistry;
    return *registry;
}

std::shared_ptr<ImageRequestHandle> ImageRequestRegistry::start(bool synchronous) {
    std::lock_guard lock(mutex_);
    // Identifiers wrap after 2^31 requests, skipping 0 (no request) and any
    // identifier still in flight.
    do {
        lastId_ = lastId_ == std::numeric_limits<PHImageRequestID>::max() ? 1 : lastId_ + 1;
    } while (requests_.contains(lastId_));
    auto handle = std::make_shared<ImageRequestHandle>(lastId_, synchronous);
    requests_.insert(lastId_, handle);
    return handle;
}

void ImageRequestRegistry::finish(PHImageRequestID id) {
    std::lock_guard lock(mutex_);
    requests_.remove(id);
}

void ImageRequestRegistry::cancel(PHImageRequestID id) {
    std::shared_ptr<ImageRequestHandle> handle;
    {
        std::lock_guard lock(mutex_);
        handle = requests_.value(id).lock();
    }
    if (handle)
        handle->cancel();
}

int ImageRequestRegistry::activeCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

}  // namespace vorla
