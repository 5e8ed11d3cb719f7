#pragma once
// Options of a fetch. A plain value; copy it freely.
//
// - includeAssetSourceTypes: the source types of the assets fetched; none
//   (0) means the user's library only.
// - includeHiddenAssets / includeAllBurstAssets: hidden assets and the
//   non-representative frames of bursts are left out unless asked for.
// - sortDescriptors: keys "creationDate" and "modificationDate" (assets) or
//   "localizedTitle" (collections); unknown keys are ignored. Without sort
//   descriptors a fetch keeps the library's own order (the order in which
//   assets were added, an album's own order).
// - fetchLimit: at most this many objects; 0 is no limit.

#include "platform/photos/PHTypes.h"

#include <QString>

#include <vector>

namespace vorla {

struct PHSortDescriptor {
    QString key;
    bool ascending = true;
    bool operator==(const PHSortDescriptor&) const = default;
};

class PHFetchOptions {
  public:
    quint32 includeAssetSourceTypes = PHAssetSourceType::none;
    bool includeHiddenAssets = false;
    bool includeAllBurstAssets = false;
    std::vector<PHSortDescriptor> sortDescriptors;
    qint64 fetchLimit = 0;

    bool operator==(const PHFetchOptions&) const = default;
};

}  // namespace vorla
