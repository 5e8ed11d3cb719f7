#pragma once
// The slideshow's interval, application-wide, in seconds: read once, on first
// use, from the user-defaults key "slideshowTime" (the stored double when the
// key has a value, else 3). The image container replaces a value of 0 or less
// by 3 when it is set up; the settings screen writes the key and this value.
// Main thread only.

#include <optional>

namespace vorla {

class UserDefaults;

namespace SlideshowTime {

inline constexpr double fallback = 3;

double value();
void setValue(double seconds);
// What a container's set-up makes of the value: 3 instead of 0 or less.
void replaceNonPositive();

// The rule of the first read, on a given store.
double initialValue(const UserDefaults& defaults);

}  // namespace SlideshowTime
}  // namespace vorla
