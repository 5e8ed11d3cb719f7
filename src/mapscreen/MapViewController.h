#pragma once
// The map screen: the root of the navigation stack for the whole run. It
// builds the global map of the selected images, cuts the view-map window out
// of it for the map view, re-centres and rescales that window after movement
// (normalisation), turns mouse, wheel, touch and key input into pan, zoom and
// tilt, opens the viewer on a click, and owns the library processing, the
// message box and the tutorial. It keeps the names the design gives it; the
// work of a part lives in a collaborator it owns, or in free functions over
// plain values:
//   LibraryProcessor     the library pass, the feature passes, the change analysis
//   MapWindow            the view-map window and its snapshot
//   MapGestures          the recognisers, the keys and the wheel, through the
//                        input's gate, into MapInput (drag and glide, pinch,
//                        wheel, zoom and tilt)
//   MapNormalization     the window following the pan and the zoom band, on its queue
//   GlobalMapRebuild     the global map's rebuild, from the request to the drawing
//   GlobalMapSelection   which records the rebuild puts on the map (free functions)
//   GlobalMapCells       the unsorted global map of a rebuild (a free function)
//   MapScreenGeometry    window sizes, cuts, zoom band, minimum zoom (free functions)
//   MapFilterButton      the filter button's two forms
//   MapScreenMessageBox  the library's way to the message box
// Every zoom change goes through the map view's zoom floor
// (MapView::setFlooredZoom), which asks this screen's minimumZoom.
//
// Threading contract:
// - Views, recognisers, the life-cycle hooks, the input handlers and the
//   filter button: main thread only.
// - updateGlobalMap runs on a background queue under the library-processing
//   semaphore; the normalisation on its own serial queue;
//   showImageInMap on any background queue (the viewer's). These three and
//   the view's set-up write the window, each through a MapWindow::Edit held
//   around its cut and its drawing; the main thread reads `window()`, the
//   window's last published snapshot, and never waits for a writer.
//   Order: processLibrarySemaphore before an Edit (see MapWindow.h).
// - The backing image is dropped only through MapView::dropBackingImage
//   (under the map view's drawing semaphore).
// - screenWidth/Height and the rebuild flags are atomics.

#include "library/LibraryProcessor.h"
#include "library/LibraryScreen.h"
#include "mapscreen/MapInfoView.h"
#include "mapscreen/MapScreenGeometry.h"
#include "mapscreen/MapScreenMessageBox.h"
#include "mapscreen/MapWindow.h"
#include "mapview/MapViewHost.h"
#include "model/DelegateScreens.h"
#include "navigation/MapScreenServices.h"
#include "platform/photos/PHAsset.h"
#include "platform/system/NotificationCenter.h"
#include "platform/ui/UIViewController.h"
#include "sorting/Map.h"

#include <QPointF>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vorla {

class AppDelegate;
class GlobalMapRebuild;
class ImageInfoStorage;
class MapFilterButton;
class MapGestures;
class MapNormalization;
class MapView;
class UIActivityIndicatorView;
class UIView;
class UsageOverlayView;

namespace test {
class MapScreenTestSeam;
}  // namespace test

class MapViewController : public UIViewController,
                          public LibraryScreen,
                          public LibraryMapScreen,
                          public MapViewHost,
                          public MapInfoViewHost,
                          public MapScreenServices {
  public:
    // The segue to the viewer, and the unwind actions of the screens that
    // return to the map.
    static inline const QString imageViewSegue = QStringLiteral("ImageView");
    static inline const QString unwindToMapSegue = QStringLiteral("unwindToMap");
    static inline const QString unwindAction =
        QStringLiteral("unwindToMapViewControllerWithSegue:");
    static inline const QString unwindShowAssetAction =
        QStringLiteral("unwindToMapViewControllerShowAssetWithSegue:");
    // The pause between dropping the map's memory and drawing it again.
    static constexpr double releaseMapMemoryPause = 2.0;

    // `appDelegate` may be none: the screen then stays empty and starts no
    // work. The delegate outlives the screen.
    explicit MapViewController(AppDelegate* appDelegate);
    ~MapViewController() override;
    // Main thread, before the view loads: `work` runs once, on the main
    // thread, as soon as the start has presented what it shows first: its
    // first map (drawn, the launch view gone, the tutorial begun) or, when
    // the start draws none, the box or the report it shows instead. The
    // program lets the library's held work go there (PHPhotoLibrary.h).
    void whenFirstPresented(std::function<void()> work);

    // --- life cycle ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool prefersStatusBarHidden() const override { return statusBarHidden_; }
    void didReceiveMemoryWarning() override;
    void viewWillTransitionToSize(const QSizeF& size,
                                  UIViewControllerTransitionCoordinator& coordinator) override;
    void viewDidLayoutSubviews() override;
    void prepare(UIStoryboardSegue& segue, QObject* sender) override;
    std::vector<UIKeyCommand> keyCommands() const override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;

    void checkPhotoLibraryAuthorization();
    void showAccessDeniedMessage();
    void requestReviewIfAppropriate();
    void releaseMapMemory();
    void setOverlayControlsAlpha(double alpha);

    // --- the global map ---
    // LibraryScreen: background queue, under processLibrarySemaphore.
    void updateGlobalMap(bool animated) override;
    // The identifiers the map shows for all records or the selection
    // (GlobalMapSelection.h); whether they changed. The rebuild's thread.
    bool updateGlobalMapLocalIdentifiers(bool all);
    bool selectedAll() const override;
    // Main queue, after a rebuild.
    void resetMapViewLayout();
    void showIntroOrUsage();

    // --- the view-map window ---
    GridSize viewMapSizeForScreen() const;
    // Any background thread; nothing for an asset that is not on the map.
    void showImageInMap(const PHAsset& asset) override;
    // LibraryMapScreen: main queue or the rebuild's thread.
    void storeImageShownInMapCenter() override;
    void resumeLibraryPass() override;
    MapWindowSnapshot window() const;

    // --- normalisation (main queue) ---
    void normalizeMapView(bool redraw, bool reapplyTransform) override;

    // --- input: responder actions, also sent by the key commands and menu ---
    void zoomIn();
    void zoomOut();
    void increaseTiltAngle();
    void decreaseTiltAngle();
    void resetZoom();
    void showHelp();
    void appEventScrollWheel(const Notification& notification);

    // --- the filter button (main thread) ---
    void updateFilterButton(bool hidden) override;

    // --- LibraryScreen ---
    LibraryMessageBox& messageBox() override;
    std::vector<QObject*> navigationStack() override;
    void setIdleTimerDisabled(bool disabled) override;
    // The screens above the map close (none may offer a photo whose folder
    // went away), the filter button hides until the next map's key photos,
    // and the access-denied box shows, which a start that finds the library
    // missing presents instead of a map; nothing while the library is back.
    void showLibraryMissing() override;

    // --- MapViewHost ---
    double viewHeight() const override;
    GridSize globalMapSize() const override;
    Map globalMap() const override;
    QPointF viewCenter() const override;
    double minimumZoom(double pitch) const override;
    double screenWidth() const override { return screenWidth_.load(); }
    double screenHeight() const override { return screenHeight_.load(); }
    void stopActivityIndicator() override;
    void setViewBackgroundColor(const QColor& colour) override;

    // --- MapInfoViewHost (main thread) ---
    UIView* mapInfoViewGestureView() const override;
    bool isLaunchViewHidden() const override;

    // --- MapScreenServices (the rest are above) ---
    bool selectedCollectionsChanged() const override {
        return selectedCollectionsHasChanged.load();
    }
    void setSelectedCollectionsChanged(bool changed) override {
        selectedCollectionsHasChanged.store(changed);
    }
    void fetchKeyAsset(const std::shared_ptr<CollectionInfo>& record) override;
    void showTutorialAtPan() override;
    bool filterButtonsHidden() const override;
    MapView* mapView() const override { return mapView_; }
    QSet<QString> globalMapLocalIdentifiers() const override {
        return library_->globalMapLocalIdentifiers.get();
    }
    void setForceResortingOfMap(bool force) override { library_->forceResortingOfMap.store(force); }
    // Set by the filter (through setSelectedCollectionsChanged) and taken by
    // the screen's next appearance, which rebuilds the map (any thread).
    std::atomic<bool> selectedCollectionsHasChanged{false};

    // --- the screen's own parts and the library pass ---
    std::shared_ptr<ImageInfoStorage> store() const;
    bool forceResortingOfMap() const { return library_->forceResortingOfMap.load(); }
    // Returns when the normalising queue has run what was queued before; on
    // the main thread it turns the event loop meanwhile (a normalisation may
    // wait for the main queue). The destructor uses it, and so do the tests.
    void waitForNormalizingQueue();
    // No start-up work, rebuild after an appearance or library work is
    // queued or running (any thread). The library pass asks it, and so do
    // the tests.
    bool isIdle() const;

  private:
    // The screen's parts as its tests and benchmark look at them.
    friend class test::MapScreenTestSeam;

    // Runs `work` on the global user-initiated queue, counted for isIdle
    // and the destructor (the work refers to this screen).
    void runInBackground(std::function<void()> work);

    // Set-up steps of viewDidLoad.
    void buildViews();
    void makeCollaborators();
    void layoutOverlayViews();
    // The screen's new size: geometry at once, then the zoom floor and a
    // normalisation when there is a map. A size transition takes the two
    // steps apart: the geometry along the transition, the fit at its end.
    void followScreenSize(const QSizeF& size);
    void placeMapForScreenSize(const QSizeF& size);
    void fitMapToScreen();
    // The message box's start-up shift for the current screen size.
    void applyMessageBoxShift();
    // The tutorial's place in the stack for the help action: in front of a
    // message box that is up, else behind it.
    void placeTutorialForHelp();

    // Cuts the window around its centre for the map view, and publishes it.
    void fillViewMap(MapWindow::Edit& window);
    // Main queue, at the end of every rebuild (GlobalMapRebuild::Screen).
    void mapPresented();

    // Any thread: no message box over the map.
    bool isMessageBoxHidden() const { return messageBox_.isHidden(); }
    // Where the map view's centre goes: the view's centre moved down by the
    // horizon shift.
    QPointF mapViewCenter() const;

    AppDelegate* const appDelegate_;
    std::unique_ptr<LibraryProcessor> library_;
    MapScreenMessageBox messageBox_;
    // The map view's weak reference to this screen as its host.
    std::shared_ptr<MapViewHost> hostReference_;

    // Views (owned by the view tree).
    QPointer<UIView> backgroundView_;
    MapView* mapView_ = nullptr;
    UIActivityIndicatorView* activityIndicator_ = nullptr;
    UIView* launchView_ = nullptr;
    UsageOverlayView* usageOverlayView_ = nullptr;
    MapInfoView* mapInfoView_ = nullptr;

    // The view-map window (MapWindow.h holds its threading contract); the
    // collaborators made once the view has loaded (main thread), the
    // normalisation and the rebuild gone before the window.
    MapWindow mapWindow_;
    std::unique_ptr<MapFilterButton> filterButton_;
    std::unique_ptr<MapGestures> gestures_;
    std::unique_ptr<MapNormalization> normalization_;
    std::unique_ptr<GlobalMapRebuild> rebuild_;

    std::atomic<double> screenWidth_{0};
    std::atomic<double> screenHeight_{0};
    bool statusBarHidden_ = true;
    NotificationCenter::ObserverToken scrollWheelObserver_;
    std::function<void()> firstPresented_;
    std::atomic<int> backgroundWork_{0};
};

}  // namespace vorla
