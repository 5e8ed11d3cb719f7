/*
 * Lets a call on the main thread pass and aborts on another, with the caller's stack still intact.
 */
#include "platform/ui/MainThread.h"

#include "platform/dispatch/DispatchQueue.h"

#include <cstdio>
#include <cstdlib>

namespace vorla {

void assertMainThread(const char* where) {
    if (DispatchQueue::isMainThread())
        return;
    std::fprintf(stderr, "UI call off the main thread: %s\n", where);
    std::fflush(stderr);
    std::abort();
}

}  // namespace vorla
