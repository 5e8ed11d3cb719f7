#pragma once
// The requests in flight, across every image manager instance, so that any
// manager cancels any request by its identifier (a request may outlive the
// manager instance that started it).
//
// Each request has one `ImageRequestHandle`. Its results go out through
// `deliver`, which lets at most one final result pass and nothing after it;
// the asynchronous deliveries are queued while its lock is held, so results
// reach the handler in the order they were made.
//
// Thread-safe: the registry and each handle have their own mutex; handlers
// are never called while the registry's lock is held.

#include "platform/imagemanager/PHImageRequestOptions.h"

#include <QHash>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vorla {

class ImageRequestHandle {
  public:
    ImageRequestHandle(PHImageRequestID id, bool synchronous)
        : id_(id), synchronous_(synchronous) {}

    PHImageRequestID id() const { return id_; }
    bool synchronous() const { return synchronous_; }
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    const std::atomic<bool>& cancelledFlag() const { return cancelled_; }
    bool isFinished() const;

    // Runs `deliverer` (which calls or queues the handler) unless the final
    // result went out already; a final result closes the request. A
    // synchronous request's deliverer runs after the lock is released, since
    // it calls the handler itself. Returns whether it ran.
    bool deliver(bool final, const std::function<void()>& deliverer);

    // What a cancellation sends: the final result with the cancelled key.
    void setCancellationDelivery(std::function<void()> deliverCancelled);
    // Marks the request cancelled; an asynchronous request gets its cancelled
    // final result now, a synchronous one from its own thread when it next looks.
    void cancel();

  private:
    const PHImageRequestID id_;
    const bool synchronous_;
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;  // guards the fields below
    bool finished_ = false;
    std::function<void()> deliverCancelled_;
};

class ImageRequestRegistry {
  public:
    // Never destroyed: requests on pool threads may outlive the program's
    // statics at exit.
    static ImageRequestRegistry& shared();

    // A new request with the next identifier (never 0).
    std::shared_ptr<ImageRequestHandle> start(bool synchronous);
    void finish(PHImageRequestID id);
    // Unknown or finished identifiers are ignored.
    void cancel(PHImageRequestID id);
    int activeCount() const;

  private:
    mutable std::mutex mutex_;  // guards the fields below
    PHImageRequestID lastId_ = 0;
    QHash<PHImageRequestID, std::weak_ptr<ImageRequestHandle>> requests_;
};

}  // namespace vorla
