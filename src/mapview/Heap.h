#pragma once
// A binary heap over an array that also keeps a position index from each
// element to its place in the array, so that an element is found by identity
// and re-sifted after its priority changed, each in logarithmic time.
//
// Identity and order (the ordering given at construction) are independent:
// the thumbnail caches identify entries by local identifier and order them by
// priority. Elements must be distinct by identity, since the index holds one
// position per identity. The index is a policy: HashedPositions (the
// default) finds an element's place through Hash and Equal; SlotPositions
// through a small slot number that each element carries, in a plain array,
// for heaps that re-sift on every access (a cache hit's reorder then costs no
// hashing and no search).
//
// Invariants, after every public operation:
// - for every i > 0, isOrderedBefore(elements[i], elements[parent(i)]) is
//   false, parent(i) = (i - 1) / 2; the children of i are 2i + 1 and 2i + 2;
// - positions[elements[i]] == i for every i, and positions has no other keys.
//
// A value type: copying copies both arrays. Not thread-safe; the owner locks.
// Indices at or past the count, and negative ones, are ignored where an
// operation takes an index.

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorla {

// Positions in a hash map keyed by the element's identity.
template <class T, class Hash = std::hash<T>, class Equal = std::equal_to<T>>
class HashedPositions {
  public:
    using Index = long long;

    std::optional<Index> find(const T& value) const {
        const auto it = positions_.find(value);
        if (it == positions_.end())
            return std::nullopt;
        return it->second;
    }
    void set(const T& value, Index index) { positions_[value] = index; }
    void erase(const T& value) { positions_.erase(value); }
    void reserve(std::size_t count) { positions_.reserve(count); }
    std::size_t size() const { return positions_.size(); }
    bool empty() const { return positions_.empty(); }

  private:
    std::unordered_map<T, Index, Hash, Equal> positions_;
};

// Positions in an array indexed by SlotOf()(element), a number from 0 that
// stays small (the owner reuses the slots of removed elements) and that
// identifies the element: two elements of one heap never share a slot.
template <class T, class SlotOf>
class SlotPositions {
  public:
    using Index = long long;

    std::optional<Index> find(const T& value) const {
        const std::size_t slot = slotOf(value);
        if (slot >= positions_.size() || positions_[slot] < 0)
            return std::nullopt;
        return positions_[slot];
    }
    void set(const T& value, Index index) {
        const std::size_t slot = slotOf(value);
        if (slot >= positions_.size())
            positions_.resize(slot + 1, -1);
        if (positions_[slot] < 0)
            ++count_;
        positions_[slot] = index;
    }
    void erase(const T& value) {
        const std::size_t slot = slotOf(value);
        if (slot < positions_.size() && positions_[slot] >= 0) {
            positions_[slot] = -1;
            --count_;
        }
    }
    void reserve(std::size_t count) { positions_.reserve(count); }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

  private:
    static std::size_t slotOf(const T& value) { return static_cast<std::size_t>(SlotOf()(value)); }

    std::vector<Index> positions_;  // -1: no element in that slot
    std::size_t count_ = 0;
};

template <class T, class Positions>
class PriorityQueue;

template <class T, class Positions = HashedPositions<T>>
class Heap {
  public:
    using Ordering = std::function<bool(const T&, const T&)>;
    using Index = long long;

    // The array arranged into a heap (buildHeap), every position recorded.
    Heap(std::vector<T> array, Ordering isOrderedBefore)
        : elements_(std::move(array)), isOrderedBefore_(std::move(isOrderedBefore)) {
        positions_.reserve(elements_.size());
        for (Index i = 0; i < count(); ++i)
            positions_.set(elements_[i], i);
        buildHeap();
    }
    explicit Heap(Ordering isOrderedBefore) : Heap({}, std::move(isOrderedBefore)) {}

    bool isEmpty() const { return elements_.empty(); }
    Index count() const { return static_cast<Index>(elements_.size()); }
    std::optional<T> peek() const {
        if (elements_.empty())
            return std::nullopt;
        return elements_.front();
    }

    // The heap in level order, and where each element stands in it.
    const std::vector<T>& elements() const { return elements_; }
    const Positions& positions() const { return positions_; }
    // The index of the element equal by identity to `value`, if any.
    std::optional<Index> indexOf(const T& value) const { return positions_.find(value); }

    void buildHeap() {
        for (Index i = count() / 2 - 1; i >= 0; --i)
            shiftDown(i, count());
    }

    void insert(T value) {
        elements_.push_back(std::move(value));
        positions_.set(elements_.back(), count() - 1);
        shiftUp(count() - 1);
    }
    // Inserts the values one by one, in sequence order.
    template <class Sequence>
    void insert(const Sequence& values) {
        for (const T& value : values)
            insert(value);
    }

    // Puts `value` at `index` in place of the element there and sifts it up:
    // for a value that orders at or before the one it replaces.
    void replace(Index index, T value) {
        if (!isValidIndex(index))
            return;
        positions_.erase(elements_[index]);
        elements_[index] = std::move(value);
        positions_.set(elements_[index], index);
        shiftUp(index);
    }

    // Removes and returns the root; none when empty.
    std::optional<T> remove() {
        if (elements_.empty())
            return std::nullopt;
        if (elements_.size() == 1) {
            positions_.erase(elements_.front());
            T root = std::move(elements_.front());
            elements_.pop_back();
            return root;
        }
        positions_.erase(elements_.front());
        T root = std::move(elements_.front());
        elements_.front() = std::move(elements_.back());
        elements_.pop_back();
        positions_.set(elements_.front(), 0);
        shiftDown(0, count());
        return root;
    }

    // Removes and returns the element at `index`; none when out of range.
    std::optional<T> removeAt(Index index) {
        if (!isValidIndex(index))
            return std::nullopt;
        const Index last = count() - 1;
        if (index != last) {
            swapAt(index, last);
            shiftDown(index, last);
            shiftUp(index);
        }
        positions_.erase(elements_.back());
        T removed = std::move(elements_.back());
        elements_.pop_back();
        return removed;
    }

    // Moves the element at `index` towards the root while it orders before
    // its parent. Moves a hole instead of swapping: each parent is written
    // once. An element that orders alike with its parent stays below it.
    void shiftUp(Index index) {
        if (!isValidIndex(index))
            return;
        T child = std::move(elements_[index]);
        while (index > 0) {
            const Index parent = (index - 1) / 2;
            if (!isOrderedBefore_(child, elements_[parent]))
                break;
            elements_[index] = std::move(elements_[parent]);
            positions_.set(elements_[index], index);
            index = parent;
        }
        elements_[index] = std::move(child);
        positions_.set(elements_[index], index);
    }

    // Moves the element at `index` towards the leaves, among the elements
    // before `end`, while a child orders before it; between two children
    // that order alike the left one is taken. Moves a hole as shiftUp does,
    // so each level records one position, not two.
    void shiftDown(Index index, Index end) {
        if (index < 0 || end > count() || index >= end)
            return;
        T moving = std::move(elements_[index]);
        for (;;) {
            const Index left = 2 * index + 1;
            const Index right = left + 1;
            Index first = index;
            const T* best = &moving;
            if (left < end && isOrderedBefore_(elements_[left], *best)) {
                first = left;
                best = &elements_[left];
            }
            if (right < end && isOrderedBefore_(elements_[right], *best))
                first = right;
            if (first == index)
                break;
            elements_[index] = std::move(elements_[first]);
            positions_.set(elements_[index], index);
            index = first;
        }
        elements_[index] = std::move(moving);
        positions_.set(elements_[index], index);
    }
    void shiftDown() { shiftDown(0, count()); }

  private:
    friend class PriorityQueue<T, Positions>;

    bool isValidIndex(Index index) const { return index >= 0 && index < count(); }
    void swapAt(Index a, Index b) {
        std::swap(elements_[a], elements_[b]);
        positions_.set(elements_[a], a);
        positions_.set(elements_[b], b);
    }

    std::vector<T> elements_;
    Positions positions_;
    Ordering isOrderedBefore_;
};

}  // namespace vorla
