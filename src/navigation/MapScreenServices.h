#pragma once
// What the screens above the map (viewer, grid, filter, settings) use of the
// map screen, which implements it. A screen finds it as the first controller
// of its navigation stack that answers it.
//
// Threads: showImageInMap runs on any thread (callers use a background
// queue); the two flags are safe from any thread; everything else runs on the
// main thread.

#include "platform/photos/PHAsset.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace vorla {

class CollectionInfo;
class MapView;
class UIViewController;

class MapScreenServices {
  public:
    virtual ~MapScreenServices() = default;

    // The map shows every image of the library: every year, or every album
    // but the people albums, enabled; never for people; false without the
    // application delegate.
    virtual bool selectedAll() const = 0;
    // The filter's selection changed since its snapshot; while this or the
    // forced re-sort is set, the map's next appearance rebuilds the map.
    virtual bool selectedCollectionsChanged() const = 0;
    virtual void setSelectedCollectionsChanged(bool changed) = 0;
    // The next build of the global map sorts anew instead of reusing the
    // stored sorted map.
    virtual void setForceResortingOfMap(bool force) = 0;
    // The local identifiers of the images the current global map shows;
    // empty before the first map.
    virtual QSet<QString> globalMapLocalIdentifiers() const = 0;
    virtual MapView* mapView() const = 0;
    // Fetches the collection's key photo into its record, synchronously on
    // the caller's thread.
    virtual void fetchKeyAsset(const std::shared_ptr<CollectionInfo>& record) = 0;
    // Starts the tutorial over the map at its pan step, without the intro.
    virtual void showTutorialAtPan() = 0;
    // Centres the map window on the asset's cell and redraws; nothing for an
    // asset that is not on the map. Any thread.
    virtual void showImageInMap(const PHAsset& asset) = 0;
    // Re-centres and rescales the map window around the visible area.
    virtual void normalizeMapView(bool redraw, bool reapplyTransform) = 0;
    // Shows the filter button in the form "filterButtonMode" selects, or
    // hides both forms.
    virtual void updateFilterButton(bool hidden) = 0;
    // Both forms of the filter button are hidden.
    virtual bool filterButtonsHidden() const = 0;
};

// The first controller of `controllers` that is the map screen; none when
// there is none.
MapScreenServices* findMapScreenServices(const std::vector<UIViewController*>& controllers);
// The same for the navigation stack of `screen`; none without a navigation
// controller.
MapScreenServices* findMapScreenServices(const UIViewController& screen);

}  // namespace vorla
