/*
 * Carves allocations out of large anonymous mappings and routes XNNPACK's allocation calls to
 * them. allocate() moves a mark forward through the newest block and maps another when the request
 * does not fit; the destructor unmaps the blocks together. The callbacks find the memory to use
 * through a thread-local pointer that Scope sets and restores, and fall back to the C library when
 * it is null. A pointer served from a memory must therefore come back to the callbacks while that
 * memory's scope is open.
 */
#include "platform/ml/NetworkMemory.h"

#include <xnnpack.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vorla {

namespace {

// Null outside a scope. Being thread-local, it lets runners be built on several threads at once
// without a lock.
thread_local NetworkMemory* openMemory = nullptr;

// Each allocation keeps its size just before it, for reallocate.
constexpr std::size_t headerBytes = sizeof(std::size_t);
constexpr std::size_t minimumAlignment = 16;
constexpr std::size_t hugePageBytes = std::size_t(2) << 20;

// Works for powers of two alone, since the mask clears low bits: 40 at alignment 16 becomes 55,
// then 48.
std::uintptr_t alignedUp(std::uintptr_t value, std::size_t alignment) {
    return (value + alignment - 1) & ~std::uintptr_t(alignment - 1);
}

void* xnnAllocate(void*, std::size_t size) {
    if (openMemory)
        return openMemory->allocate(size, minimumAlignment);
    return std::malloc(size);
}

void* xnnReallocate(void*, void* pointer, std::size_t size) {
    if (openMemory && (!pointer || openMemory->owns(pointer)))
        return openMemory->reallocate(pointer, size);
    return std::realloc(pointer, size);
}

void xnnDeallocate(void*, void* pointer) {
    // The open memory's blocks go with the memory as a whole.
    if (openMemory && openMemory->owns(pointer))
        return;
    std::free(pointer);
}

void* xnnAlignedAllocate(void*, std::size_t alignment, std::size_t size) {
    if (openMemory)
        return openMemory->allocate(size, alignment);
    void* pointer = nullptr;
    // posix_memalign takes no alignment below a pointer's size, hence the max. Its blocks go back
    // through free, so one deallocate callback fills both entries of the table below.
    return posix_memalign(&pointer, std::max(alignment, sizeof(void*)), size) == 0 ? pointer
                                                                                   : nullptr;
}

const xnn_allocator allocator = {nullptr,       xnnAllocate,        xnnReallocate,
                                 xnnDeallocate, xnnAlignedAllocate, xnnDeallocate};

}  // namespace

NetworkMemory::~NetworkMemory() {
    for (const Block& block : blocks_)
        munmap(block.begin, block.size);
}

void* NetworkMemory::allocate(std::size_t bytes, std::size_t alignment) {
    alignment = std::max(alignment, minimumAlignment);
    const auto place = [&](Block& block) -> void* {
        const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(block.begin);
        // Room for the size comes before the rounding: with an 8-byte header and alignment 16, an
        // empty block gives begin + 16 and the size lies at begin + 8.
        const std::uintptr_t at = alignedUp(begin + block.used + headerBytes, alignment);
        if (at + bytes > begin + block.size)
            return nullptr;
        std::memcpy(reinterpret_cast<char*>(at) - headerBytes, &bytes, headerBytes);
        block.used = at + bytes - begin;
        return reinterpret_cast<void*>(at);
    };
    if (!blocks_.empty()) {
        if (void* pointer = place(blocks_.back()))
            return pointer;
    }
    // Whole huge pages, on a huge page's boundary: the mapping is made that
    // much larger and cut down to them.
    const std::size_t size =
        std::max(blockBytes, alignedUp(bytes + headerBytes + alignment, hugePageBytes));
    // The surplus guarantees a boundary inside the mapping. If it starts 0.5 MB past one, 1.5 MB
    // are cut off in front and 0.5 MB behind; if it starts on one, the whole 2 MB go from the end.
    void* mapped = mmap(nullptr, size + hugePageBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* const start = static_cast<char*>(mapped);
    char* const begin =
        reinterpret_cast<char*>(alignedUp(reinterpret_cast<std::uintptr_t>(start), hugePageBytes));
    if (begin > start)
        munmap(start, std::size_t(begin - start));
    munmap(begin + size, std::size_t(start + hugePageBytes - begin));
    // As the heap the runners lived on before: a network reads its weights
    // and values, some 20 MB, for every image, and on ordinary pages the
    // translation misses made its runs a tenth slower or more. Only advice.
    madvise(begin, size, MADV_HUGEPAGE);
    blocks_.push_back({begin, size, 0});
    // This fits, because the block's size already counts the header and the widest alignment gap.
    return place(blocks_.back());
}

std::span<float> NetworkMemory::floats(std::size_t count) {
    auto* values = static_cast<float*>(allocate(count * sizeof(float), alignof(float)));
    return values ? std::span<float>(values, count) : std::span<float>();
}

void* NetworkMemory::reallocate(void* pointer, std::size_t bytes) {
    // A new place is taken even when shrinking; if none can be had, the old block is left
    // untouched.
    void* moved = allocate(bytes, minimumAlignment);
    if (moved && pointer) {
        std::size_t held = 0;
        std::memcpy(&held, static_cast<char*>(pointer) - headerBytes, headerBytes);
        std::memcpy(moved, pointer, std::min(held, bytes));
    }
    return moved;
}

bool NetworkMemory::owns(const void* pointer) const {
    const auto* p = static_cast<const char*>(pointer);
    return std::any_of(blocks_.begin(), blocks_.end(), [p](const Block& block) {
        return p >= block.begin && p < block.begin + block.size;
    });
}

std::size_t NetworkMemory::mappedBytes() const {
    std::size_t bytes = 0;
    for (const Block& block : blocks_)
        bytes += block.size;
    return bytes;
}

NetworkMemory::Scope::Scope(NetworkMemory& memory) : previous_(openMemory) {
    openMemory = &memory;
}

NetworkMemory::Scope::~Scope() {
    // Restoring the previous memory rather than clearing the pointer lets scopes nest, provided
    // they close in reverse order.
    openMemory = previous_;
}

const xnn_allocator& NetworkMemory::xnnpackAllocator() {
    return allocator;
}

}  // namespace vorla
