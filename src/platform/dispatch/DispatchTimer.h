#pragma once
// A repeating timer on the main event loop, in the manner of a scheduled
// timer: it fires every `interval` seconds on the main thread until it is
// invalidated or destroyed; a one-shot timer fires once and is then no longer
// valid. Intervals below a millisecond count as one. Create, invalidate and
// destroy it on the main thread; its block may invalidate or destroy it.

#include <functional>
#include <memory>

namespace vorla {

class DispatchTimer {
  public:
    DispatchTimer(double intervalSeconds, bool repeats, std::function<void()> block);
    ~DispatchTimer();
    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    void invalidate();
    bool isValid() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorla
