/*
 * Checks stableMergeSort in three ways: against std::stable_sort as the reference, with
 * comparisons that are no valid order, and with elements that can only be moved. The first two
 * tests draw their input from shuffledItems, whose serials record where an element stood before
 * the sort. Comparing serials shows whether equal keys kept their order, and whether each element
 * came out exactly once when no order is defined.
 */
#include "model/StableMergeSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vorla {
namespace {

struct Item {
    int key;
    int serial;  // the place before the sort
};

std::vector<Item> shuffledItems(std::size_t count, int keys, unsigned seed) {
    // The standard fixes the output of std::mt19937, so a seed gives the same numbers on every
    // platform and a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<Item> items;
    for (std::size_t i = 0; i < count; ++i)
        items.push_back({int(random() % unsigned(keys)), int(i)});
    return items;
}

TEST(StableMergeSort, OrdersAndKeepsEqualElementsInTheirOrderAtEverySize) {
    // Around the run length (16) and the merge widths.
    for (std::size_t count : {0u, 1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 1000u, 5001u}) {
        SCOPED_TRACE(count);
        // With 7 keys, any count above 7 must contain ties, and only ties can show a lost order.
        std::vector<Item> items = shuffledItems(count, 7, unsigned(count));
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Item& a, const Item& b) { return a.key < b.key; });
        stableMergeSort(items, [](const Item& a, const Item& b) { return a.key < b.key; });
        ASSERT_EQ(items.size(), expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].key, expected[i].key);
            EXPECT_EQ(items[i].serial, expected[i].serial);
        }
    }
}

TEST(StableMergeSort, ARandomOrInconsistentComparisonKeepsEveryElementOnce) {
    std::mt19937 coin(42);
    struct Comparison {
        const char* name;
        std::function<bool(const Item&, const Item&)> less;
    };
    const std::vector<Comparison> comparisons = {
        {"coin", [&](const Item&, const Item&) { return coin() % 2 == 0; }},
        {"always", [](const Item&, const Item&) { return true; }},
        {"never", [](const Item&, const Item&) { return false; }},
        // Ranked against ranked by key, otherwise by serial: no order.
        {"mixed",
         [](const Item& a, const Item& b) {
             // This can run in a circle. Take (key 1, serial 4), (key 2, serial 0) and (key 5,
             // serial 2): the first is less than the second by key, the second less than the third
             // by 0 < 2, and the third less than the first by 2 < 4.
             if (a.key < 3 && b.key < 3)
                 return a.key < b.key;
             return a.serial % 5 < b.serial % 5;
         }},
    };
    for (const Comparison& comparison : comparisons) {
        for (std::size_t count : {3u, 17u, 64u, 999u}) {
            SCOPED_TRACE(std::string(comparison.name) + " " + std::to_string(count));
            std::vector<Item> items = shuffledItems(count, 6, 7);
            stableMergeSort(items, comparison.less);
            std::vector<int> serials;
            for (const Item& item : items)
                serials.push_back(item.serial);
            // Sorted, the serials must read 0 to count - 1: a lost element leaves a gap, a doubled
            // one repeats a number.
            std::sort(serials.begin(), serials.end());
            ASSERT_EQ(serials.size(), count);
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(serials[i], int(i));
        }
    }
}

TEST(StableMergeSort, MovesElementsThatCannotBeCopied) {
    std::vector<std::unique_ptr<int>> items;
    for (int value : {5, 3, 9, 1, 3})
        items.push_back(std::make_unique<int>(value));
    stableMergeSort(items, [](const auto& a, const auto& b) { return *a < *b; });
    std::vector<int> values;
    for (const auto& item : items)
        values.push_back(*item);
    EXPECT_EQ(values, (std::vector<int>{1, 3, 3, 5, 9}));
}

}  // namespace
}  // namespace vorla
