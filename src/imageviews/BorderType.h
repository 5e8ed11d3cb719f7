#pragma once
// The place of an image view relative to the container's centre view, and the
// sequence of an enumeration built from its integer raw values.

#include <optional>
#include <vector>

namespace vorla {

enum class BorderType : int {
    none = 0,    // the centre view itself
    left = 1,    // previous photo
    right = 2,   // next photo
    top = 3,     // above the centre view
    bottom = 4,  // below the centre view
};

// Enumerations that can be built from a signed raw value (a construction
// that may yield nothing). Specialise `fromRawValue` for each.
template <class E>
struct EnumSequence {
    static std::optional<E> fromRawValue(long long raw);

    // The cases built from 0, 1, 2, ... until the first value that yields
    // nothing.
    static std::vector<E> allCases() {
        std::vector<E> cases;
        for (long long raw = 0;; ++raw) {
            const std::optional<E> next = fromRawValue(raw);
            if (!next)
                return cases;
            cases.push_back(*next);
        }
    }

    // One step over `counter` (which starts at 0): the case of its value, or
    // nothing once no case has that value; the counter then moves on.
    static std::optional<E> nextCase(long long& counter) { return fromRawValue(counter++); }
};

template <>
inline std::optional<BorderType> EnumSequence<BorderType>::fromRawValue(long long raw) {
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<BorderType>(raw);
}

inline int rawValue(BorderType type) {
    return static_cast<int>(type);
}

}  // namespace vorla
