#include "platform/media/Exiv2Setup.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace vorla {

namespace {

// XmpParser::initialize must run once, before any thread parses XMP; two
// set-ups of their own (one per reader) could run it on two threads at once.
// The lock function is how exiv2 lets the toolkit's shared state be guarded.
std::mutex xmpToolkitMutex;

void lockXmpToolkit(void* data, bool lock) {
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

}  // namespace

void prepareExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpToolkitMutex);
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

}  // namespace vorla
