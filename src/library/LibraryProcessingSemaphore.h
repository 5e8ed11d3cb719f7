#pragma once
// The library-processing semaphore (value 1): library passes, change
// analyses, map rebuilds and the key-photo fetch hold it one at a time.
//
// Its holders wait synchronously for blocks on the main queue, so the main
// thread must never wait on it: in the test build such a wait aborts the
// program with a message instead of risking a deadlock. Safe from any other
// thread.

#include "platform/dispatch/DispatchSemaphore.h"

namespace vorla {

class LibraryProcessingSemaphore {
  public:
    LibraryProcessingSemaphore() = default;
    LibraryProcessingSemaphore(const LibraryProcessingSemaphore&) = delete;
    LibraryProcessingSemaphore& operator=(const LibraryProcessingSemaphore&) = delete;

    void wait();
    // Waits at most `seconds`; false when the time ran out first.
    bool wait(double seconds);
    void signal();

  private:
    static void checkThread();
    DispatchSemaphore semaphore_{1};
};

// Holds the semaphore for its scope.
class LibraryProcessingHold {
  public:
    explicit LibraryProcessingHold(LibraryProcessingSemaphore& semaphore) : semaphore_(semaphore) {
        semaphore_.wait();
    }
    ~LibraryProcessingHold() { semaphore_.signal(); }
    LibraryProcessingHold(const LibraryProcessingHold&) = delete;
    LibraryProcessingHold& operator=(const LibraryProcessingHold&) = delete;

  private:
    LibraryProcessingSemaphore& semaphore_;
};

}  // namespace vorla
