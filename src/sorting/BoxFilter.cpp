#include "sorting/BoxFilter.h"

#include "sorting/SortPool.h"

#include <algorithm>

namespace vorla {

namespace {

// The source index of position v on a side of n cells.
int32_t sourceIndex(long v, int n, int wrap) {
    if (wrap) {
        long m = v % n;
        return static_cast<int32_t>(m < 0 ? m + n : m);
    }
    if (v < 0)
        v = -v;
    if (v >= n)
        v = 2L * n - 1 - v;
    return static_cast<int32_t>(std::clamp<long>(v, 0, n - 1));
}

// index[k] is the source of position k - radius - 1, for k = 0 .. n + 2 radius + 1,
// so the window of position p spans index[p + 1] .. index[p + 2 radius + 1].
void buildIndex(std::vector<int32_t>& index, int n, int radius, int wrap) {
    index.resize(static_cast<size_t>(n) + 2 * static_cast<size_t>(radius) + 2);
    for (size_t k = 0; k < index.size(); ++k)
        index[k] = sourceIndex(static_cast<long>(k) - radius - 1, n, wrap);
}

// One pass of running window sums along `count` positions of `width` values each,
// where position p's values start at src + srcStride * p and its means go to
// dst + dstStride * p. The sums are kept in double so that adding and removing
// values along a long side loses nothing. Where the CPU has AVX2 the loops run four
// doubles to an instruction; each sum is the same sequence of additions either way
// (no fused operations), so the means are the same to the bit. Not under
// ThreadSanitizer: the clones' resolver runs while the program is relocated,
// before the sanitizer's runtime is up, and its instrumented entry crashes.
#if defined(__x86_64__) && !defined(VORLA_THREAD_SANITIZER)
[[gnu::target_clones("avx2", "default")]]
#endif
void meanPass(const float* src, size_t srcStride, float* dst, size_t dstStride, size_t width,
              int count, int radius, const std::vector<int32_t>& index, std::vector<double>& sums) {
    const double scale = 1.0 / (2.0 * radius + 1.0);
    sums.assign(width, 0.0);
    double* acc = sums.data();
    for (int k = 1; k <= 2 * radius + 1; ++k) {
        const float* in = src + srcStride * index[k];
        for (size_t f = 0; f < width; ++f)
            acc[f] += in[f];
    }
    for (int p = 0; p < count; ++p) {
        float* out = dst + dstStride * p;
        for (size_t f = 0; f < width; ++f)
            out[f] = static_cast<float>(acc[f] * scale);
        if (p + 1 == count)
            break;
        const float* add = src + srcStride * index[p + 2 * radius + 2];
        const float* remove = src + srcStride * index[p + 1];
        for (size_t f = 0; f < width; ++f)
            acc[f] += static_cast<double>(add[f]) - remove[f];
    }
}

// The floats of a row that one column pass takes at a time: its strip of all rows
// stays in the cache while the pass runs down it.
constexpr size_t kStripWidth = 256;

}  // namespace

void filterMap(float* map, int rows, int cols, int len, int radius, int wrap,
               FilterScratch& scratch, SortPool* pool) {
    filterMap(nullptr, map, rows, cols, len, radius, wrap, scratch, pool);
}

void filterMap(const RowSource& source, float* map, int rows, int cols, int len, int radius,
               int wrap, FilterScratch& scratch, SortPool* pool) {
    if (rows <= 0 || cols <= 0 || len <= 0)
        return;
    radius = std::max(radius, 0);
    const size_t rowWidth = static_cast<size_t>(cols) * len;
    buildIndex(scratch.colIndex, cols, radius, wrap);
    buildIndex(scratch.rowIndex, rows, radius, wrap);
    scratch.workers.resize(pool ? pool->threads() : 1);

    // The window mean is separable: the mean along each row, then the mean of those
    // along each column. Each row is filtered in place from a copy of itself (or
    // straight from its source); each strip of columns likewise from a copy of the
    // strip, which the column pass then reads in order.
    forEachIndex(pool, rows, 4, [&](int64_t y, int worker) {
        std::vector<float>& line = scratch.workers[worker].line;
        line.resize(std::max(line.size(), rowWidth));
        float* row = map + rowWidth * y;
        if (source)
            source(static_cast<int>(y), line.data());
        else
            std::copy_n(row, rowWidth, line.data());
        meanPass(line.data(), len, row, len, len, cols, radius, scratch.colIndex,
                 scratch.workers[worker].sums);
    });
    const int64_t strips = static_cast<int64_t>((rowWidth + kStripWidth - 1) / kStripWidth);
    forEachIndex(pool, strips, 1, [&](int64_t strip, int worker) {
        const size_t begin = static_cast<size_t>(strip) * kStripWidth;
        const size_t width = std::min(kStripWidth, rowWidth - begin);
        std::vector<float>& line = scratch.workers[worker].line;
        line.resize(std::max(line.size(), static_cast<size_t>(rows) * width));
        for (int y = 0; y < rows; ++y)
            std::copy_n(map + rowWidth * y + begin, width, line.data() + width * y);
        meanPass(line.data(), width, map + begin, rowWidth, width, rows, radius, scratch.rowIndex,
                 scratch.workers[worker].sums);
    });
}

void filterMapWeighted(float* map, const int32_t* weights, int rows, int cols, int len, int radius,
                       int wrap, FilterScratch& scratch, SortPool* pool) {
    filterMapWeighted(nullptr, map, weights, rows, cols, len, radius, wrap, scratch, pool);
}

void filterMapWeighted(const RowSource& source, float* map, const int32_t* weights, int rows,
                       int cols, int len, int radius, int wrap, FilterScratch& scratch,
                       SortPool* pool) {
    if (rows <= 0 || cols <= 0 || len <= 0)
        return;
    const size_t cellCount = static_cast<size_t>(rows) * cols;
    scratch.weightMeans.resize(cellCount);
    for (size_t c = 0; c < cellCount; ++c)
        scratch.weightMeans[c] = static_cast<float>(weights[c]);
    // The ratio of the two window means equals the ratio of the two window sums.
    filterMap(source, map, rows, cols, len, radius, wrap, scratch, pool);
    filterMap(scratch.weightMeans.data(), rows, cols, 1, radius, wrap, scratch, pool);
    forEachIndex(pool, rows, 8, [&](int64_t y, int) {
        for (size_t c = static_cast<size_t>(y) * cols; c < static_cast<size_t>(y + 1) * cols; ++c) {
            const float inverse = 1.0f / scratch.weightMeans[c];
            float* cell = map + c * len;
            for (int f = 0; f < len; ++f)
                cell[f] *= inverse;
        }
    });
}

}  // namespace vorla
