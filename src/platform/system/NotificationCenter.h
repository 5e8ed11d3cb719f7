#pragma once
// The notification centre: posts named notifications with a user-info map of
// text keys to integers, doubles and texts.
//
// Threading contract: post, add and remove from any thread. An observer added
// without a queue runs synchronously on the posting thread, before `post`
// returns; one added with a queue runs asynchronously on that queue. An
// observer removed while a post is under way is not called after `removeObserver`
// returns (unless it is running at that moment on another thread); this holds
// for queued deliveries too. No lock is held while observers run, so an
// observer may post, add observers or remove any observer, itself included.
// The queue given to `addObserver` must outlive the observer's registration
// and its queued deliveries (the main and global queues always do). Dropping a
// token does not remove its observer.

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorla {

class DispatchQueue;

struct Notification {
    QString name;
    QVariantMap userInfo;
};

class NotificationCenter {
  public:
    using Block = std::function<void(const Notification&)>;
    using ObserverToken = std::shared_ptr<void>;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observes notifications named `name` (every notification when empty).
    ObserverToken addObserver(const QString& name, DispatchQueue* queue, Block block);
    void removeObserver(const ObserverToken& token);
    void post(const QString& name, const QVariantMap& userInfo = {});

  private:
    struct Observer;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace vorla
