#pragma once
// The order of QDateTime's comparison as one integer, for sorting many
// records: converting each date once and comparing integers spares the
// sort the conversion that comparing two dates of a time zone makes every
// time (microseconds each for the system zone).

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace vorla {

// Invalid dates come first and equal each other, as QDateTime orders them;
// valid ones by their instant.
inline qint64 dateOrderKey(const QDateTime& date) {
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// A creation date's place in the library's order: dated before undated,
// then by the instant. `dated` false sorts after every dated key.
struct CreationOrderKey {
    bool dated = false;
    qint64 instant = 0;

    explicit CreationOrderKey(const std::optional<QDateTime>& date)
        : dated(date.has_value()), instant(date ? dateOrderKey(*date) : 0) {}
    friend bool operator<(const CreationOrderKey& a, const CreationOrderKey& b) {
        if (a.dated != b.dated)
            return a.dated;
        return a.instant < b.instant;
    }
};

// Sorts `items` stably by CreationOrderKey(dateOf(item)), each item's date
// converted once: a list of 10,000 local-time dates compared pairwise makes
// some 260,000 conversions, each asking the C library for the zone anew.
// `Container` is a random-access container of movable items (QVector,
// std::vector); `dateOf` returns a std::optional<QDateTime> for an item.
template <typename Container, typename DateOf>
void stableSortByCreationDate(Container& items, DateOf dateOf) {
    std::vector<std::pair<CreationOrderKey, std::size_t>> keyed;
    keyed.reserve(std::size_t(items.size()));
    for (std::size_t i = 0; i < std::size_t(items.size()); ++i)
        keyed.emplace_back(CreationOrderKey(dateOf(items[i])), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Container sorted;
    sorted.reserve(items.size());
    for (const auto& entry : keyed)
        sorted.push_back(std::move(items[entry.second]));
    items = std::move(sorted);
}

}  // namespace vorla
