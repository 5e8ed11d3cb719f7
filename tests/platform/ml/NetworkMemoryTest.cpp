// A network runner's own memory: its allocations, their alignment and
// contents, its return to the system when it goes, and the routing of
// XNNPACK's allocations to the memory whose scope is open on the thread.

#include "platform/ml/NetworkMemory.h"
#include "platform/ml/NetworkRunner.h"

#include "TinyNetworks.h"

#include <xnnpack.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace vorla {
namespace {

bool aligned(const void* pointer, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(pointer) % alignment == 0;
}

// Whether the page at `pointer` is mapped in this process.
bool mapped(const void* pointer) {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(pointer) & ~(page - 1));
    return mincore(start, 1, &resident) == 0 || errno != ENOMEM;
}

// Allocations of every size and alignment the runner and XNNPACK ask for,
// and one larger than a block: each aligned, zero, inside the memory and
// apart from all the others, the large one in a block of its own.
TEST(NetworkMemory, AllocationsAreAlignedZeroAndApart) {
    struct Case {
        std::size_t bytes, alignment;
    };
    const Case cases[] = {{1, 1},     {3, 16},     {100, 64}, {4096, 4096},
                          {1000, 64}, {7, 8},      {0, 16},   {NetworkMemory::blockBytes, 64},
                          {24, 4},    {65536, 128}};
    NetworkMemory memory;
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes aligned to " << c.alignment);
        auto* p = static_cast<unsigned char*>(memory.allocate(c.bytes, c.alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(aligned(p, std::max<std::size_t>(c.alignment, 16)));
        EXPECT_TRUE(memory.owns(p));
        for (std::size_t i = 0; i < c.bytes; ++i)
            ASSERT_EQ(p[i], 0);
        std::memset(p, int(blocks.size() + 1), c.bytes);
        blocks.emplace_back(p, c.bytes);
    }
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (std::size_t i = 0; i < blocks[b].second; ++i)
            ASSERT_EQ(blocks[b].first[i], b + 1) << "allocation " << b << " overwritten";
    }
    // The small ones share blocks; the one of a block's size has a block of
    // its own.
    EXPECT_GE(memory.mappedBytes(), 2 * NetworkMemory::blockBytes);
    EXPECT_LE(memory.mappedBytes(), 4 * NetworkMemory::blockBytes);
    int elsewhere = 0;
    EXPECT_FALSE(memory.owns(&elsewhere));
    const std::span<float> values = memory.floats(300);
    ASSERT_EQ(values.size(), 300u);
    EXPECT_TRUE(aligned(values.data(), alignof(float)));
    EXPECT_EQ(values[299], 0.0f);
}

TEST(NetworkMemory, ReallocateKeepsWhatTheBlockHeld) {
    NetworkMemory memory;
    auto* first = static_cast<char*>(memory.reallocate(nullptr, 100));
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 100; ++i)
        first[i] = char(i + 1);
    auto* smaller = static_cast<char*>(memory.reallocate(first, 40));
    auto* larger = static_cast<char*>(memory.reallocate(first, 1000));
    ASSERT_NE(smaller, nullptr);
    ASSERT_NE(larger, nullptr);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(smaller[i], char(i + 1));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(larger[i], char(i + 1));
    for (int i = 100; i < 1000; ++i)
        ASSERT_EQ(larger[i], 0);
    EXPECT_EQ(first[99], char(100));  // the old block stays as it was
}

// Every page goes back to the system when the memory goes, not to a heap.
TEST(NetworkMemory, ItsPagesAreUnmappedWhenItGoes) {
    std::vector<void*> pointers;
    {
        NetworkMemory memory;
        for (std::size_t bytes : {std::size_t(64), std::size_t(3) << 20, std::size_t(9) << 20}) {
            void* p = memory.allocate(bytes, 64);
            ASSERT_NE(p, nullptr);
            std::memset(p, 1, bytes);
            pointers.push_back(p);
            EXPECT_TRUE(mapped(p));
        }
    }
    for (void* p : pointers)
        EXPECT_FALSE(mapped(p));
}

// XNNPACK's allocations come from the memory whose scope is open on the
// calling thread, the innermost one when scopes nest, and from the C
// library without one; its frees of the open memory are ignored (the memory
// stays usable until the whole goes), any other pointer is freed.
TEST(NetworkMemory, XnnpackAllocatesFromTheScopeOpenOnItsThread) {
    const xnn_allocator& allocator = NetworkMemory::xnnpackAllocator();
    NetworkMemory outer, inner;
    void* before = allocator.allocate(allocator.context, 64);
    EXPECT_FALSE(outer.owns(before));
    {
        const NetworkMemory::Scope outerScope(outer);
        void* a = allocator.allocate(allocator.context, 64);
        void* b = allocator.aligned_allocate(allocator.context, 64, 1000);
        void* c = allocator.reallocate(allocator.context, nullptr, 32);
        EXPECT_TRUE(outer.owns(a));
        EXPECT_TRUE(outer.owns(b));
        EXPECT_TRUE(outer.owns(c));
        EXPECT_TRUE(aligned(b, 64));
        {
            const NetworkMemory::Scope innerScope(inner);
            void* d = allocator.allocate(allocator.context, 64);
            EXPECT_TRUE(inner.owns(d));
            EXPECT_FALSE(outer.owns(d));
        }
        void* e = allocator.allocate(allocator.context, 64);
        EXPECT_TRUE(outer.owns(e));
        // Another thread has no scope open.
        void* other = nullptr;
        std::thread([&] { other = allocator.allocate(allocator.context, 64); }).join();
        EXPECT_FALSE(outer.owns(other));
        allocator.deallocate(allocator.context, other);
        allocator.deallocate(allocator.context, a);
        allocator.aligned_deallocate(allocator.context, b);
        std::memset(a, 7, 64);  // still the memory's, and mapped
        std::memset(b, 7, 1000);
        // A block from before the scope goes back to the C library (the
        // sanitizers would see it freed twice, or not at all, otherwise).
        allocator.deallocate(allocator.context, before);
    }
    void* after = allocator.allocate(allocator.context, 64);
    EXPECT_FALSE(outer.owns(after));
    EXPECT_FALSE(inner.owns(after));
    allocator.deallocate(allocator.context, after);
}

// The operators' packed weights lie in the runner's own memory: a network
// whose one convolution has 8 MB of weights and hardly any values maps more
// than those weights.
TEST(NetworkMemory, ARunnerKeepsItsOperatorsInItsOwnMemory) {
    test::TinyNetworkBuilder b(1, 1, 1024);
    const NetworkDescription network = b.finish(b.conv(0, 1, 1, NetworkPadding::Valid, 2048));
    QString error;
    const auto runner = NetworkRunner::create(network, 1, &error);
    ASSERT_TRUE(runner) << error.toStdString();
    EXPECT_GE(runner->mappedBytes(), std::size_t(1024) * 2048 * sizeof(float));
    const std::vector<float> input(1024, 0.5f);
    EXPECT_TRUE(runner->run(input));
}

}  // namespace
}  // namespace vorla
