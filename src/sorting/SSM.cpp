/*
 * Flattens the grid into one plain record per cell, in row-major order, lets one of four sorting
 * functions permute the records, then rearranges the cells to match. All checks of the map come
 * before any change, so a rejected map keeps its arrangement. Each record points either into its
 * cell's own vector or into a zero-padded copy, and both must stay put until the sorting function
 * returns. A record's id is the only link back to its cell.
 */
#include "sorting/SSM.h"

#include "sorting/Place.h"
#include "sorting/SortSSM.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <span>

namespace vorla {

namespace {

struct Slice {
    int first;
    int length;
};

Slice sliceFor(int featureType, std::span<const float> firstCell) {
    switch (featureType) {
        case 0:
            return {0, SSM::descriptorLength};
        case 1:
            return {SSM::descriptorLength, SSM::classifierLength};
        case 3:
            // A first cell without a computed vector must not shrink everyone's slice.
            return {0, std::max(static_cast<int>(firstCell.size()), SSM::featureVectorLength)};
        default:
            return {0, SSM::descriptorLength + SSM::classifierLength};
    }
}

}  // namespace

bool SSM::sort(Map& map, bool wrap, int featureType, int ssmVersion, float weight) {
    const int rows = map.rows();
    const int cols = map.cols();
    if (rows == 0 || cols == 0)
        return false;
    // Ids are turned back into positions by dividing by cols, and every cell is dereferenced
    // below, so a ragged row or an empty cell has to be refused here.
    for (const Map::Row& row : map.places) {
        if (static_cast<int>(row.size()) != cols)
            return false;
        for (const auto& cell : row) {
            if (!cell)
                return false;
        }
    }
    if (featureType < 0 || featureType > 3)
        featureType = 2;
    if (ssmVersion < 0 || ssmVersion > 4)
        ssmVersion = 0;
    if (!std::isfinite(weight))
        weight = 1.0f;

    // One slice serves all cells, so every record has the same length. The checks above guarantee
    // that the first cell exists.
    const Slice slice = sliceFor(featureType, map.places[0][0]->features());
    const size_t cellCount = static_cast<size_t>(rows) * cols;
    std::vector<Place> places;
    places.reserve(cellCount);
    // Cells whose vector is shorter than the slice take part with a zero-padded copy,
    // so the sorter never reads past a vector.
    // A deque keeps the copies where they are while it grows.
    std::deque<std::vector<float>> padded;
    for (const Map::Row& row : map.places) {
        for (const auto& cell : row) {
            const std::span<const float> features = cell->features();
            const float* start;
            // For the classifier slice, first 50 and length 64, end is 114. A vector of 80 values
            // is too short, so its values 50 to 79 fill the first 30 places of the copy and 34
            // zeros follow. A vector of 50 values or fewer gives only zeros.
            const size_t end = static_cast<size_t>(slice.first) + slice.length;
            if (features.size() >= end) {
                start = features.data() + slice.first;
            } else {
                std::vector<float>& copy = padded.emplace_back(slice.length, 0.0f);
                if (features.size() > static_cast<size_t>(slice.first))
                    std::copy(features.begin() + slice.first, features.end(), copy.begin());
                start = copy.data();
            }
            places.push_back({static_cast<int32_t>(places.size()), cell->movable() ? 1 : 0, start,
                              slice.length});
        }
    }

    const int32_t wrapFlag = wrap ? 1 : 0;
    const SortRun run{std::max(threadCount, 1), stageReports};
    // Zero weighted values and a weight of 1 switch the weighting off, so the caller's weight has
    // no effect on the other feature types.
    const int32_t firstDims = featureType == 2 ? descriptorLength : 0;
    const float usedWeight = featureType == 2 ? weight : 1.0f;
    const char* name;
    switch (ssmVersion) {
        case 1:
            name = sortSSM1(places.data(), rows, cols, slice.length, wrapFlag, run);
            break;
        case 2:
            name = sortSSM2(places.data(), rows, cols, slice.length, wrapFlag, run);
            break;
        case 3:
            name = sortSSM3(places.data(), rows, cols, slice.length, wrapFlag, firstDims,
                            usedWeight, run);
            break;
        // Serves both 4 and 0, the value that out-of-range versions were given above.
        default:
            name = sortSSM4(places.data(), rows, cols, slice.length, wrapFlag, firstDims,
                            usedWeight, run);
            break;
    }
    version = name;

    // The loop overwrites positions whose old cells may still be needed later, so it reads from a
    // copy. With 4 columns, id 6 means old row 1, column 2.
    const std::vector<Map::Row> before = map.places;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const int id = places[static_cast<size_t>(y) * cols + x].id;
            map.places[y][x] = before[id / cols][id % cols];
        }
    }
    return true;
}

}  // namespace vorla
