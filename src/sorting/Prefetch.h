#pragma once
// Asking for memory before it is read: the sorting engine's rows and the
// searches' held vectors.

namespace vorla {

// Asks for the cache lines of a row of len floats. The rows a sorter or a ranking
// reads next lie anywhere in memory; asking for all of them first lets their misses
// overlap.
inline void prefetchRow(const float* row, int len) {
    constexpr int kFloatsPerLine = 16;
    for (int f = 0; f < len; f += kFloatsPerLine)
        __builtin_prefetch(row + f);
    // A row rarely starts on a line, so its end can lie one line further.
    if (len > 0)
        __builtin_prefetch(row + len - 1);
}

}  // namespace vorla
