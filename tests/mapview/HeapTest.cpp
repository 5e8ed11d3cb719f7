// The indexed heap and the priority queue: the documented cases, and random
// operation sequences checked against both invariants.

#include "mapview/Heap.h"
#include "mapview/PriorityQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

namespace vorla {
namespace {

// An element whose identity (id) and order (priority) differ, like a cache
// entry; the slot is its place in a slot-indexed heap's array.
struct Item {
    int id = 0;
    int priority = 0;
    int slot = 0;
    friend bool operator==(const Item& a, const Item& b) { return a.id == b.id; }
    struct Hash {
        std::size_t operator()(const Item& item) const { return std::hash<int>()(item.id); }
    };
    struct Slot {
        int operator()(const Item& item) const { return item.slot; }
    };
};
using ItemHeap = Heap<Item, HashedPositions<Item, Item::Hash>>;
using ItemQueue = PriorityQueue<Item, HashedPositions<Item, Item::Hash>>;
using SlotItemQueue = PriorityQueue<Item, SlotPositions<Item, Item::Slot>>;

bool byValue(const int& a, const int& b) {
    return a < b;
}
bool byPriority(const Item& a, const Item& b) {
    return a.priority < b.priority;
}

template <class HeapType>
void expectInvariants(const HeapType& heap) {
    const auto& elements = heap.elements();
    ASSERT_EQ(heap.positions().size(), elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto position = heap.indexOf(elements[i]);
        ASSERT_TRUE(position.has_value());
        EXPECT_EQ(*position, static_cast<long long>(i));
    }
}

template <class HeapType>
void expectHeapOrder(const HeapType& heap) {
    const auto& elements = heap.elements();
    for (std::size_t i = 1; i < elements.size(); ++i)
        EXPECT_FALSE(byPriority(elements[i], elements[(i - 1) / 2])) << "index " << i;
}

TEST(Heap, InsertAndRemoveKeepTheLevelOrderAndPositions) {
    Heap<int> heap(byValue);
    heap.insert(std::vector<int>{5, 3, 8, 1});
    EXPECT_EQ(heap.elements(), (std::vector<int>{1, 3, 8, 5}));
    const std::unordered_map<int, long long> positions{{1, 0}, {3, 1}, {8, 2}, {5, 3}};
    for (const auto& [value, index] : positions)
        EXPECT_EQ(heap.indexOf(value), index) << value;
    EXPECT_EQ(heap.positions().size(), 4u);

    EXPECT_EQ(heap.peek(), 1);
    EXPECT_EQ(heap.remove(), 1);
    EXPECT_EQ(heap.elements(), (std::vector<int>{3, 5, 8}));
    EXPECT_FALSE(heap.indexOf(1));
    expectInvariants(heap);

    // The last element out, then the only one.
    EXPECT_EQ(heap.removeAt(2), 8);
    EXPECT_EQ(heap.remove(), 3);
    EXPECT_EQ(heap.remove(), 5);
    EXPECT_TRUE(heap.isEmpty());
    EXPECT_TRUE(heap.positions().empty());
}

TEST(Heap, EmptyHeapAndIndicesOutOfRangeChangeNothing) {
    Heap<int> empty(byValue);
    EXPECT_FALSE(empty.remove());
    EXPECT_FALSE(empty.peek());
    EXPECT_FALSE(empty.removeAt(0));
    EXPECT_EQ(empty.count(), 0);

    Heap<int> heap({4, 1, 3}, byValue);
    EXPECT_EQ(heap.elements(), (std::vector<int>{1, 4, 3}));
    expectInvariants(heap);
    for (long long index : {3LL, 7LL, -1LL}) {
        EXPECT_FALSE(heap.removeAt(index));
        heap.replace(index, 0);
        heap.shiftUp(index);
        EXPECT_EQ(heap.elements(), (std::vector<int>{1, 4, 3})) << index;
    }
    ItemQueue queue(byPriority);
    queue.push({1, 1});
    for (long long index : {1LL, 5LL, -1LL}) {
        queue.changePriority(index, {1, 9});
        queue.replace(index, {2, 0});
    }
    EXPECT_EQ(queue.count(), 1);
    EXPECT_EQ(queue.peek()->priority, 1);
}

TEST(Heap, ReplaceAndRemoveAtKeepBothInvariants) {
    Heap<int> heap({9, 2, 7, 4, 8, 6}, byValue);
    heap.replace(4, 1);  // 1 orders before what it replaces and rises to the root
    EXPECT_EQ(heap.peek(), 1);
    EXPECT_FALSE(heap.indexOf(8));
    expectInvariants(heap);
    const auto middle = heap.indexOf(7);
    ASSERT_TRUE(middle);
    EXPECT_EQ(heap.removeAt(*middle), 7);
    expectInvariants(heap);
    std::vector<int> popped;
    while (auto value = heap.remove())
        popped.push_back(*value);
    EXPECT_EQ(popped, (std::vector<int>{1, 2, 4, 6, 9}));
}

TEST(PriorityQueue, ChangePrioritySiftsTheRootDownByIdentity) {
    ItemQueue queue(byPriority);
    for (int id = 0; id < 7; ++id)
        queue.push({id, id});
    // The root (id 0) gets the latest priority and sinks to a leaf.
    queue.changePriority(0, {0, 100});
    const ItemHeap& heap = queue.heap;
    expectInvariants(heap);
    expectHeapOrder(heap);
    const auto index = heap.indexOf({0, 0});
    ASSERT_TRUE(index);
    EXPECT_GE(*index, 3);  // a leaf of the seven
    EXPECT_EQ(heap.elements()[*index].priority, 100);
    EXPECT_EQ(queue.peek()->id, 1);
}

TEST(PriorityQueue, ChildrenThatOrderAlikeMoveTheLeftOneUp) {
    // Root 9 over two children of priority 1: the left child (id 1) rises.
    ItemHeap heap({{0, 0}, {1, 1}, {2, 1}}, byPriority);
    ItemQueue queue(byPriority);
    queue.heap = heap;
    queue.changePriority(0, {0, 9});
    EXPECT_EQ(queue.heap.elements()[0].id, 1);
    EXPECT_EQ(queue.heap.elements()[1].id, 0);
    EXPECT_EQ(queue.heap.elements()[2].id, 2);
    expectInvariants(queue.heap);

    // And an element that orders alike with its parent stays below it.
    ItemQueue alike(byPriority);
    alike.push({1, 5});
    alike.push({2, 5});
    EXPECT_EQ(alike.heap.elements()[0].id, 1);
}

// Slots handed out as the caches do: the freed ones first.
struct Slots {
    int take() {
        if (freed.empty())
            return next++;
        const int slot = freed.back();
        freed.pop_back();
        return slot;
    }
    void give(int slot) { freed.push_back(slot); }

    std::vector<int> freed;
    int next = 0;
};

// Random pushes, pops and later priorities.
template <class Queue>
void runRandomOperations(unsigned seed) {
    std::mt19937 random(seed);
    Queue queue(byPriority);
    std::unordered_map<int, int> live;    // id -> priority
    std::unordered_map<int, int> slotOf;  // id -> slot
    Slots slotSource;
    int nextPriority = 0;
    int nextId = 0;
    for (int step = 0; step < 5000; ++step) {
        const int action = static_cast<int>(random() % 4);
        if (action <= 1 || live.empty()) {
            const int priority = static_cast<int>(random() % 1000);
            const int slot = slotSource.take();
            queue.push({nextId, priority, slot});
            slotOf[nextId] = slot;
            live[nextId++] = priority;
        } else if (action == 2) {
            const int before = queue.peek()->priority;
            const auto popped = queue.pop();
            ASSERT_TRUE(popped);
            EXPECT_EQ(popped->priority, before);
            for (const auto& [id, priority] : live)
                EXPECT_GE(priority, popped->priority);
            EXPECT_FALSE(queue.heap.indexOf(*popped));
            slotSource.give(popped->slot);
            live.erase(popped->id);
        } else {
            // A later priority for a random live entry, found by identity.
            auto it = live.begin();
            std::advance(it, static_cast<long>(random() % live.size()));
            const auto index = queue.heap.indexOf({it->first, 0, slotOf.at(it->first)});
            ASSERT_TRUE(index);
            it->second += 1 + nextPriority++ % 50;
            queue.changePriority(*index, {it->first, it->second, slotOf.at(it->first)});
        }
        if (step % 97 == 0) {
            expectInvariants(queue.heap);
            expectHeapOrder(queue.heap);
        }
    }
    expectInvariants(queue.heap);
    expectHeapOrder(queue.heap);
    int last = -1;
    while (const auto item = queue.pop()) {
        EXPECT_GE(item->priority, last);
        EXPECT_EQ(live.at(item->id), item->priority);
        last = item->priority;
    }
    EXPECT_TRUE(queue.heap.positions().empty());
}

TEST(PriorityQueue, RandomOperationsKeepInvariantsAndPopInOrder) {
    for (unsigned seed : {17u, 4u}) {
        SCOPED_TRACE(seed);
        runRandomOperations<ItemQueue>(seed);
        runRandomOperations<SlotItemQueue>(seed);
    }
}

TEST(PriorityQueue, SlotPositionsFollowHitsAndEvictionsLikeACache) {
    // A cache of three: each access is a hit (a later priority) or a miss
    // that evicts the root when full and gives its slot to the new entry.
    SlotItemQueue queue(byPriority);
    std::unordered_map<int, int> slotOf;
    Slots slotSource;
    int priority = 0;
    const struct {
        int id;
        std::vector<int> cachedByAge;  // oldest first, after the access
    } steps[] = {
        {1, {1}},       {2, {1, 2}},    {3, {1, 2, 3}}, {1, {2, 3, 1}},
        {4, {3, 1, 4}}, {2, {1, 4, 2}}, {4, {1, 2, 4}}, {5, {2, 4, 5}},
        {1, {4, 5, 1}}, {1, {4, 5, 1}}, {3, {5, 1, 3}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        ++priority;
        if (const auto hit = slotOf.find(step.id); hit != slotOf.end()) {
            const auto index = queue.heap.indexOf({step.id, 0, hit->second});
            ASSERT_TRUE(index);
            queue.changePriority(*index, {step.id, priority, hit->second});
        } else {
            if (queue.count() >= 3) {
                const auto evicted = queue.pop();
                ASSERT_TRUE(evicted);
                slotSource.give(evicted->slot);
                slotOf.erase(evicted->id);
            }
            const int slot = slotSource.take();
            slotOf[step.id] = slot;
            queue.push({step.id, priority, slot});
        }
        expectInvariants(queue.heap);
        expectHeapOrder(queue.heap);
        SlotItemQueue copy = queue;
        std::vector<int> byAge;
        while (const auto item = copy.pop())
            byAge.push_back(item->id);
        EXPECT_EQ(byAge, step.cachedByAge);
    }
    EXPECT_EQ(slotSource.next, 3);  // evicted slots were reused, never a fourth
}

}  // namespace
}  // namespace vorla
