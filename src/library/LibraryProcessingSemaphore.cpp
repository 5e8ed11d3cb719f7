#include "library/LibraryProcessingSemaphore.h"

#include "platform/dispatch/DispatchQueue.h"

#include <cstdio>
#include <cstdlib>

namespace vorla {

void LibraryProcessingSemaphore::checkThread() {
#ifdef VORLA_TEST_BUILD
    // A holder may be waiting for the main queue right now; the main thread
    // would then never get the semaphore and never run that block.
    if (DispatchQueue::isMainThread()) {
        std::fputs("library-processing semaphore waited on from the main thread\n", stderr);
        std::abort();
    }
#endif
}

void LibraryProcessingSemaphore::wait() {
    checkThread();
    semaphore_.wait();
}

bool LibraryProcessingSemaphore::wait(double seconds) {
    checkThread();
    return semaphore_.wait(seconds);
}

void LibraryProcessingSemaphore::signal() {
    semaphore_.signal();
}

}  // namespace vorla
