#pragma once
// The one sort of the filter's lists (and of any list sorted with a
// comparison that may not be a consistent order): a stable merge sort,
// insertion sort for runs of up to 16 elements. It only moves elements, never
// copies or drops one, so whatever `less` answers (even a different answer
// for the same pair) every element is in the result exactly once; for a
// consistent `less` the result is ordered and equal elements keep their
// order. `less(a, b)` is true when `a` must come before `b`. Any thread.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace vorla {

template <class T, class Less>
void stableMergeSort(std::vector<T>& items, Less less) {
    constexpr std::size_t run = 16;
    const std::size_t count = items.size();
    if (count < 2)
        return;
    for (std::size_t start = 0; start < count; start += run) {
        const std::size_t end = std::min(start + run, count);
        for (std::size_t i = start + 1; i < end; ++i) {
            T moving = std::move(items[i]);
            std::size_t j = i;
            // Strictly less: an equal element stays behind its equal.
            while (j > start && less(moving, items[j - 1])) {
                items[j] = std::move(items[j - 1]);
                --j;
            }
            items[j] = std::move(moving);
        }
    }
    if (count <= run)
        return;
    std::vector<T> buffer;
    buffer.reserve(count);
    for (std::size_t width = run; width < count; width *= 2) {
        buffer.clear();
        for (std::size_t left = 0; left < count; left += 2 * width) {
            const std::size_t middle = std::min(left + width, count);
            const std::size_t right = std::min(left + 2 * width, count);
            std::size_t i = left;
            std::size_t j = middle;
            // The right element goes first only when strictly before the
            // left one, which keeps the sort stable.
            while (i < middle && j < right) {
                if (less(items[j], items[i]))
                    buffer.push_back(std::move(items[j++]));
                else
                    buffer.push_back(std::move(items[i++]));
            }
            while (i < middle)
                buffer.push_back(std::move(items[i++]));
            while (j < right)
                buffer.push_back(std::move(items[j++]));
        }
        items.swap(buffer);
    }
}

}  // namespace vorla
