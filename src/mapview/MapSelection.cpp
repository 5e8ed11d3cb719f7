/*
 * Resolves a tapped point to its image record by finding the window cell first and then wrapping
 * it onto the global map.
 */
#include "mapview/MapSelection.h"

#include "model/ImageInfo.h"

namespace vorla {

std::shared_ptr<ImageInfo> infoOfSelectedImage(const Map& globalMap, QPointF selectedPosition,
                                               QSizeF imageSize, double border,
                                               GridSize visibleMapSize,
                                               GridPosition visibleMapOffset, bool fillHoles) {
    const std::optional<GridPosition> cell =
        selectedCell(selectedPosition, imageSize, border, visibleMapSize);
    const GridSize global{globalMap.cols(), globalMap.rows()};
    // Checked before globalCell, which divides by the global size.
    if (!cell || global.isEmpty())
        return nullptr;
    const GridPosition at = globalCell(*cell, visibleMapOffset, global);
    const Map::Row& row = globalMap.places[static_cast<std::size_t>(at.y)];
    // A row may hold fewer entries than the map has columns.
    if (at.x >= static_cast<long long>(row.size()))
        return nullptr;
    // The cast also gives null for an empty place, so both cases end as no selection.
    auto info = std::dynamic_pointer_cast<ImageInfo>(row[static_cast<std::size_t>(at.x)]);
    if (info && !fillHoles && info->isCloneOfLocalIdentifier())
        return nullptr;
    return info;
}

}  // namespace vorla
