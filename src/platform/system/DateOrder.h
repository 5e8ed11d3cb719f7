#pragma once
// The order of QDateTime's comparison as one integer, for sorting many
// records: converting each date once and comparing integers spares the
// sort the conversion that comparing two dates of a time zone makes every
// time (microseconds each for the system zone).

#include <QDateTime>

#include <limits>
#include <optional>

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

}  // namespace vorla
