/*
 * A search takes one of two ways, and both build their query with searchQuery. searchImages hands
 * it straight to a result grid lying below the viewer and pops the viewer; without such a grid it
 * performs the segue, whose new grid prepareSearchDestination fills. That function also marks the
 * grid and records the viewer in it, which is what a later search from a result relies on.
 */
#include "viewer/ViewerSearches.h"

#include "library/LibraryChangeScreens.h"
#include "model/ScreenEntries.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboard.h"

namespace vorla {

SearchQuery searchQuery(const std::optional<PHAsset>& shown, const QObject* sender,
                        const QObject* nearbyButton) {
    SearchQuery query;
    if (shown)
        query.initialAssets = {*shown};
    // Without the null check, a missing sender and a missing button would compare equal and start
    // a nearby search.
    query.searchNearby = sender != nullptr && sender == nearbyButton;
    return query;
}

CollectionGridEntry* resultGridBelow(const UIViewController& viewer) {
    UINavigationController* navigation = viewer.navigationController();
    if (!navigation)
        return nullptr;
    const std::vector<UIViewController*>& stack = navigation->viewControllers();
    // Also keeps the unsigned subtraction below from wrapping.
    if (stack.size() < 2)
        return nullptr;
    // Counted from the top, so the viewer must be the top controller: of three entries, index 1 is
    // taken.
    UIViewController* below = stack[stack.size() - 2];
    auto* grid = dynamic_cast<CollectionGridEntry*>(below);
    const auto* results = dynamic_cast<const LibraryGridScreen*>(below);
    // The screen below must be a grid entry and a library grid at once, and be showing search
    // results.
    if (!grid || !results || !results->showSimilarImages())
        return nullptr;
    return grid;
}

void searchImages(ViewerSearchScreen& viewer, QObject* sender) {
    const SearchQuery query =
        searchQuery(viewer.currentlyViewedAsset(), sender, viewer.searchNearbyButton());
    UIViewController& controller = viewer.viewController();
    CollectionGridEntry* grid = resultGridBelow(controller);
    if (!grid) {
        // The query above is not passed on; prepareSearchDestination builds its own from the same
        // sender.
        controller.performSegue(searchSimilarSegueIdentifier, sender);
        return;
    }
    // The query is complete before the search runs.
    grid->setInitialAssets(query.initialAssets);
    grid->setSearchNearby(query.searchNearby);
    grid->runImageSearch();
    grid->scrollToFirstPhoto();
    // Back from the grid leads to the viewer that opened it, now on the
    // latest query image. The grid holds that viewer weakly: it may be gone.
    if (auto* opener = dynamic_cast<ViewerSearchScreen*>(grid->imageViewController()))
        if (opener != &viewer)
            if (const std::optional<PHAsset> shown = viewer.currentlyViewedAsset())
                opener->showQueryImage(*shown);
    if (UINavigationController* navigation = controller.navigationController())
        navigation->popViewController(true);
}

void prepareSearchDestination(ViewerSearchScreen& viewer, UIStoryboardSegue& segue,
                              QObject* sender) {
    UIViewController* destination = segue.destination();
    // Opened from the viewer, the filter's search field leads nowhere on
    // the map.
    if (auto* filter = dynamic_cast<CollectionFilterEntry*>(destination))
        filter->setShowGotoMapButtonOnSearch(false);
    // The filter is set up before this check, so it is configured whatever the segue's identifier.
    if (segue.identifier() != searchSimilarSegueIdentifier)
        return;
    auto* grid = dynamic_cast<CollectionGridEntry*>(destination);
    if (!grid)
        return;
    // The state resultGridBelow asks for when a later search looks for a grid to reuse.
    grid->setShowSimilarImages(true);
    const SearchQuery query =
        searchQuery(viewer.currentlyViewedAsset(), sender, viewer.searchNearbyButton());
    if (dynamic_cast<UIBarButtonItem*>(sender))
        grid->setSearchNearby(query.searchNearby);
    grid->setInitialAssets(query.initialAssets);
    // searchImages reads this back as the opener to reset.
    grid->setImageViewController(&viewer.viewController());
}

}  // namespace vorla
