/*
 * Reads the steady clock, which a change of the system time does not move, unless a replacement
 * function is set; that one then answers each call.
 */
#include "platform/ui/MediaTime.h"

#include <chrono>

namespace vorla {

namespace {

std::function<double()>& replacement() {
    static std::function<double()> source;
    return source;
}

}  // namespace

double mediaTime() {
    if (const auto& source = replacement())
        return source();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void setMediaTimeSourceForTesting(std::function<double()> source) {
    replacement() = std::move(source);
}

}  // namespace vorla
