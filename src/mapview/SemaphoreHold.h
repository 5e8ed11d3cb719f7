#pragma once
// Holds a semaphore of value 1 for one scope: waits on construction, signals
// on destruction.

#include "platform/dispatch/DispatchSemaphore.h"

namespace vorla {

class SemaphoreHold {
  public:
    explicit SemaphoreHold(DispatchSemaphore& semaphore) : semaphore_(semaphore) {
        semaphore_.wait();
    }
    ~SemaphoreHold() { semaphore_.signal(); }
    SemaphoreHold(const SemaphoreHold&) = delete;
    SemaphoreHold& operator=(const SemaphoreHold&) = delete;

  private:
    DispatchSemaphore& semaphore_;
};

}  // namespace vorla
