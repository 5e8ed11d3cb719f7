#pragma once
// The slideshow's interval, application-wide, in seconds: the settings row
// "slideshowTime" (the stored double when the key has a value, else 3), read
// once. The image container replaces a value of 0 or less by 3 when it is set
// up; the settings screen stores the key and the value together. Main thread
// only.

namespace vorla::SlideshowTime {

inline constexpr double fallback = 3;

double value();
// What a container's set-up makes of the value: 3 instead of 0 or less.
void replaceNonPositive();

}  // namespace vorla::SlideshowTime
