#include "sorting/LinearAssignment.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vorla {

namespace {

constexpr int kStackSize = 32;

using Value = int64_t;

// A price and its column packed as price * kKeyScale + column, so one comparison
// orders by price first and by column on a tie.
constexpr int kKeyBits = 6;
constexpr Value kKeyScale = Value{1} << kKeyBits;
// Prices whose magnitude stays below this leave every packed key, a 32-bit cost
// minus a price times kKeyScale, far inside 64 bits.
constexpr Value kKeyPriceLimit = Value{1} << 52;

bool keysFit(Value maxPrice, int n) {
    return n <= kKeyScale / 2 && maxPrice < kKeyPriceLimit;
}

// Tracks the largest price magnitude seen, saturating rather than overflowing on
// the most negative value.
void notePrice(Value& maxPrice, Value price) {
    const Value magnitude = price < 0 ? (price < -kKeyPriceLimit ? kKeyPriceLimit : -price) : price;
    maxPrice = std::max(maxPrice, magnitude);
}

// Matrices of at most this size take the vector kernels below, where the CPU has them.
constexpr int kVectorSize = 32;
// A packed key of 32 bits holds a price difference of smaller magnitude than this.
constexpr Value kKey32Limit = Value{1} << (31 - kKeyBits);

struct TwoSmallest {
    int32_t first;
    int32_t second;
};

#if defined(__x86_64__)

// The eight-column block q of a row of n <= 32 columns; columns past n read as 0
// and are never loaded.
[[gnu::target("avx2")]] inline __m256i loadBlock(const int32_t* row, int q, int n) {
    const __m256i column =
        _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(8 * q));
    if (8 * q + 8 <= n)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 8 * q));
    const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), column);
    return _mm256_maskload_epi32(row + 8 * q, inside);
}

// Column minima (the lowest row on a tie) with their rows, and the largest magnitude
// of any cost, for n <= 32, eight columns per instruction.
[[gnu::target("avx2")]] inline void columnMinimaAvx2(const int32_t* cost, int n, int32_t* columnMin,
                                                     int32_t* columnArg, Value& maxMagnitude) {
    const int blocks = (n + 7) / 8;
    __m256i min[4], arg[4], max[4];
    for (int q = 0; q < blocks; ++q) {
        min[q] = loadBlock(cost, q, n);
        max[q] = min[q];
        arg[q] = _mm256_setzero_si256();
    }
    for (int i = 1; i < n; ++i) {
        const int32_t* row = cost + static_cast<long>(i) * n;
        const __m256i rowIndex = _mm256_set1_epi32(i);
        for (int q = 0; q < blocks; ++q) {
            const __m256i value = loadBlock(row, q, n);
            const __m256i lower = _mm256_cmpgt_epi32(min[q], value);
            min[q] = _mm256_min_epi32(min[q], value);
            arg[q] = _mm256_blendv_epi8(arg[q], rowIndex, lower);
            max[q] = _mm256_max_epi32(max[q], value);
        }
    }
    alignas(32) int32_t mins[kVectorSize], args[kVectorSize], maxs[kVectorSize];
    for (int q = 0; q < blocks; ++q) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(mins + 8 * q), min[q]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(args + 8 * q), arg[q]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(maxs + 8 * q), max[q]);
    }
    maxMagnitude = 0;
    for (int j = 0; j < n; ++j) {
        columnMin[j] = mins[j];
        columnArg[j] = args[j];
        maxMagnitude = std::max({maxMagnitude, Value{maxs[j]}, -Value{mins[j]}});
    }
}

[[gnu::target("avx2")]] inline void mergeTwo(__m256i& first, __m256i& second, __m256i otherFirst,
                                             __m256i otherSecond) {
    second = _mm256_min_epi32(_mm256_max_epi32(first, otherFirst),
                              _mm256_min_epi32(second, otherSecond));
    first = _mm256_min_epi32(first, otherFirst);
}

// The two smallest keys (row[j] - v[j]) * kKeyScale + j of a row of n <= 32
// columns, as 32-bit packed keys; v holds 32 entries. Each lane keeps the two
// smallest of its columns, and the lanes are merged pairwise.
[[gnu::target("avx2")]] inline TwoSmallest twoSmallestAvx2(const int32_t* row, const int32_t* v,
                                                           int n) {
    const __m256i empty = _mm256_set1_epi32(INT32_MAX);
    __m256i keys[4];
    for (int q = 0; q < 4; ++q) {
        const __m256i column =
            _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(8 * q));
        if (8 * q >= n) {
            keys[q] = empty;
            continue;
        }
        const __m256i price = _mm256_load_si256(reinterpret_cast<const __m256i*>(v + 8 * q));
        const __m256i key = _mm256_or_si256(
            _mm256_slli_epi32(_mm256_sub_epi32(loadBlock(row, q, n), price), kKeyBits), column);
        const __m256i outside = _mm256_cmpgt_epi32(column, _mm256_set1_epi32(n - 1));
        keys[q] = _mm256_blendv_epi8(key, empty, outside);
    }
    __m256i first = _mm256_min_epi32(keys[0], keys[1]);
    __m256i second = _mm256_max_epi32(keys[0], keys[1]);
    mergeTwo(first, second, _mm256_min_epi32(keys[2], keys[3]), _mm256_max_epi32(keys[2], keys[3]));
    mergeTwo(first, second, _mm256_permute2x128_si256(first, first, 1),
             _mm256_permute2x128_si256(second, second, 1));
    mergeTwo(first, second, _mm256_shuffle_epi32(first, 0x4e), _mm256_shuffle_epi32(second, 0x4e));
    mergeTwo(first, second, _mm256_shuffle_epi32(first, 0xb1), _mm256_shuffle_epi32(second, 0xb1));
    return {_mm256_cvtsi256_si32(first), _mm256_cvtsi256_si32(second)};
}

// Writes reduced[j] = row[j] - v[j] for n <= 32 columns and returns the set of
// columns j with reduced[j] - u1 < d[j], four columns per instruction.
[[gnu::target("avx2")]] inline uint32_t shorterPathsAvx2(const int32_t* row, const Value* v,
                                                         const Value* d, Value u1, int n,
                                                         Value* reduced) {
    const __m256i offset = _mm256_set1_epi64x(u1);
    uint32_t shorter = 0;
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m256i costs =
            _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j)));
        const __m256i value =
            _mm256_sub_epi64(costs, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + j)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(reduced + j), value);
        const __m256i path = _mm256_sub_epi64(value, offset);
        const __m256i lower =
            _mm256_cmpgt_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + j)), path);
        shorter |= static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(lower))) << j;
    }
    for (; j < n; ++j) {
        reduced[j] = row[j] - v[j];
        shorter |= static_cast<uint32_t>(reduced[j] - u1 < d[j]) << j;
    }
    return shorter;
}

bool cpuHasAvx2() {
    return __builtin_cpu_supports("avx2");
}

#else

void columnMinimaAvx2(const int32_t*, int, int32_t*, int32_t*, Value&) {}
TwoSmallest twoSmallestAvx2(const int32_t*, const int32_t*, int) {
    return {};
}
uint32_t shorterPathsAvx2(const int32_t*, const Value*, const Value*, Value, int, Value*) {
    return 0;
}
bool cpuHasAvx2() {
    return false;
}

#endif

const bool kHasAvx2 = cpuHasAvx2();

template <bool vectors>
[[gnu::always_inline]] inline void solve(const int32_t* cost, int32_t* y, int n, int32_t* x,
                                         int32_t* freeRows, int32_t* collist, int32_t* matches,
                                         int32_t* pred, int32_t* columnMin, int32_t* columnArg,
                                         Value* v, Value* d, Value* reduced) {
    auto c = [cost, n](int i, int j) -> Value { return cost[static_cast<long>(i) * n + j]; };

    for (int i = 0; i < n; ++i)
        matches[i] = 0;
    Value maxPrice = 0;

    // Column reduction, last column first; the lowest row wins a tie. The minima
    // are found row by row, which reads the matrix in order and lets the columns'
    // searches run side by side without branches; only the assignments depend on
    // the column order.
    // The largest cost magnitude is known only on the vector path, which alone packs
    // keys into 32 bits.
    Value maxCost = kKey32Limit;
    if constexpr (vectors) {
        columnMinimaAvx2(cost, n, columnMin, columnArg, maxCost);
    } else {
        for (int j = 0; j < n; ++j) {
            columnMin[j] = cost[j];
            columnArg[j] = 0;
        }
        for (int i = 1; i < n; ++i) {
            const int32_t* row = cost + static_cast<long>(i) * n;
            for (int j = 0; j < n; ++j) {
                const bool lower = row[j] < columnMin[j];
                columnMin[j] = lower ? row[j] : columnMin[j];
                columnArg[j] = lower ? i : columnArg[j];
            }
        }
    }
    for (int j = n - 1; j >= 0; --j) {
        const Value min = columnMin[j];
        const int imin = columnArg[j];
        v[j] = min;
        notePrice(maxPrice, min);
        if (++matches[imin] == 1) {
            x[imin] = j;
            y[j] = imin;
        } else {
            y[j] = -1;
        }
    }

    // Reduction transfer from the rows assigned once.
    int numFree = 0;
    for (int i = 0; i < n; ++i) {
        if (matches[i] == 0) {
            freeRows[numFree++] = i;
        } else if (matches[i] == 1) {
            const int j1 = x[i];
            Value min = kAssignmentInfinity;
            for (int j = 0; j < n; ++j) {
                if (j != j1 && c(i, j) - v[j] < min)
                    min = c(i, j) - v[j];
            }
            v[j1] -= min;
            notePrice(maxPrice, v[j1]);
        }
    }

    // Two passes of augmenting row reduction. The vector path keeps the prices in 32
    // bits beside the 64-bit ones while they fit.
    alignas(32) int32_t prices32[kVectorSize] = {};
    if constexpr (vectors) {
        for (int j = 0; j < n; ++j)
            prices32[j] = static_cast<int32_t>(v[j]);
    }
    for (int loop = 0; loop < 2; ++loop) {
        int k = 0;
        const int previousFree = numFree;
        numFree = 0;
        while (k < previousFree) {
            const int i = freeRows[k++];
            Value umin;
            Value usubmin;
            int j1;
            int j2;
            const Value first0 = c(i, 0) - v[0];
            if (vectors && maxCost + maxPrice < kKey32Limit) {
                // As below with 32-bit keys, eight columns at a time.
                const TwoSmallest two =
                    twoSmallestAvx2(cost + static_cast<long>(i) * n, prices32, n);
                umin = two.first >> kKeyBits;
                j1 = two.first & static_cast<int32_t>(kKeyScale - 1);
                usubmin = two.second >> kKeyBits;
                j2 = two.second & static_cast<int32_t>(kKeyScale - 1);
            } else if (keysFit(maxPrice, n) && first0 < kAssignmentInfinity) {
                // The two smallest (value, column) pairs in lexicographic order are what
                // the branchy first-and-second-minimum scan yields, ties to the lower
                // column. Packed into one key each they follow from min and max alone,
                // which compile to conditional moves instead of unpredictable branches,
                // and four interleaved searches merged at the end shorten the chain of
                // dependent steps. The sentinel stands for the search's starting
                // infinity, which beats any column of equal value; the first column
                // must lie below it for the two to agree.
                const int32_t* row = cost + static_cast<long>(i) * n;
                const Value sentinel = kAssignmentInfinity * kKeyScale - 1;
                constexpr Value kEmpty = INT64_MAX;
                Value keys[kKeyScale / 2 + 3];
                for (int j = 0; j < n; ++j)
                    keys[j] = (row[j] - v[j]) * kKeyScale + j;
                for (int j = n; j < n + 3; ++j)
                    keys[j] = kEmpty;
                Value firsts[4] = {keys[0], kEmpty, kEmpty, kEmpty};
                Value seconds[4] = {sentinel, kEmpty, kEmpty, kEmpty};
                int j = 1;
                for (; j < n; j += 4) {
                    for (int lane = 0; lane < 4; ++lane) {
                        const Value key = keys[j + lane];
                        seconds[lane] = std::min(seconds[lane], std::max(firsts[lane], key));
                        firsts[lane] = std::min(firsts[lane], key);
                    }
                }
                auto merge = [](Value& f, Value& s, Value otherF, Value otherS) {
                    s = std::min(std::max(f, otherF), std::min(s, otherS));
                    f = std::min(f, otherF);
                };
                merge(firsts[0], seconds[0], firsts[1], seconds[1]);
                merge(firsts[2], seconds[2], firsts[3], seconds[3]);
                merge(firsts[0], seconds[0], firsts[2], seconds[2]);
                const Value first = firsts[0];
                const Value second = seconds[0];
                umin = first >> kKeyBits;
                j1 = static_cast<int>(first & (kKeyScale - 1));
                if (second == sentinel) {
                    usubmin = kAssignmentInfinity;
                    j2 = 0;
                } else {
                    usubmin = second >> kKeyBits;
                    j2 = static_cast<int>(second & (kKeyScale - 1));
                }
            } else {
                umin = first0;
                j1 = 0;
                j2 = 0;
                usubmin = kAssignmentInfinity;
                for (int j = 1; j < n; ++j) {
                    const Value h = c(i, j) - v[j];
                    if (h < usubmin) {
                        if (h >= umin) {
                            usubmin = h;
                            j2 = j;
                        } else {
                            usubmin = umin;
                            umin = h;
                            j2 = j1;
                            j1 = j;
                        }
                    }
                }
            }
            int i0 = y[j1];
            if (umin < usubmin) {
                v[j1] -= usubmin - umin;
                notePrice(maxPrice, v[j1]);
                if constexpr (vectors)
                    prices32[j1] = static_cast<int32_t>(v[j1]);
            } else if (i0 >= 0) {
                j1 = j2;
                i0 = y[j2];
            }
            x[i] = j1;
            y[j1] = i;
            if (i0 >= 0) {
                if (umin < usubmin)
                    freeRows[--k] = i0;
                else
                    freeRows[numFree++] = i0;
            }
        }
    }

    // Augmentation of the remaining free rows by shortest augmenting paths.
    for (int f = 0; f < numFree; ++f) {
        const int freeRow = freeRows[f];
        for (int j = 0; j < n; ++j) {
            d[j] = c(freeRow, j) - v[j];
            pred[j] = freeRow;
            collist[j] = j;
        }
        int low = 0;
        int up = 0;
        int last = 0;
        int endOfPath = -1;
        Value min = 0;
        bool unassignedFound = false;
        do {
            if (up == low) {
                last = low - 1;
                min = d[collist[up++]];
                for (int k = up; k < n; ++k) {
                    const int j = collist[k];
                    const Value h = d[j];
                    if (h <= min) {
                        if (h < min) {
                            up = low;
                            min = h;
                        }
                        collist[k] = collist[up];
                        collist[up++] = j;
                    }
                }
                for (int k = low; k < up; ++k) {
                    if (y[collist[k]] < 0) {
                        endOfPath = collist[k];
                        unassignedFound = true;
                        break;
                    }
                }
            }
            if (!unassignedFound) {
                const int j1 = collist[low++];
                const int i = y[j1];
                const int32_t* row = cost + static_cast<long>(i) * n;
                if constexpr (vectors) {
                    // The columns whose path the row shortens, found all at once; the
                    // scan then visits only those, in the order of collist. Each
                    // position from up on is visited once and the swaps below touch
                    // only positions already visited, so the order is the same.
                    const Value u1 = (row[j1] - v[j1]) - min;
                    const uint32_t shorter = shorterPathsAvx2(row, v, d, u1, n, reduced);
                    uint32_t positions = 0;
                    for (int k = up; k < n; ++k)
                        positions |= ((shorter >> collist[k]) & 1u) << k;
                    while (positions != 0) {
                        const int k = __builtin_ctz(positions);
                        positions &= positions - 1;
                        const int j = collist[k];
                        const Value v2 = reduced[j] - u1;
                        pred[j] = i;
                        if (v2 == min) {
                            if (y[j] < 0) {
                                endOfPath = j;
                                unassignedFound = true;
                                break;
                            }
                            collist[k] = collist[up];
                            collist[up++] = j;
                        }
                        d[j] = v2;
                    }
                    continue;
                }
                // The reduced costs of the row, all at once, so that the scan below
                // reads one array.
                for (int j = 0; j < n; ++j)
                    reduced[j] = row[j] - v[j];
                const Value u1 = reduced[j1] - min;
                for (int k = up; k < n; ++k) {
                    const int j = collist[k];
                    const Value v2 = reduced[j] - u1;
                    if (v2 < d[j]) {
                        pred[j] = i;
                        if (v2 == min) {
                            if (y[j] < 0) {
                                endOfPath = j;
                                unassignedFound = true;
                                break;
                            }
                            collist[k] = collist[up];
                            collist[up++] = j;
                        }
                        d[j] = v2;
                    }
                }
            }
        } while (!unassignedFound);

        // Update the prices of the columns scanned before the last minimum.
        for (int k = 0; k <= last; ++k) {
            const int j1 = collist[k];
            v[j1] += d[j1] - min;
        }

        // Flip the assignments along the alternating path.
        int i;
        do {
            i = pred[endOfPath];
            y[endOfPath] = i;
            const int j1 = endOfPath;
            endOfPath = x[i];
            x[i] = j1;
        } while (i != freeRow);
    }
}

using SolveSteps = void (*)(const int32_t*, int32_t*, int, int32_t*, int32_t*, int32_t*, int32_t*,
                            int32_t*, int32_t*, int32_t*, Value*, Value*, Value*);

// The steps compiled twice: for the CPU with AVX2, so that the vector kernels are
// inlined, and for any CPU.
#if defined(__x86_64__)
[[gnu::target("avx2")]]
#endif
void solveWithVectors(const int32_t* cost, int32_t* y, int n, int32_t* x, int32_t* freeRows,
                      int32_t* collist, int32_t* matches, int32_t* pred, int32_t* columnMin,
                      int32_t* columnArg, Value* v, Value* d, Value* reduced) {
    solve<true>(cost, y, n, x, freeRows, collist, matches, pred, columnMin, columnArg, v, d,
                reduced);
}

void solvePortably(const int32_t* cost, int32_t* y, int n, int32_t* x, int32_t* freeRows,
                   int32_t* collist, int32_t* matches, int32_t* pred, int32_t* columnMin,
                   int32_t* columnArg, Value* v, Value* d, Value* reduced) {
    solve<false>(cost, y, n, x, freeRows, collist, matches, pred, columnMin, columnArg, v, d,
                 reduced);
}

}  // namespace

void solveLinearAssignment(const int32_t* cost, int32_t* columnRow, int n) {
    solveLinearAssignment(cost, columnRow, n, kHasAvx2);
}

void solveLinearAssignment(const int32_t* cost, int32_t* columnRow, int n, bool vectors) {
    if (n <= 0)
        return;
    // A single cell has one answer; the general steps would subtract infinity from
    // its price.
    if (n == 1) {
        columnRow[0] = 0;
        return;
    }
    vectors = vectors && kHasAvx2 && n <= kVectorSize;
    if (n <= kStackSize) {
        int32_t indices[7 * kStackSize];
        Value values[3 * kStackSize];
        int32_t* p = indices;
        const SolveSteps steps = vectors ? solveWithVectors : solvePortably;
        steps(cost, columnRow, n, p, p + n, p + 2 * n, p + 3 * n, p + 4 * n, p + 5 * n, p + 6 * n,
              values, values + n, values + 2 * n);
        return;
    }
    std::vector<int32_t> indices(static_cast<std::size_t>(7) * n);
    std::vector<Value> values(static_cast<std::size_t>(3) * n);
    int32_t* p = indices.data();
    const SolveSteps steps = vectors ? solveWithVectors : solvePortably;
    steps(cost, columnRow, n, p, p + n, p + 2 * n, p + 3 * n, p + 4 * n, p + 5 * n, p + 6 * n,
          values.data(), values.data() + n, values.data() + 2 * n);
}

}  // namespace vorla
