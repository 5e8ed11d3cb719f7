/*
 * Builds a flat list of cells from all records or from the selection, cuts it to the grid's size,
 * deals it out row by row and then gives the image records on it vectors of full length. Records
 * go in as the shared objects themselves and fillers as clones, so a vector set on a placed record
 * changes the dictionary's own object.
 */
#include "mapscreen/GlobalMapCells.h"

#include "features/FeatureVector.h"
#include "model/ImageInfo.h"

#include <vector>

namespace vorla {

namespace {

// An empty cell: no asset, no dates, a vector of zeros.
std::shared_ptr<ImageInfo> emptyRecord() {
    auto record = std::make_shared<ImageInfo>();
    record->setFeatures(std::vector<float>(featureVectorLength, 0.0f));
    return record;
}

std::vector<std::shared_ptr<MapPlace>> cellsOfAll(const ImageInfoDictionary& records,
                                                  long long cells) {
    const std::vector<std::shared_ptr<ImageInfo>> all(records.begin(), records.end());
    const auto n = static_cast<long long>(all.size());
    std::vector<std::shared_ptr<MapPlace>> list;
    list.reserve(static_cast<std::size_t>(cells));
    // `n` is above zero, as the caller returns early without records. With 3 records and 8 cells,
    // k = 0 to 2 place the records themselves and k = 3 to 7 place clones of records 0, 1, 2, 0,
    // 1.
    for (long long k = 0; k < cells; ++k) {
        const auto& record = all[static_cast<std::size_t>(k % n)];
        list.push_back(k < n ? std::shared_ptr<MapPlace>(record) : record->clone());
    }
    return list;
}

std::vector<std::shared_ptr<MapPlace>> cellsOfSelection(const ImageInfoDictionary& records,
                                                        const QSet<QString>& selection,
                                                        long long cells) {
    std::vector<std::shared_ptr<ImageInfo>> chosen;
    for (const QString& id : selection) {
        // An identifier without a record gives a null pointer and takes no cell.
        if (auto record = records.value(id))
            chosen.push_back(std::move(record));
    }
    std::vector<std::shared_ptr<MapPlace>> list;
    list.reserve(static_cast<std::size_t>(cells));
    for (const auto& record : chosen)
        list.push_back(record);
    // One round of clones at most: 3 chosen records in 8 cells give 3 records, 3 clones and 2
    // empty cells.
    for (std::size_t i = 0; i < chosen.size() && static_cast<long long>(list.size()) < cells; ++i)
        list.push_back(chosen[i]->clone());
    while (static_cast<long long>(list.size()) < cells)
        list.push_back(emptyRecord());
    return list;
}

}  // namespace

Map unsortedGlobalMap(GridSize grid, const ImageInfoDictionary& records,
                      const std::optional<QSet<QString>>& selection) {
    Map map;
    const long long cells = grid.width * grid.height;
    if (grid.isEmpty() || records.isEmpty())
        return map;
    std::vector<std::shared_ptr<MapPlace>> list =
        selection ? cellsOfSelection(records, *selection, cells) : cellsOfAll(records, cells);
    // A selection with more records than cells makes a longer list; its tail is dropped here.
    // Afterwards the list holds exactly `cells` entries, which the row cuts below rely on.
    list.resize(static_cast<std::size_t>(cells));
    map.places.resize(static_cast<std::size_t>(grid.height));
    for (long long r = 0; r < grid.height; ++r) {
        auto first = list.begin() + r * grid.width;
        map.places[static_cast<std::size_t>(r)].assign(first, first + grid.width);
    }
    for (auto& row : map.places) {
        for (auto& cell : row) {
            auto* record = ImageInfo::fromPlace(cell.get());
            if (record &&
                record->features().size() != static_cast<std::size_t>(featureVectorLength))
                record->setFeatures(std::vector<float>(featureVectorLength, 0.0f));
        }
    }
    return map;
}

}  // namespace vorla
