// libFuzzer entry for the start-up load's readers (see scripts/fuzz-archive.sh).
// A broken promise of the readers (see StartupLoadInput.h) is a finding.

#include "StartupLoadInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!vorla::fuzz::feedStartupLoad(data, size).kept())
        __builtin_trap();
    return 0;
}
