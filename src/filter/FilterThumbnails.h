#pragma once
// The thumbnails of the filter rows: the key photo at the row's image size
// times the screen scale, asked for synchronously (network allowed, the
// last result counts), shown at that scale so it is `side` points wide. A
// record without a key photo has it fetched through the map screen first,
// else takes its collection's first key asset. Without any image:
// "EmptyImageGray-44", drawn opaque in the dark map mode, at the map's
// drawing scale. Main thread only.

#include "platform/photos/PHAsset.h"

#include <QImage>

#include <memory>
#include <optional>

namespace vorla {

class CollectionInfo;
class MapScreenServices;

class FilterThumbnails {
  public:
    // `map` may be null (no key-photo fetch).
    QImage image(const std::shared_ptr<CollectionInfo>& record, double side,
                 MapScreenServices* map) const;
    QImage image(const std::optional<PHAsset>& asset, double side) const;
    // The fallback alone.
    static QImage emptyImage(double side);
};

}  // namespace vorla
