#include "ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace vorla {

namespace {

// A nice value of 10 weighs about a tenth of a normal thread on a shared
// core, yet never starves: the service still gets its turns while the
// program is busy.
constexpr int backgroundNice = 10;

}  // namespace

void lowerToBackgroundPriority() {
    // On Linux the nice value belongs to the thread named by its id.
    const id_t thread = static_cast<id_t>(gettid());
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current < backgroundNice)
        setpriority(PRIO_PROCESS, thread, backgroundNice);
}

}  // namespace vorla
