/*
 * Keeps rendered images in a list ordered by last use, with a hash from key to list position so
 * that lookups need no walk. List, hash and byte total change together under one mutex. When space
 * runs out, one way of inserting evicts from the tail and the other gives up.
 */
#include "platform/imagemanager/internal/ImageMemoryCache.h"

namespace vorla {

ImageMemoryCache::ImageMemoryCache(qint64 budgetBytes) : budget_(budgetBytes) {}

QImage ImageMemoryCache::find(const QString& key) {
    std::lock_guard lock(mutex_);
    const auto it = index_.constFind(key);
    if (it == index_.constEnd())
        return {};
    // Splicing relinks the node without copying it, so the iterator held in the index stays valid.
    entries_.splice(entries_.begin(), entries_, *it);
    return entries_.front().image;
}

bool ImageMemoryCache::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    return index_.contains(key);
}

// Call with the mutex held. The erase comes last, since it destroys the key read before it.
void ImageMemoryCache::removeLocked(std::list<Entry>::iterator it) {
    used_ -= it->cost;
    index_.remove(it->key);
    entries_.erase(it);
}

void ImageMemoryCache::insert(const QString& key, const QImage& image) {
    const qint64 cost = costOf(image);
    if (image.isNull() || cost > budget_)
        return;
    std::lock_guard lock(mutex_);
    if (const auto it = index_.constFind(key); it != index_.constEnd())
        removeLocked(*it);
    // Ends at the latest with an empty list, as the cost fits the budget. With a budget of 100, 90
    // used and a cost of 30, the tail goes until at most 70 are used.
    while (!entries_.empty() && used_ + cost > budget_)
        removeLocked(std::prev(entries_.end()));
    entries_.push_front({key, image, cost});
    index_.insert(key, entries_.begin());
    used_ += cost;
}

bool ImageMemoryCache::insertIfRoom(const QString& key, const QImage& image) {
    const qint64 cost = costOf(image);
    if (image.isNull())
        return false;
    std::lock_guard lock(mutex_);
    // An entry already there counts as success; its image and its place in the order stay as they
    // are.
    if (index_.contains(key))
        return true;
    if (used_ + cost > budget_)
        return false;
    entries_.push_front({key, image, cost});
    index_.insert(key, entries_.begin());
    used_ += cost;
    return true;
}

void ImageMemoryCache::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    if (const auto it = index_.constFind(key); it != index_.constEnd())
        removeLocked(*it);
}

void ImageMemoryCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    index_.clear();
    used_ = 0;
}

qint64 ImageMemoryCache::usedBytes() const {
    std::lock_guard lock(mutex_);
    return used_;
}

int ImageMemoryCache::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

}  // namespace vorla
