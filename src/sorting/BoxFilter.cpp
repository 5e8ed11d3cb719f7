#include "sorting/BoxFilter.h"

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
// where position p's values start at src + stride * p. The sums are kept in
// double so that adding and removing values along a long side loses nothing.
void meanPass(const float* src, float* dst, size_t stride, size_t width, int count, int radius,
              const std::vector<int32_t>& index, std::vector<double>& sums) {
    const double scale = 1.0 / (2.0 * radius + 1.0);
    sums.assign(width, 0.0);
    double* acc = sums.data();
    for (int k = 1; k <= 2 * radius + 1; ++k) {
        const float* in = src + stride * index[k];
        for (size_t f = 0; f < width; ++f)
            acc[f] += in[f];
    }
    for (int p = 0; p < count; ++p) {
        float* out = dst + stride * p;
        for (size_t f = 0; f < width; ++f)
            out[f] = static_cast<float>(acc[f] * scale);
        if (p + 1 == count)
            break;
        const float* add = src + stride * index[p + 2 * radius + 2];
        const float* remove = src + stride * index[p + 1];
        for (size_t f = 0; f < width; ++f)
            acc[f] += static_cast<double>(add[f]) - remove[f];
    }
}

}  // namespace

void filterMap(float* map, int rows, int cols, int len, int radius, int wrap,
               FilterScratch& scratch) {
    if (rows <= 0 || cols <= 0 || len <= 0)
        return;
    radius = std::max(radius, 0);
    const size_t cellCount = static_cast<size_t>(rows) * cols;
    const size_t rowWidth = static_cast<size_t>(cols) * len;
    scratch.rowPass.resize(cellCount * len);
    buildIndex(scratch.colIndex, cols, radius, wrap);
    buildIndex(scratch.rowIndex, rows, radius, wrap);

    // The window mean is separable: the mean along each row, then the mean of those
    // along each column. The column pass walks whole rows so it reads memory in order.
    for (int y = 0; y < rows; ++y) {
        meanPass(map + rowWidth * y, scratch.rowPass.data() + rowWidth * y, len, len, cols, radius,
                 scratch.colIndex, scratch.sums);
    }
    meanPass(scratch.rowPass.data(), map, rowWidth, rowWidth, rows, radius, scratch.rowIndex,
             scratch.sums);
}

void filterMapWeighted(float* map, const int32_t* weights, int rows, int cols, int len, int radius,
                       int wrap, FilterScratch& scratch) {
    if (rows <= 0 || cols <= 0 || len <= 0)
        return;
    const size_t cellCount = static_cast<size_t>(rows) * cols;
    scratch.weightMeans.resize(cellCount);
    for (size_t c = 0; c < cellCount; ++c)
        scratch.weightMeans[c] = static_cast<float>(weights[c]);
    // The ratio of the two window means equals the ratio of the two window sums.
    filterMap(map, rows, cols, len, radius, wrap, scratch);
    filterMap(scratch.weightMeans.data(), rows, cols, 1, radius, wrap, scratch);
    for (size_t c = 0; c < cellCount; ++c) {
        const float inverse = 1.0f / scratch.weightMeans[c];
        float* cell = map + c * len;
        for (int f = 0; f < len; ++f)
            cell[f] *= inverse;
    }
}

}  // namespace vorla
