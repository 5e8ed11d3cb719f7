#include "platform/system/ProcessSetup.h"

#include <cblas.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vorla {

void setUpProcess() {
    openblas_set_num_threads(blasThreadCount);
}

std::optional<std::string> tunablesWithHugePageHeap(const char* current) {
    if (current == nullptr || *current == '\0')
        return std::string(hugePageHeapTunable);
    // A setting of the user's own for the same tunable is kept as it is.
    if (std::strstr(current, "glibc.malloc.hugetlb=") != nullptr)
        return std::nullopt;
    return std::string(current) + ":" + hugePageHeapTunable;
}

void useHugePageHeap(char** argv) {
    const auto tunables = tunablesWithHugePageHeap(std::getenv("GLIBC_TUNABLES"));
    if (!tunables || setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0)
        return;
    // The new process finds the tunable set and goes on; should the exec
    // fail, this one does, on ordinary pages.
    execv("/proc/self/exe", argv);
}

}  // namespace vorla
