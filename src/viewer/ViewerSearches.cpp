#include "viewer/ViewerSearches.h"

#include "library/LibraryChangeScreens.h"
#include "model/ScreenEntries.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboard.h"
#include "viewer/ImageViewController.h"

namespace vorla {

SearchQuery searchQuery(const std::optional<PHAsset>& shown, const QObject* sender,
                        const QObject* nearbyButton) {
    SearchQuery query;
    if (shown)
        query.initialAssets = {*shown};
    query.searchNearby = sender != nullptr && sender == nearbyButton;
    return query;
}

CollectionGridEntry* resultGridBelow(const UIViewController& viewer) {
    UINavigationController* navigation = viewer.navigationController();
    if (!navigation)
        return nullptr;
    const std::vector<UIViewController*>& stack = navigation->viewControllers();
    if (stack.size() < 2)
        return nullptr;
    UIViewController* below = stack[stack.size() - 2];
    auto* grid = dynamic_cast<CollectionGridEntry*>(below);
    const auto* results = dynamic_cast<const LibraryGridScreen*>(below);
    if (!grid || !results || !results->showSimilarImages())
        return nullptr;
    return grid;
}

void searchImages(ImageViewController& viewer, QObject* sender) {
    const SearchQuery query =
        searchQuery(viewer.currentlyViewedAsset(), sender, viewer.searchNearbyButton());
    CollectionGridEntry* grid = resultGridBelow(viewer);
    if (!grid) {
        viewer.performSegue(ImageViewController::searchSimilarSegue, sender);
        return;
    }
    grid->setInitialAssets(query.initialAssets);
    grid->setSearchNearby(query.searchNearby);
    grid->runImageSearch();
    grid->scrollToFirstPhoto();
    // Back from the grid leads to the viewer that opened it, now on the
    // latest query image. The grid holds that viewer weakly: it may be gone.
    if (auto* opener = dynamic_cast<ImageViewController*>(grid->imageViewController()))
        if (opener != &viewer)
            if (const std::optional<PHAsset> shown = viewer.currentlyViewedAsset())
                opener->showQueryImage(*shown);
    if (UINavigationController* navigation = viewer.navigationController())
        navigation->popViewController(true);
}

void prepareSearchDestination(ImageViewController& viewer, UIStoryboardSegue& segue,
                              QObject* sender) {
    UIViewController* destination = segue.destination();
    // Opened from the viewer, the filter's search field leads nowhere on
    // the map.
    if (auto* filter = dynamic_cast<CollectionFilterEntry*>(destination))
        filter->setShowGotoMapButtonOnSearch(false);
    if (segue.identifier() != ImageViewController::searchSimilarSegue)
        return;
    auto* grid = dynamic_cast<CollectionGridEntry*>(destination);
    if (!grid)
        return;
    grid->setShowSimilarImages(true);
    const SearchQuery query =
        searchQuery(viewer.currentlyViewedAsset(), sender, viewer.searchNearbyButton());
    if (dynamic_cast<UIBarButtonItem*>(sender))
        grid->setSearchNearby(query.searchNearby);
    grid->setInitialAssets(query.initialAssets);
    grid->setImageViewController(&viewer);
}

}  // namespace vorla
