#pragma once
// What a library change asks of the screens on the stack, by the names the
// change analysis gives its results: the filter's lists, the key photos and
// the map (which decide whether the filter takes its snapshot again), the
// viewer and its viewed image, the album grids and the grids of search
// results. The analysis fills it; the screen refresh (notifyViewsOfLibraryChange)
// reads it on the main queue.
//
// The key-photo and map results are cells the refresh shares with the
// analysis that made them; the refresh reads them when it runs.

#include <atomic>
#include <memory>

namespace vorla {

struct LibraryViewChanges {
    bool hasFilterViewChanges = false;
    std::shared_ptr<std::atomic<bool>> hasKeyAssetChanges =
        std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> hasMapViewChanges =
        std::make_shared<std::atomic<bool>>(false);
    bool hasImageViewChanges = false;
    bool hasImageViewViewedImageChanges = false;
    bool hasCollectionViewChanges = false;
    bool hasSmartCollectionViewChanges = false;
};

}  // namespace vorla
