#pragma once
// A value that several threads read and replace whole: readers take a copy
// (or `read` a part of it; copies are cheap for the implicitly shared Qt containers, fetch results
// and shared pointers the delegate keeps), writers replace it, `update` changes it in place under
// the lock. Safe from any thread.

#include <mutex>
#include <utility>

namespace vorla {

template <class T>
class Guarded {
  public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Runs `inspect` on the value under the lock, without copying it.
    template <class F>
    auto read(F&& inspect) const {
        std::lock_guard lock(mutex_);
        return inspect(value_);
    }
    template <class F>
    auto update(F&& change) {
        std::lock_guard lock(mutex_);
        return change(value_);
    }

  private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace vorla
