#pragma once
// The rebuild of the global map from the image records of the selection:
// the request (a forced resort or a changed selection drops the stored
// sorted map), the progress box, the records that take part and their grid,
// the stored sorted map when it still fits or else the sorter, the records'
// places and the centre (the image that was under the screen centre, else
// the newest), the zoom floor, the window on the new map and its drawing,
// and the end: the tutorial, the box's end or its note about images that
// could not be analysed, the key photos. Every rebuild ends with its
// presentation on the main queue, whatever it showed (Screen::presented).
//
// Which records take part is GlobalMapSelection's rule. The stages keep the
// screen's operation names where the screen has them (selectedAll,
// updateGlobalMapLocalIdentifiers, storeImageShownInMapCenter, fillViewMap,
// resetMapViewLayout, showIntroOrUsage): the rebuild asks them of the screen.
//
// Threading: run on a background queue while the caller holds the
// library-processing semaphore (it waits for the main queue, so never on the
// main thread). The window is written through one MapWindow::Edit held from
// the new map to its drawing; the screen's callbacks run where noted.

#include "library/LibraryScreen.h"
#include "mapscreen/MapScreenGeometry.h"
#include "mapscreen/MapWindow.h"
#include "model/ImageInfoStorage.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vorla {

class AppDelegate;
class LibraryProcessor;
class MapView;

class GlobalMapRebuild {
  public:
    // What the rebuild asks of its screen.
    struct Screen {
        std::function<LibraryMessageBox&()> messageBox;
        // Takes the mark of a changed selection, set by the filter (any thread).
        std::function<bool()> takeSelectionChanged;
        // Whether every collection of the kind is selected (this thread).
        std::function<bool()> selectedAll;
        // The identifiers the map shows for `all` or the selection; whether
        // they changed (this thread).
        std::function<bool(bool all)> updateGlobalMapLocalIdentifiers;
        // Main thread, waited for.
        std::function<void()> storeImageShownInMapCenter;
        std::function<void()> resetMapViewLayout;
        // The window's size for the screen and the zoom now (any thread).
        std::function<GridSize()> viewMapSizeForScreen;
        // Cuts the window for the map view (this thread, with the Edit).
        std::function<void(MapWindow::Edit&)> fillViewMap;
        // Main thread, queued.
        std::function<void()> showIntroOrUsage;
        // Main thread, queued: the library's folder went away.
        std::function<void()> showLibraryMissing;
        // Main thread, queued once at the end of every rebuild, after what
        // it showed: in the same turn as showIntroOrUsage, right after it,
        // when the rebuild drew a map; else after the box or the missing
        // folder's report it queued instead.
        std::function<void()> presented;
    };

    // `delegate` may be none: a rebuild then only takes the request.
    GlobalMapRebuild(AppDelegate* delegate, LibraryProcessor& library, MapView& view,
                     MapWindow& window, Screen screen);

    void run(bool animated);

  private:
    // What the stages of one rebuild hand on.
    struct Rebuild {
        bool forced = false;
        bool animated = false;
        std::shared_ptr<ImageInfoStorage> storage;
        ImageInfoDictionary imageInfos;
        // The progress box's tails (remaining time, extra space).
        QString tails;
        bool sourceIsAll = false;
        long long count = 0;
        GridSize grid;
    };

    // The stages, in their order: the request, the records and the progress
    // box; the selection and the grid (false: the map stays, the box is
    // dismissed); the sorted map, the stored one when it fits; the window on
    // the new map, drawn; the box's end and the key photos.
    std::optional<Rebuild> begin(bool animated);
    bool chooseSelection(Rebuild& rebuild);
    std::shared_ptr<Map> sortedMap(const Rebuild& rebuild);
    void show(const std::shared_ptr<Map>& map, const Rebuild& rebuild);
    void end();
    // Queues the presentation: the tutorial when `drawn`, then `presented`.
    void present(bool drawn);
    void showEmptyLibrary();

    AppDelegate* const delegate_;
    LibraryProcessor& library_;
    MapView& view_;
    MapWindow& window_;
    Screen screen_;
};

}  // namespace vorla
