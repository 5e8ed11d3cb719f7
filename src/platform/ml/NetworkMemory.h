#pragma once
// The memory of one network runner: what XNNPACK allocates for its operators
// (the packed weights, the indirection tables, the operators themselves) and
// the buffers of its values, about 20 MB for MobileNetV2. It lies in private
// mappings of its own rather than on the shared heap, so that when the
// runner goes every page of it goes back to the system at once. A feature
// pass makes a network for every core and drops them when it ends; on the
// heap their freed weights would lie between what other threads allocated
// meanwhile, and the heap would keep those pages (or, given back, see them
// filled in again as huge pages).
//
// Allocation bumps through blocks of blockBytes on transparent huge pages (a
// larger request gets a block of its own); nothing is given back before the
// whole memory goes.
//
// XNNPACK's allocator (xnnpackAllocator, installed when it is initialised)
// serves from the memory whose Scope is open on the calling thread, and
// ignores XNNPACK's frees of that memory; without a scope, and for memory
// that is not the scope's, it is the C library's allocator. So every XNNPACK
// call that makes, sets up or deletes an operator of a runner runs inside the
// scope of that runner's memory (its runs allocate nothing).
//
// Threads: a memory is used by one thread at a time; a scope is open on the
// thread that made it, until it is destroyed there.

#include <cstddef>
#include <span>
#include <vector>

struct xnn_allocator;

namespace vorla {

class NetworkMemory {
  public:
    static constexpr std::size_t blockBytes = std::size_t(4) << 20;

    NetworkMemory() = default;
    ~NetworkMemory();
    NetworkMemory(const NetworkMemory&) = delete;
    NetworkMemory& operator=(const NetworkMemory&) = delete;

    // `bytes` aligned to `alignment` (a power of two up to a page), or null
    // when no mapping can be had. The pages are zero until written.
    void* allocate(std::size_t bytes, std::size_t alignment);
    // `count` floats, zero; empty when no mapping can be had.
    std::span<float> floats(std::size_t count);
    // A block of `bytes` with what the block at `pointer` held (as far as
    // both reach); `pointer` stays as it is. Null when no mapping can be had.
    void* reallocate(void* pointer, std::size_t bytes);
    // Whether `pointer` lies in this memory.
    bool owns(const void* pointer) const;
    // The bytes mapped so far (what the memory can hold at most resident).
    std::size_t mappedBytes() const;

    class Scope {
      public:
        explicit Scope(NetworkMemory& memory);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        NetworkMemory* previous_;
    };

    // The allocator that XNNPACK is initialised with.
    static const xnn_allocator& xnnpackAllocator();

  private:
    struct Block {
        char* begin = nullptr;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    std::vector<Block> blocks_;
};

}  // namespace vorla
