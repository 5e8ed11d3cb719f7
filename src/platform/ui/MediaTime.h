#pragma once
// The media time: a monotonic clock in seconds (since an arbitrary start),
// which touch timestamps and the views' own timing use. Tests may put a clock
// of their own in its place.
//
// Safe from any thread; replace the clock only while nothing else reads it.

#include <functional>

namespace vorla {

double mediaTime();

// A replacement clock; an empty function restores the real one.
void setMediaTimeSourceForTesting(std::function<double()> source);

}  // namespace vorla
