#include "sorting/LinearAssignment.h"

#include <algorithm>
#include <cstddef>
#include <vector>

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

void solve(const int32_t* cost, int32_t* y, int n, int32_t* x, int32_t* freeRows, int32_t* collist,
           int32_t* matches, int32_t* pred, int32_t* columnMin, int32_t* columnArg, Value* v,
           Value* d) {
    auto c = [cost, n](int i, int j) -> Value { return cost[static_cast<long>(i) * n + j]; };

    for (int i = 0; i < n; ++i)
        matches[i] = 0;
    Value maxPrice = 0;

    // Column reduction, last column first; the lowest row wins a tie. The minima
    // are found row by row, which reads the matrix in order and lets the columns'
    // searches run side by side without branches; only the assignments depend on
    // the column order.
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

    // Two passes of augmenting row reduction.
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
            if (keysFit(maxPrice, n) && first0 < kAssignmentInfinity) {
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
                const Value u1 = c(i, j1) - v[j1] - min;
                for (int k = up; k < n; ++k) {
                    const int j = collist[k];
                    const Value v2 = c(i, j) - v[j] - u1;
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

}  // namespace

void solveLinearAssignment(const int32_t* cost, int32_t* columnRow, int n) {
    if (n <= 0)
        return;
    // A single cell has one answer; the general steps would subtract infinity from
    // its price.
    if (n == 1) {
        columnRow[0] = 0;
        return;
    }
    if (n <= kStackSize) {
        int32_t indices[7 * kStackSize];
        Value values[2 * kStackSize];
        int32_t* p = indices;
        solve(cost, columnRow, n, p, p + n, p + 2 * n, p + 3 * n, p + 4 * n, p + 5 * n, p + 6 * n,
              values, values + n);
        return;
    }
    std::vector<int32_t> indices(static_cast<std::size_t>(7) * n);
    std::vector<Value> values(static_cast<std::size_t>(2) * n);
    int32_t* p = indices.data();
    solve(cost, columnRow, n, p, p + n, p + 2 * n, p + 3 * n, p + 4 * n, p + 5 * n, p + 6 * n,
          values.data(), values.data() + n);
}

}  // namespace vorla
