#include "platform/imagemanager/internal/TooLargeRefusals.h"

#include <sys/stat.h>

#include <algorithm>

namespace vorla {

namespace {

struct Identity {
    qint64 size = 0;
    qint64 mtimeNs = 0;
};

std::optional<Identity> identityOf(const FilePath& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Identity{qint64(st.st_size),
                    qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

}  // namespace

TooLargeRefusals::TooLargeRefusals(int capacity) : capacity_(std::max(1, capacity)) {}

std::optional<TooLargeRefusals::Refusal> TooLargeRefusals::find(const FilePath& path) const {
    if (!remembersAny_.load(std::memory_order_acquire))
        return std::nullopt;
    Entry entry;
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.constFind(path);
        if (found == entries_.constEnd())
            return std::nullopt;
        entry = *found;
    }
    const std::optional<Identity> now = identityOf(path);
    if (!now || now->size != entry.size || now->mtimeNs != entry.mtimeNs)
        return std::nullopt;
    return entry.refusal;
}

void TooLargeRefusals::remember(const FilePath& path, QSize original, qint64 pixels) {
    const std::optional<Identity> now = identityOf(path);
    if (!now)
        return;
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(path);
    if (found != entries_.end()) {
        // The same file keeps its fewest pixels; a changed one starts again.
        if (found->size == now->size && found->mtimeNs == now->mtimeNs &&
            found->refusal.fewestPixels <= pixels)
            return;
        *found = Entry{now->size, now->mtimeNs, Refusal{original, pixels}};
        return;
    }
    while (entries_.size() >= capacity_ && !order_.empty()) {
        entries_.remove(order_.front());
        order_.pop_front();
    }
    entries_.insert(path, Entry{now->size, now->mtimeNs, Refusal{original, pixels}});
    order_.push_back(path);
    remembersAny_.store(true, std::memory_order_release);
}

int TooLargeRefusals::count() const {
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

}  // namespace vorla
