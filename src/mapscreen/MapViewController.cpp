/*
 * Connects the map screen's parts: viewDidLoad builds the views, then the collaborators that refer
 * to them, and last queues the library pass in the background. Collaborators call back through
 * lambdas that capture the screen, so the destructor stops input, observers and queued work before
 * the members go. A new size arrives by layout or by an announced transition, is stored in two
 * atomics and leads to new geometry and a normalisation. A changed selection is only a flag until
 * the screen next appears, when a background rebuild takes it.
 */
#include "mapscreen/MapViewController.h"

#include "mapscreen/GlobalMapRebuild.h"
#include "mapscreen/GlobalMapSelection.h"
#include "mapscreen/MapFilterButton.h"
#include "mapscreen/MapGestures.h"
#include "mapscreen/MapNormalization.h"
#include "mapscreen/UsageOverlayView.h"

#include "mapview/MapView.h"
#include "model/AppController.h"
#include "model/AppDelegate.h"
#include "model/CollectionSelection.h"
#include "model/ImageInfo.h"
#include "model/ImageInfoStorage.h"
#include "model/MapViewSettings.h"
#include "model/ScreenEntries.h"
#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "navigation/BarStyle.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIView.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <utility>

namespace vorla {

namespace {

// The stacking of the views over the tilted map.
constexpr double overlayControlsZ = 2000;
// Above the launch view and the filter button, which share overlayControlsZ, so the tutorial
// covers both.
constexpr double usageOverlayZ = 2001;
// The box normally lies over the tutorial; placeTutorialForHelp lifts the tutorial to 2002 + 1 =
// 2003 when help is asked for while a box is up.
constexpr double mapInfoViewZ = 2002;
// High enough to stay in front even of a tutorial lifted to 2003.
constexpr double activityIndicatorZ = 10000;

// A view that follows its superview's size.
template <class View>
View* filling(View* view) {
    // The mask only passes on later size changes, so the view must be created with its superview's
    // bounds to cover it from the start.
    view->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                              UIViewAutoresizing::flexibleHeight);
    return view;
}

// A Linux desktop has no privacy panel to grant access in: the library is
// a folder, and what the user can do is name one that can be read.
QString accessDeniedMessage() {
    const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    // Without a shared library the folder stays empty, and the message then names none.
    const QString folder = library ? library->libraryFolder() : QString();
    return NSLocalizedString(
               QStringLiteral("Vorla cannot read the photo folder %1: it is missing or cannot "
                              "be read. To show another folder, start Vorla with ./run.sh "
                              "FOLDER or set VORLA_LIBRARY to it."))
        .arg(QDir::toNativeSeparators(folder));
}

}  // namespace

// hostReference_ has a deleter that does nothing: it does not own the screen, it only gives the
// map view a reference that ends when the destructor resets it. The size starts as the main
// screen's, so methods that read it have usable figures before the view loads.
MapViewController::MapViewController(AppDelegate* appDelegate)
    : appDelegate_(appDelegate),
      library_(std::make_unique<LibraryProcessor>(appDelegate, *this)),
      hostReference_(static_cast<MapViewHost*>(this), [](MapViewHost*) {}) {
    const QRectF screen = UIScreen::main().bounds();
    screenWidth_.store(screen.width());
    screenHeight_.store(screen.height());
    registerUnwindAction(unwindAction, [](UIStoryboardSegue&) {});
    // The handler can be called only by name, so it checks for the spinner itself, which does not
    // exist until buildViews has run.
    registerUnwindAction(unwindShowAssetAction, [this](UIStoryboardSegue&) {
        if (activityIndicator_)
            activityIndicator_->startAnimating();
    });
    // The strings zoomIn: and zoomOut: must match those in keyCommands letter for letter, or the
    // shortcuts find no action.
    registerAction(QStringLiteral("zoomIn:"), [this](QObject*) { zoomIn(); });
    registerAction(QStringLiteral("zoomOut:"), [this](QObject*) { zoomOut(); });
    registerAction(QStringLiteral("increaseTiltAngle:"), [this](QObject*) { increaseTiltAngle(); });
    registerAction(QStringLiteral("decreaseTiltAngle:"), [this](QObject*) { decreaseTiltAngle(); });
    registerAction(QStringLiteral("resetZoom:"), [this](QObject*) { resetZoom(); });
    registerAction(QStringLiteral("showHelp:"), [this](QObject*) { showHelp(); });
}

MapViewController::~MapViewController() {
    // Input ends first, because wheel, zoom and tilt all go through the gestures and could ask for
    // new work during the wait below.
    gestures_.reset();
    if (scrollWheelObserver_)
        NotificationCenter::defaultCenter().removeObserver(scrollWheelObserver_);
    if (auto library = PHPhotoLibrary::shared())
        library->unregisterChangeObserver(library_.get());
    // Queued work refers to this screen; let what runs end, turning the
    // event loop, since that work may wait for the main queue.
    if (mapView_)
        mapView_->abortImageFetching.store(true);
    // isIdle does not count the normalisation, so the loop below would not wait for it. It is
    // destroyed here, while the map view and the window it refers to still exist.
    normalization_.reset();
    // Each turn spends at most 5 ms on events before the two work counts are looked at again.
    while (!isIdle())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Kept through the wait, so that work still finishing could reach its host.
    hostReference_.reset();
}

// The counter rises on the calling thread before the block is queued, so isIdle cannot answer true
// between a request and its start. It falls as the block's last step. The destructor may let the
// screen go right after that, so nothing that uses the screen may follow the decrement.
void MapViewController::runInBackground(std::function<void()> work) {
    ++backgroundWork_;
    DispatchQueue::global(DispatchQoS::userInitiated).async([this, work = std::move(work)] {
        work();
        --backgroundWork_;
    });
}

bool MapViewController::isIdle() const {
    return backgroundWork_.load() == 0 && library_->isIdle();
}

std::shared_ptr<ImageInfoStorage> MapViewController::store() const {
    return library_->store();
}

LibraryMessageBox& MapViewController::messageBox() {
    return messageBox_;
}

// The order of the steps matters. buildViews makes what makeCollaborators binds by reference, and
// the authorisation check needs the message box that buildViews hands over. The library pass is
// queued last, when the map view has its host and caches and the window has its size.
void MapViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const QRectF frame = view()->frame();
    // An empty frame would replace the usable size from the constructor with zero, so it is passed
    // over.
    if (frame.width() > 0 && frame.height() > 0) {
        screenWidth_.store(frame.width());
        screenHeight_.store(frame.height());
    }
    scrollWheelObserver_ = NotificationCenter::defaultCenter().addObserver(
        AppController::scrollWheelNotification, nullptr,
        [this](const Notification& notification) { appEventScrollWheel(notification); });

    buildViews();
    makeCollaborators();
    checkPhotoLibraryAuthorization();

    // The views over the map stay in front of it, however it is tilted.
    launchView_->layer()->setZPosition(overlayControlsZ);
    filterButton_->setZPosition(overlayControlsZ);
    usageOverlayView_->layer()->setZPosition(usageOverlayZ);
    mapInfoView_->layer()->setZPosition(mapInfoViewZ);

    applyMessageBoxShift();
    mapInfoView_->mapViewController = this;

    updateFilterButton(true);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    statusBarHidden_ = true;
    view()->setBackgroundColor(MapViewSettings::isDarkMapMode() ? Qt::black : Qt::white);

    mapView_->setViewController(hostReference_);
    mapView_->setBackgroundView(backgroundView_);
    mapView_->setAngle(25);
    mapView_->limitAngle();
    // Pictures are fetched at the image size times the drawing scale: a size of 80 at a scale of
    // 2, for example, asks for 160.
    mapView_->setImageFetchSize(mapView_->imageSize() * MapViewSettings::drawingScale());
    mapView_->createImageCaches();
    mapView_->setCenter(mapViewCenter());

    {
        // The braces end the Edit here, so the window is free again before the background pass,
        // which writes it too, is queued.
        MapWindow::Edit edit = mapWindow_.edit();
        edit.clearCells();
        edit.setMaxSize(viewMapSizeForScreen());
        edit.publish();
    }
    activityIndicator_->layer()->setZPosition(activityIndicatorZ);

    if (auto library = PHPhotoLibrary::shared())
        library->registerChangeObserver(library_.get());
    if (!appDelegate_)
        return;
    // Goes through runInBackground and not straight to a queue, so that isIdle and the destructor
    // know of the pass.
    runInBackground([this] { library_->loadAndProcessLibrary(); });
}

// Siblings are added from back to front, with the map between its background and everything that
// covers it. The Z positions that viewDidLoad sets afterwards keep that order once the map is
// tilted.
void MapViewController::buildViews() {
    UIView* root = view();
    const QRectF bounds = root->bounds();
    root->setClipsToBounds(true);

    // No autoresizing: the map view gives the mini-map its bounds, centre
    // and transform. Resizing its transformed frame with the screen (the
    // navigation bar comes and goes above the map) turned its bounds into
    // the inverse of a huge projection, and the map's gaps went white.
    auto* background = new UIView(bounds);
    root->addSubview(background);
    backgroundView_ = background;

    mapView_ = new MapView(appDelegate_);
    root->addSubview(mapView_);

    launchView_ = filling(new UIView(bounds));
    launchView_->setBackgroundColor(MapViewSettings::isDarkMapMode() ? Qt::black : Qt::white);
    auto* emblem = new UIImageView(UIImage::named(QStringLiteral("LaunchView")));
    emblem->sizeToFit();
    emblem->setCenter(bounds.center());
    // Four flexible margins keep the emblem centred at its own size while the launch view
    // stretches around it.
    emblem->setAutoresizingMask(
        UIViewAutoresizing::flexibleLeftMargin | UIViewAutoresizing::flexibleRightMargin |
        UIViewAutoresizing::flexibleTopMargin | UIViewAutoresizing::flexibleBottomMargin);
    launchView_->addSubview(emblem);
    root->addSubview(launchView_);

    filterButton_ = std::make_unique<MapFilterButton>(
        *root, [this] { performSegue(QStringLiteral("Filter"), this); });

    usageOverlayView_ = filling(new UsageOverlayView(bounds));
    root->addSubview(usageOverlayView_);
    mapInfoView_ = filling(new MapInfoView(bounds));
    root->addSubview(mapInfoView_);
    // From here on, calls through messageBox_ reach a view. This has to happen before
    // checkPhotoLibraryAuthorization, whose message would otherwise only be logged.
    messageBox_.setBox(mapInfoView_);

    activityIndicator_ = new UIActivityIndicatorView();
    activityIndicator_->setHidesWhenStopped(true);
    activityIndicator_->setColor(MapViewSettings::isDarkMapMode() ? Qt::white : Qt::darkGray);
    root->addSubview(activityIndicator_);
    layoutOverlayViews();
}

// The callbacks are matched to the Screen structs by position, and many share a signature, so two
// swapped entries would still compile. They read the screen's members when they run, not now: the
// normalisation's setBlocked callback uses gestures_, which is made last, so no normalisation may
// run before this method ends.
void MapViewController::makeCollaborators() {
    normalization_ = std::make_unique<MapNormalization>(
        *mapView_, mapWindow_,
        MapNormalization::Screen{[this] { return viewMapSizeForScreen(); },
                                 [this] { return QSizeF(screenWidth(), screenHeight()); },
                                 [this](MapWindow::Edit& window) { fillViewMap(window); },
                                 [this](bool blocked) { gestures_->setBlocked(blocked); },
                                 [this] { return isMessageBoxHidden(); },
                                 [this] {
                                     if (activityIndicator_)
                                         activityIndicator_->startAnimating();
                                 }});
    // The selection flag is read and cleared in one atomic step. A change made after that step
    // sets it again and is kept for the next rebuild instead of being lost.
    rebuild_ = std::make_unique<GlobalMapRebuild>(
        appDelegate_, *library_, *mapView_, mapWindow_,
        GlobalMapRebuild::Screen{[this]() -> LibraryMessageBox& { return messageBox(); },
                                 [this] { return selectedCollectionsHasChanged.exchange(false); },
                                 [this] { return selectedAll(); },
                                 [this](bool all) { return updateGlobalMapLocalIdentifiers(all); },
                                 [this] { storeImageShownInMapCenter(); },
                                 [this] { resetMapViewLayout(); },
                                 [this] { return viewMapSizeForScreen(); },
                                 [this](MapWindow::Edit& window) { fillViewMap(window); },
                                 [this] { showIntroOrUsage(); }, [this] { showLibraryMissing(); },
                                 [this] { mapPresented(); }});
    gestures_ = std::make_unique<MapGestures>(
        *view(), *mapView_,
        MapGestures::Screen{[this] { normalizeMapView(false, false); },
                            [this] { return isMessageBoxHidden(); },
                            [this] { performSegue(imageViewSegue, this); }});
}

// The views made with filling stretch by their masks. The spinner keeps its natural size and is
// given no mask, so it is centred by hand after each layout.
void MapViewController::layoutOverlayViews() {
    const QRectF bounds = view()->bounds();
    if (activityIndicator_) {
        activityIndicator_->sizeToFit();
        activityIndicator_->setCenter(bounds.center());
    }
}

void MapViewController::applyMessageBoxShift() {
    // On small screens the box sits lower until the launch view goes. The
    // view only has its provisional size when it loads and takes the
    // window's at its first layout, so the shift follows the size until then.
    if (!launchView_ || launchView_->isHidden())
        return;
    // The constant is replaced, not added to, so repeated calls for the same size leave the box
    // where it is.
    const double shift = messageBoxShift(screenWidth(), screenHeight());
    debugLog(QStringLiteral("MapViewController: message box shift %1").arg(shift));
    mapInfoView_->effectViewCenterYConstraint->setConstant(shift);
}

void MapViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    if (!mapView_)
        return;
    layoutOverlayViews();
    // The page takes its first size (and the window's later ones) here when
    // no transition announced it.
    const QSizeF size = view()->bounds().size();
    // A layout that leaves the size alone stops here, otherwise each one would start a
    // normalisation. With 1280 x 800 stored and bounds of 1280 x 760 the heights differ, so the
    // map follows. After an announced transition the new size is already stored and nothing more
    // happens.
    if (size.width() > 0 && size.height() > 0 &&
        (size.width() != screenWidth() || size.height() != screenHeight()))
        followScreenSize(size);
}

void MapViewController::followScreenSize(const QSizeF& size) {
    // Stored before the other steps, since the box's shift and the window size asked for by the
    // normalisation are worked out from these two values.
    screenWidth_.store(size.width());
    screenHeight_.store(size.height());
    applyMessageBoxShift();
    placeMapForScreenSize(size);
    fitMapToScreen();
}

void MapViewController::placeMapForScreenSize(const QSizeF& size) {
    if (!mapView_)
        return;
    // The horizon shift depends on the height and goes into the centre on the next line, so it has
    // to be brought up to date first.
    mapView_->updateFixedOffsetY(size.height());
    mapView_->setCenter({size.width() / 2, size.height() / 2 + mapView_->fixedOffestY()});
    mapView_->updateTransform();
    mapView_->applyTransform();
}

void MapViewController::fitMapToScreen() {
    // While the global map has no cells there is nothing to cut a window from.
    if (!mapView_ || window().globalSize.isEmpty())
        return;
    // The zoom comes first, because the number of cells in the window depends on it
    // (viewMapSizeForScreen).
    mapView_->raiseZoomToFloor();
    normalizeMapView(false, false);
}

void MapViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    applyBarStyle(*this, mapBarLook(), animated);
    // The flag is only looked at here. It stays set until the rebuild takes it through its
    // callback, so the rebuild can still tell why it was asked for.
    if (selectedCollectionsHasChanged.load() || forceResortingOfMap()) {
        runInBackground([this] {
            // Taken inside the block, so waiting for a library pass to finish holds up the
            // background queue and not the main thread. It lasts until updateGlobalMap returns, as
            // that method expects its caller to hold the semaphore.
            LibraryProcessingHold hold(library_->processLibrarySemaphore());
            updateGlobalMap(false);
        });
    }
}

void MapViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (appDelegate_ && appDelegate_->window)
        appDelegate_->window->setBackgroundColor(Qt::black);
    if (mapView_)
        mapView_->setCenter(mapViewCenter());
    statusBarHidden_ = true;
    // Brings back the controls that viewWillDisappear fades to 0 over the same 0.3 seconds.
    UIView::animate(0.3, [this] { setOverlayControlsAlpha(1); });
    requestReviewIfAppropriate();
}

void MapViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    statusBarHidden_ = false;
    UIView::animate(0.3, [this] { setOverlayControlsAlpha(0); });
}

void MapViewController::setOverlayControlsAlpha(double alpha) {
    if (filterButton_)
        filterButton_->setAlpha(alpha);
    if (usageOverlayView_)
        usageOverlayView_->setAlpha(alpha);
}

// Returns nothing and does not stop the set-up: after a refusal viewDidLoad still goes on to build
// the window and queue the pass.
void MapViewController::checkPhotoLibraryAuthorization() {
    const PHAuthorizationStatus status = PHPhotoLibrary::authorizationStatus();
    switch (status) {
        case PHAuthorizationStatus::denied:
            showAccessDeniedMessage();
            return;
        case PHAuthorizationStatus::notDetermined:
            // Nobody has answered the permission question yet, so mode 1 is put in place both as
            // the default and as the stored setting before it is asked.
            ViewerSettings::setDefaultImageViewerMode(1);
            Settings::imageViewerMode.write(1);
            // The answer may arrive on another thread, so the message is shown from a main-queue
            // block.
            PHPhotoLibrary::requestAuthorization([this](PHAuthorizationStatus result) {
                if (result != PHAuthorizationStatus::authorized)
                    DispatchQueue::main().async([this] { showAccessDeniedMessage(); });
            });
            return;
        default:
            return;
    }
}

void MapViewController::placeTutorialForHelp() {
    // Help asked for while a message box is up: the tutorial the user asked
    // for shows, and takes the clicks, in front of the box instead of behind
    // it. Otherwise (the first launch's tour beside the progress box) the box
    // stays in front.
    usageOverlayView_->layer()->setZPosition(isMessageBoxHidden() ? usageOverlayZ
                                                                  : mapInfoViewZ + 1);
}

// Serves a refused permission and a missing folder alike: showLibraryMissing ends up here too, so
// both set the flag and show the same text.
void MapViewController::showAccessDeniedMessage() {
    library_->accessIsDenied.store(true);
    messageBox().show(accessDeniedMessage(), LibraryMessageBox::ButtonMode::none,
                      LibraryMessageBox::BackgroundMode::automatic,
                      NSLocalizedString(QStringLiteral("Access to Images Denied")), true, true);
}

void MapViewController::requestReviewIfAppropriate() {
    if (!filterButton_ || filterButton_->currentControl()->isHidden())
        return;
    if (Settings::userHasBeenAskedForReview.read())
        return;
    // The request comes from the tenth use on and only once: a count of 9 does nothing, a count of
    // 10 stores the flag, and later calls return at the test above.
    if (Settings::appUsageCount.read() > 9) {
        Settings::userHasBeenAskedForReview.write(true);
        // There is no store to review the program in: the request is only
        // recorded.
        debugLog("MapViewController: review requested");
    }
}

void MapViewController::updateFilterButton(bool hidden) {
    if (!filterButton_)
        return;
    auto* navigation = navigationController();
    // The button is also told whether the map is the top screen. Without a navigation controller
    // that is false.
    filterButton_->update(hidden, navigation && navigation->topViewController() == this);
}

void MapViewController::didReceiveMemoryWarning() {
    UIViewController::didReceiveMemoryWarning();
    releaseMapMemory();
}

// The waiting normalisation and the image fetching are called off before anything is dropped, so
// that they do not fill the memory again. The layer's contents, the backing image and the cache
// are then let go separately, since each can hold pictures of its own.
void MapViewController::releaseMapMemory() {
    debugLog("MapViewController: releasing the map's memory");
    normalization_->cancelWaiting();
    mapView_->abortImageFetching.store(true);
    mapView_->layer()->setContents(QImage());
    mapView_->dropBackingImage();
    mapView_->clearImageCache();
    // The spinner covers the pause of 2.0 * 1000 = 2000 ms. The timer below has this screen as its
    // context, so its call is dropped if the screen goes first.
    activityIndicator_->startAnimating();
    // The pause lets the memory go before the map is drawn again; a timer
    // keeps the window responsive meanwhile instead of sleeping on it.
    QTimer::singleShot(static_cast<int>(releaseMapMemoryPause * 1000), this,
                       [this] { normalizeMapView(true, false); });
}

void MapViewController::viewWillTransitionToSize(
    const QSizeF& size, UIViewControllerTransitionCoordinator& coordinator) {
    UIViewController::viewWillTransitionToSize(size, coordinator);
    // Stored at once and not at the transition's end, so a layout in between finds no difference
    // in size and does not start a second fit.
    screenWidth_.store(size.width());
    screenHeight_.store(size.height());
    applyMessageBoxShift();
    coordinator.animateAlongsideTransition([this, size] { placeMapForScreenSize(size); },
                                           [this] { fitMapToScreen(); });
}

std::vector<QObject*> MapViewController::navigationStack() {
    std::vector<QObject*> stack;
    if (auto* navigation = navigationController()) {
        for (UIViewController* controller : navigation->viewControllers())
            stack.push_back(controller);
    } else {
        // Without a navigation controller the screen stands alone, so callers still get the map.
        stack.push_back(this);
    }
    return stack;
}

void MapViewController::showLibraryMissing() {
    // Shown from a queued block: the folder may be back already.
    if (!library_->libraryIsMissing())
        return;
    // The pop is not animated and comes first, because updateFilterButton below asks whether the
    // map is the top screen.
    if (UINavigationController* navigation = navigationController()) {
        if (navigation->topViewController() != this)
            navigation->popToViewController(this, false);
    }
    if (appDelegate_)
        appDelegate_->collectionInfosHasKeyAssets = false;
    updateFilterButton(true);
    showAccessDeniedMessage();
    // A start that finds the library missing draws no map: the pass shows
    // this instead, without a rebuild that would present it.
    mapPresented();
}

void MapViewController::setIdleTimerDisabled(bool disabled) {
    UIApplication::shared().setIdleTimerDisabled(disabled);
}

void MapViewController::resumeLibraryPass() {
    library_->resumeLibraryPass();
}

void MapViewController::stopActivityIndicator() {
    if (activityIndicator_)
        activityIndicator_->stopAnimating();
}

void MapViewController::setViewBackgroundColor(const QColor& colour) {
    // A colour that arrives before the view has loaded is dropped; viewDidLoad chooses one from
    // the map mode itself.
    if (isViewLoaded())
        view()->setBackgroundColor(colour);
}

double MapViewController::viewHeight() const {
    return screenHeight();
}

QPointF MapViewController::viewCenter() const {
    return {screenWidth() / 2, screenHeight() / 2};
}

UIView* MapViewController::mapInfoViewGestureView() const {
    // The screen's view, which holds the map's recognisers.
    return mapView_ ? mapView_->superview() : nullptr;
}

bool MapViewController::isLaunchViewHidden() const {
    // A launch view that has not been built yet counts as not hidden.
    return launchView_ && launchView_->isHidden();
}

// On a 1280 x 800 screen with a horizon shift of 60 this gives (640, 400 + 60) = (640, 460).
// Before the map view exists the shift counts as 0.
QPointF MapViewController::mapViewCenter() const {
    const double offsetY = mapView_ ? mapView_->fixedOffestY() : 0;
    return viewCenter() + QPointF(0, offsetY);
}

bool MapViewController::selectedAll() const {
    const AppDelegate* d = appDelegate_;
    return d &&
           selectedCollections(CollectionSelection::selectedCollectionType(), d->yearInfos.get(),
                               d->collectionInfos.get(), d->smartCollectionInfos.get())
               .all;
}

bool MapViewController::updateGlobalMapLocalIdentifiers(bool all) {
    if (!appDelegate_)
        return true;
    // The set shown so far goes in for comparison, and the new one is stored only when it differs,
    // so an unchanged selection leaves the shared set untouched.
    const GlobalMapIdentifiers ids =
        updatedGlobalMapIdentifiers(globalMapRecords(*appDelegate_, store()->imageInfos()), all,
                                    library_->globalMapLocalIdentifiers.get());
    if (ids.changed)
        library_->globalMapLocalIdentifiers.set(ids.shown);
    debugLog(QStringLiteral("updateGlobalMapLocalIdentifiers: %1 identifiers, changed %2")
                 .arg(ids.shown.size())
                 .arg(ids.changed));
    return ids.changed;
}

void MapViewController::updateGlobalMap(bool animated) {
    // There is no rebuild object until the view has loaded, and a request made earlier does
    // nothing.
    if (rebuild_)
        rebuild_->run(animated);
}

void MapViewController::resetMapViewLayout() {
    const QSizeF size = mapView_->mapSize();
    mapView_->setBounds({0, 0, size.width(), size.height()});
    mapView_->setCenter(mapViewCenter());
    // A pan left over from the previous map would shift the new one, so it is cleared before the
    // background is drawn.
    mapView_->setOffset({0, 0});
    mapView_->drawBackground();
}

void MapViewController::whenFirstPresented(std::function<void()> work) {
    firstPresented_ = std::move(work);
}

void MapViewController::mapPresented() {
    // The work is moved out of the member before it is called. It therefore runs once however many
    // rebuilds follow, and finds the member empty if it leads back here.
    if (firstPresented_)
        std::exchange(firstPresented_, nullptr)();
}

// Hiding the launch view also ends the start-up shift, since applyMessageBoxShift returns once it
// is hidden. The first call shows the intro, marks it seen and marks the usage tour unseen. Later
// calls then take the second branch and show the tour at its current step, until the usage setting
// is stored as true.
void MapViewController::showIntroOrUsage() {
    if (launchView_)
        launchView_->setHidden(true);
    if (!Settings::userHasSeenIntro.read()) {
        Settings::userHasSeenIntro.write(true);
        Settings::userHasSeenUsage.write(false);
        usageOverlayView_->show(UsageOverlayView::GestureInfo::intro, true);
    } else if (!Settings::userHasSeenUsage.read()) {
        usageOverlayView_->show(usageOverlayView_->currentInfo);
    }
}

// Worked out afresh on each call, because the zoom and the screen size both change while the map
// is in use.
GridSize MapViewController::viewMapSizeForScreen() const {
    return viewMapSize(screenWidth(), screenHeight(), mapView_->imageSize(), mapView_->zoom());
}

MapWindowSnapshot MapViewController::window() const {
    return mapWindow_.snapshot();
}

// The caller holds the Edit. The map view gets its cells during the cut, and the window is
// published only after that, so readers of the snapshot do not get ahead of the map view. When
// nothing was cut, the last published window stands.
void MapViewController::fillViewMap(MapWindow::Edit& window) {
    const bool cut = window.cut(
        [this](const Map& cells, GridPosition origin) { mapView_->setMap(cells, origin); });
    if (cut)
        window.publish();
}

void MapViewController::showImageInMap(const PHAsset& asset) {
    const auto record = store()->imageInfos().value(asset.localIdentifier());
    if (!record)
        return;
    // Held from the size check to the drawing, so that a rebuild cannot replace the global map in
    // between and make the checked position wrong.
    MapWindow::Edit edit = mapWindow_.edit();
    const GridSize global = edit.globalSize();
    const ImageMapPosition position = record->mapPosition();
    // Positions count from 0: in a map 40 cells wide, x from 0 to 39 passes while -1 and 40 are
    // refused. An asset without a valid place leaves the window as it was.
    if (global.isEmpty() || position.x < 0 || position.x >= global.width || position.y < 0 ||
        position.y >= global.height)
        return;
    edit.setCentre({position.x, position.y});
    fillViewMap(edit);
    // The image's cell is now the window's centre, so a remaining pan would push it away from the
    // middle.
    mapView_->setOffset({0, 0});
    mapView_->drawMap();
}

void MapViewController::storeImageShownInMapCenter() {
    if (!appDelegate_ || !mapView_)
        return;
    // Takes the view point {0, 0} back through the tilt, zoom and horizon shift to a point on the
    // map. If there is none, or no record lies there, the identifier stored earlier is kept.
    const auto projected =
        viewToMapPoint({0, 0}, mapView_->usedAngle(), mapView_->zoom(), mapView_->fixedOffestY());
    if (!projected)
        return;
    // infoOfSelectedImage takes no argument and works from this member, so the position must be
    // set before the call. It replaces whatever was selected before.
    mapView_->selectedPosition = mapViewPoint(*projected, mapView_->mapSize(), mapView_->offset());
    const auto record = mapView_->infoOfSelectedImage();
    if (!record)
        return;
    if (const auto asset = record->asset())
        appDelegate_->localIdentifierShownInMapCenter.set(asset->localIdentifier());
}

GridSize MapViewController::globalMapSize() const {
    return mapWindow_.snapshot().globalSize;
}

Map MapViewController::globalMap() const {
    // Returned by value, because the snapshot it is read from ends with this statement.
    return *mapWindow_.snapshot().globalMap;
}

double MapViewController::minimumZoom(double pitch) const {
    // The qualifier is needed: the bare name would find this member and not the free function.
    return vorla::minimumZoom(Settings::limitZoom.value(), globalMapSize(), screenWidth(),
                              screenHeight(), pitch);
}

void MapViewController::normalizeMapView(bool redraw, bool reapplyTransform) {
    // Null before the view has loaded and again once the destructor has dropped it, so requests
    // from work that is still finishing then end here.
    if (normalization_)
        normalization_->request(redraw, reapplyTransform);
}

void MapViewController::waitForNormalizingQueue() {
    if (normalization_)
        normalization_->waitUntilRun();
}

void MapViewController::fetchKeyAsset(const std::shared_ptr<CollectionInfo>& record) {
    library_->fetchKeyAsset(record);
}

void MapViewController::showTutorialAtPan() {
    usageOverlayView_->show(UsageOverlayView::GestureInfo::pan, false);
}

// Before the view loads neither form exists, which shows as hidden.
bool MapViewController::filterButtonsHidden() const {
    return !filterButton_ || filterButton_->isHidden();
}

// The list gives keys to zooming only; the tilt, reset and help actions are reached by their
// registered names.
std::vector<UIKeyCommand> MapViewController::keyCommands() const {
    return {
        {UIKeyInput::upArrow, UIKeyModifierFlags::shift, QStringLiteral("zoomIn:"), QString()},
        {UIKeyInput::downArrow, UIKeyModifierFlags::shift, QStringLiteral("zoomOut:"), QString()},
    };
}

// This and the four actions after it need a loaded view, as gestures_ is null until
// makeCollaborators has run.
void MapViewController::zoomIn() {
    gestures_->zoomIn();
}

void MapViewController::zoomOut() {
    gestures_->zoomOut();
}

void MapViewController::increaseTiltAngle() {
    gestures_->increaseTiltAngle();
}

void MapViewController::decreaseTiltAngle() {
    gestures_->decreaseTiltAngle();
}

void MapViewController::resetZoom() {
    gestures_->resetZoom();
}

void MapViewController::showHelp() {
    // The stacking is settled before the tutorial shows, going by whether a message box is up at
    // this moment.
    placeTutorialForHelp();
    usageOverlayView_->show(UsageOverlayView::GestureInfo::pan, false);
    // With the usage tour unseen and the intro seen, the next showIntroOrUsage goes on with the
    // tour and does not start the intro.
    Settings::userHasSeenUsage.write(false);
    Settings::userHasSeenIntro.write(true);
}

void MapViewController::appEventScrollWheel(const Notification& notification) {
    // Covered by another screen, the map is not in the window.
    if (!isViewLoaded() || !isShown() || !view()->window())
        return;
    // A notification that carries no wheel event is ignored.
    if (const std::optional<AppEvent> event =
            AppController::scrollWheelEvent(notification.userInfo))
        gestures_->wheel(*event);
}

void MapViewController::touchesBegan(const UITouchSet&, UIEvent*) {
    if (gestures_)
        gestures_->touchesBegan();
}

// Only a destination that is an ImageViewerEntry is given an asset; other segues pass through with
// the base class's handling alone.
void MapViewController::prepare(UIStoryboardSegue& segue, QObject* sender) {
    UIViewController::prepare(segue, sender);
    auto* viewer = dynamic_cast<ImageViewerEntry*>(segue.destination());
    if (!viewer)
        return;
    // Reads the map view's selection as it stands now, so it has to be set before the segue is
    // performed. Without a record or an asset the segue still goes on, and the viewer gets no
    // initial asset from here.
    const auto record = mapView_->infoOfSelectedImage();
    if (!record)
        return;
    debugLog("prepare: the viewer opens the selected image");
    if (const auto asset = record->asset())
        viewer->setInitialAsset(*asset);
}

}  // namespace vorla
