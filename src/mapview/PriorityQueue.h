#pragma once
// A priority queue over one indexed Heap: the root is the element that
// nothing is ordered before. A value type; not thread-safe, the owner locks.

#include "mapview/Heap.h"

#include <optional>
#include <utility>

namespace vorla {

template <class T, class Positions = HashedPositions<T>>
class PriorityQueue {
  public:
    using HeapType = Heap<T, Positions>;
    using Index = typename HeapType::Index;

    explicit PriorityQueue(typename HeapType::Ordering isOrderedBefore)
        : heap(std::move(isOrderedBefore)) {}

    bool isEmpty() const { return heap.isEmpty(); }
    Index count() const { return heap.count(); }
    std::optional<T> peek() const { return heap.peek(); }

    void push(T value) { heap.insert(std::move(value)); }
    std::optional<T> pop() { return heap.remove(); }

    // Stores `value` at `index` and sifts it towards the leaves. The position
    // index is not touched, so `value` must be equal by identity to the
    // element it replaces and order at or after it. Nothing happens for an
    // index out of range.
    void changePriority(Index index, T value) {
        if (index < 0 || index >= heap.count())
            return;
        heap.elements_[index] = std::move(value);
        heap.shiftDown(index, heap.count());
    }
    void replace(Index index, T value) { heap.replace(index, std::move(value)); }

    HeapType heap;
};

}  // namespace vorla
