/*
 * Takes the float array from the C heap, as whole 2 MiB blocks once it is that large and by plain
 * malloc below that, with one deleter for both.
 */
#include "sorting/LargeBuffer.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vorla {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(size_t count) : size_(count) {
    // An empty buffer keeps a null data pointer.
    if (count == 0)
        return;
    const size_t bytes = count * sizeof(float);
    if (bytes >= kHugePage) {
        // aligned_alloc wants a multiple of the alignment: 800,000 floats are 3,200,000 bytes,
        // rounded up to 4,194,304.
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (!p)
            throw std::bad_alloc();
#if defined(__linux__)
        // Only advice: without huge pages the buffer works the same.
        madvise(p, rounded, MADV_HUGEPAGE);
#endif
        data_.reset(static_cast<float*>(p));
        return;
    }
    void* p = std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
    data_.reset(static_cast<float*>(p));
}

// Both allocation calls pair with free; the default deleter's delete would not match them.
void LargeBuffer::Free::operator()(float* p) const {
    std::free(p);
}

}  // namespace vorla
