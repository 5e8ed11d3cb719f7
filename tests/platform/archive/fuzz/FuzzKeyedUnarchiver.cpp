// libFuzzer entry for the archive readers (see scripts/fuzz-archive.sh).

#include "FuzzArchiveInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorla::fuzz::feed(data, size);
    return 0;
}
