#pragma once
// The image record under a tapped position of the map view, resolved against
// the window whose image is on screen. Any thread.

#include "mapview/MapGeometry.h"
#include "sorting/Map.h"

#include <memory>

namespace vorla {

class ImageInfo;

// The record at the global cell under `selectedPosition` (map view
// coordinates at `imageSize` and `border`): none outside the visible window
// of `visibleMapSize` cells, for an empty global map, a record that is not
// an image record, or a filler copy while `fillHoles` is off.
std::shared_ptr<ImageInfo> infoOfSelectedImage(const Map& globalMap, QPointF selectedPosition,
                                               QSizeF imageSize, double border,
                                               GridSize visibleMapSize,
                                               GridPosition visibleMapOffset, bool fillHoles);

}  // namespace vorla
