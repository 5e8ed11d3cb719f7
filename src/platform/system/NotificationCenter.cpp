#include "NotificationCenter.h"

#include "platform/dispatch/DispatchQueue.h"

#include <algorithm>

namespace vorla {

struct NotificationCenter::Observer {
    QString name;
    DispatchQueue* queue;
    Block block;
    std::atomic<bool> removed{false};

    void deliver(const Notification& notification) const {
        if (block && !removed.load(std::memory_order_acquire))
            block(notification);
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    // Leaked on purpose: pool threads may post while statics go away at exit.
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(const QString& name,
                                                                  DispatchQueue* queue,
                                                                  Block block) {
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->queue = queue;
    observer->block = std::move(block);
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
    return observer;
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
    if (!token)
        return;
    auto* observer = static_cast<Observer*>(token.get());
    // Set before the list changes, so that a post that has already taken
    // its copy of the list skips the observer from now on.
    observer->removed.store(true, std::memory_order_release);
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [observer](const auto& o) { return o.get() == observer; });
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    // The observers run on a copy of the list, without the lock, so that an
    // observer may post, add or remove observers itself.
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& observer : observers_)
            if (observer->name.isEmpty() || observer->name == name)
                matching.push_back(observer);
    }
    if (matching.empty())
        return;
    auto notification = std::make_shared<const Notification>(Notification{name, userInfo});
    for (const auto& observer : matching) {
        if (!observer->queue) {
            observer->deliver(*notification);
            continue;
        }
        observer->queue->async([observer, notification] { observer->deliver(*notification); });
    }
}

}  // namespace vorla
