#pragma once
// The unsorted global map a rebuild hands to the sorter: the grid filled row
// by row with the records to show. Pure, on any thread (the records'
// vectors are set in place, see below).

#include "mapscreen/MapScreenGeometry.h"
#include "model/ImageInfoStorage.h"
#include "sorting/Map.h"

#include <QSet>
#include <QString>

#include <optional>

namespace vorla {

// A grid of `grid` cells (rows of grid.width). With no `selection`, every
// record of `records` in the dictionary's order, and filler copies of them
// (clones, in the same order, again and again) in the cells left over. With
// a selection, its records (those `records` holds, in the selection's
// order), then one filler copy of each in turn while cells are left, then
// empty records (no asset, a vector of zeros). A record without a whole
// feature vector gets one of zeros, so that it is sorted and drawn as
// black; it stays invalid, so the feature pass still takes it up. An empty
// map for an empty grid or no record to show.
Map unsortedGlobalMap(GridSize grid, const ImageInfoDictionary& records,
                      const std::optional<QSet<QString>>& selection);

}  // namespace vorla
