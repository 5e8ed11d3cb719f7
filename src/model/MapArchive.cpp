#include "model/MapArchive.h"

#include "model/ImageInfo.h"
#include "platform/archive/KeyedArchiver.h"

namespace vorla {

void MapArchive::encode(KeyedEncoder& coder) const {
    ArchiveArray rows;
    if (map_) {
        rows.reserve(map_->places.size());
        for (const Map::Row& row : map_->places) {
            ArchiveArray cells;
            cells.reserve(row.size());
            for (const std::shared_ptr<MapPlace>& place : row) {
                // Only image records are archivable cells; anything else is
                // stored as null, which makes the reader drop the whole grid
                // rather than return a map with holes.
                cells.push_back(ArchiveValue::object(std::dynamic_pointer_cast<ImageInfo>(place)));
            }
            rows.push_back(ArchiveValue::array(std::move(cells)));
        }
    }
    coder.encodeObject("places", ArchiveValue::array(std::move(rows)));
}

namespace {

// The grid, or none when it is empty, ragged or holds anything but image
// records: the map code counts on every row having the same, non-zero length.
// Each row is copied into the map, also a row array that the file refers to
// from many rows; so the cells are paid for first.
std::optional<std::vector<Map::Row>> decodePlaces(const ArchiveValue& value,
                                                  const KeyedDecoder& coder) {
    const ArchiveArray* rows = value.toArray();
    if (!rows || rows->empty())
        return std::nullopt;
    const ArchiveArray* firstRow = rows->front().toArray();
    const std::uint64_t cells = firstRow ? rows->size() * firstRow->size() : 0;
    if (!coder.spend(rows->size() * sizeof(Map::Row) + cells * sizeof(Map::Row::value_type)))
        return std::nullopt;
    std::vector<Map::Row> places;
    places.reserve(rows->size());
    std::size_t columns = 0;
    for (const ArchiveValue& rowValue : *rows) {
        const ArchiveArray* cells = rowValue.toArray();
        if (!cells || cells->empty())
            return std::nullopt;
        if (places.empty())
            columns = cells->size();
        if (cells->size() != columns)
            return std::nullopt;
        Map::Row row;
        row.reserve(columns);
        for (const ArchiveValue& cell : *cells) {
            auto info = cell.objectOfFinalClass<ImageInfo>();
            if (!info)
                return std::nullopt;
            row.push_back(std::move(info));
        }
        places.push_back(std::move(row));
    }
    return places;
}

}  // namespace

std::shared_ptr<KeyedCodable> MapArchive::decode(const KeyedDecoder& coder) {
    if (!coder.spend(sizeof(MapArchive) + sizeof(Map)))
        return nullptr;
    auto map = std::make_shared<Map>();
    if (auto places = decodePlaces(coder.decodeObject("places"), coder))
        map->places = std::move(*places);
    return std::make_shared<MapArchive>(std::move(map));
}

}  // namespace vorla
