#include "platform/system/ProcessSetup.h"

#include "platform/system/DebugLog.h"

#include <cblas.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vorla {

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

void routeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qtMessageAlwaysShown(type)) {
        if (qtDefaultHandler != nullptr)
            qtDefaultHandler(type, context, message);
        return;
    }
    if (debugLogEnabled())
        debugLog(message);
}

}  // namespace

bool qtMessageAlwaysShown(QtMsgType type) {
    return type == QtCriticalMsg || type == QtFatalMsg;
}

void routeQtMessages() {
    static const bool installed = [] {
        qtDefaultHandler = qInstallMessageHandler(routeQtMessage);
        return true;
    }();
    (void)installed;
}

void setUpProcess() {
    routeQtMessages();
    openblas_set_num_threads(blasThreadCount);
    // Fixed thresholds end glibc's own adjustment, which would only raise
    // them this far once the first large buffer has been freed.
    mallopt(M_MMAP_THRESHOLD, mmapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, trimThresholdBytes);
    mallopt(M_TOP_PAD, heapGrowthBytes);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables == nullptr || std::strstr(tunables, "glibc.malloc.arena_max=") == nullptr)
        mallopt(M_ARENA_MAX, heapArenaCount);
}

std::optional<std::string> tunablesWithHugePageHeap(const char* current) {
    // Room for the user's own value, a colon, the tunable and the end.
    std::string tunables(
        (current == nullptr ? 0 : std::strlen(current)) + std::strlen(hugePageHeapTunable) + 2,
        '\0');
    const int length = vorlaHugePageHeapTunables(current, tunables.data(), tunables.size());
    if (length <= 0)
        return std::nullopt;
    tunables.resize(std::size_t(length));
    return tunables;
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
