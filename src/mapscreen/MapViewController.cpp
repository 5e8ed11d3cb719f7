#include "mapscreen/MapViewController.h"

#include "mapscreen/UsageOverlayView.h"
#include "mapview/MapView.h"
#include "model/AppDelegate.h"
#include "model/MapViewSettings.h"
#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "navigation/BarStyle.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIVisualEffectView.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>

namespace vorla {

namespace {

// The filter button's plate in the top-right corner, centred in the ring
// by which the tutorial points at it.
constexpr double filterButtonSize = 44;
constexpr double filterButtonMargin = UsageOverlayView::selectionRingMargin +
                                      UsageOverlayView::selectionRingSize / 2 -
                                      filterButtonSize / 2;

// The stacking of the views over the tilted map.
constexpr double overlayControlsZ = 2000;
constexpr double usageOverlayZ = 2001;
constexpr double mapInfoViewZ = 2002;
constexpr double activityIndicatorZ = 10000;

// A Linux desktop has no privacy panel to grant access in: the library is
// a folder, and what the user can do is name one that can be read.
QString accessDeniedMessage() {
    const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    const QString folder = library ? library->libraryFolder() : QString();
    return NSLocalizedString(
               QStringLiteral("Vorla cannot read the photo folder %1: it is missing or cannot "
                              "be read. To show another folder, start Vorla with ./run.sh "
                              "FOLDER or set VORLA_LIBRARY to it."))
        .arg(QDir::toNativeSeparators(folder));
}

}  // namespace

// Forwards to the screen's message box once its view has loaded; before that
// there is nothing to show and the box counts as hidden. The box is made on
// the main thread before any background work starts and lives as long as
// the screen's view.
class MapViewController::MessageBox final : public LibraryMessageBox {
  public:
    explicit MessageBox(const MapViewController& screen) : screen_(screen) {}

    void show(const QString& message, ButtonMode buttonMode, BackgroundMode backgroundMode,
              const QString& title, bool resize, bool animated) override {
        if (MapInfoView* box = screen_.mapInfoView_)
            box->show(message, buttonMode, backgroundMode, title, resize, animated);
        else
            debugLog(QStringLiteral("Message box before the view: %1: %2").arg(title, message));
    }
    void setMessage(const QString& text, bool displayOnly) override {
        if (MapInfoView* box = screen_.mapInfoView_)
            box->setMessage(text, displayOnly);
    }
    void dismiss(bool force, bool immediately) override {
        if (MapInfoView* box = screen_.mapInfoView_)
            box->dismiss(force, immediately);
    }
    ButtonMode buttonMode() const override {
        const MapInfoView* box = screen_.mapInfoView_;
        return box ? box->buttonMode() : ButtonMode::none;
    }
    void setButtonMode(ButtonMode mode) override {
        if (MapInfoView* box = screen_.mapInfoView_)
            box->setButtonMode(mode);
    }
    bool isShowingWaitingInfo() const override {
        const MapInfoView* box = screen_.mapInfoView_;
        return box && box->isShowingWaitingInfo.load();
    }
    bool isHidden() const override { return screen_.isMessageBoxHidden(); }

  private:
    const MapViewController& screen_;
};

MapViewController::MapViewController(AppDelegate* appDelegate)
    : appDelegate_(appDelegate),
      library_(std::make_unique<LibraryProcessor>(appDelegate, *this)),
      messageBox_(std::make_unique<MessageBox>(*this)),
      hostReference_(static_cast<MapViewHost*>(this), [](MapViewHost*) {}) {
    const QRectF screen = UIScreen::main().bounds();
    screenWidth_.store(screen.width());
    screenHeight_.store(screen.height());
    registerUnwindAction(unwindAction, [](UIStoryboardSegue&) {});
    registerUnwindAction(unwindShowAssetAction, [this](UIStoryboardSegue&) {
        if (activityIndicator_)
            activityIndicator_->startAnimating();
    });
    registerAction(QStringLiteral("zoomIn:"), [this](QObject*) { zoomIn(); });
    registerAction(QStringLiteral("zoomOut:"), [this](QObject*) { zoomOut(); });
    registerAction(QStringLiteral("increaseTiltAngle:"), [this](QObject*) { increaseTiltAngle(); });
    registerAction(QStringLiteral("decreaseTiltAngle:"), [this](QObject*) { decreaseTiltAngle(); });
    registerAction(QStringLiteral("resetZoom:"), [this](QObject*) { resetZoom(); });
    registerAction(QStringLiteral("showHelp:"), [this](QObject*) { showHelp(); });
}

MapViewController::~MapViewController() {
    input_.reset();
    if (scrollWheelObserver_)
        NotificationCenter::defaultCenter().removeObserver(scrollWheelObserver_);
    if (auto library = PHPhotoLibrary::shared())
        library->unregisterChangeObserver(library_.get());
    // Queued work refers to this screen; let what runs end, turning the
    // event loop, since that work may wait for the main queue.
    if (mapView_)
        mapView_->abortImageFetching.store(true);
    normalization_.reset();
    while (!isIdle())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    hostReference_.reset();
}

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
    return *messageBox_;
}

void MapViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const QRectF frame = view()->frame();
    if (frame.width() > 0 && frame.height() > 0) {
        screenWidth_.store(frame.width());
        screenHeight_.store(frame.height());
    }
    scrollWheelObserver_ = NotificationCenter::defaultCenter().addObserver(
        AppController::scrollWheelNotification, nullptr,
        [this](const Notification& notification) { appEventScrollWheel(notification); });

    buildViews();
    makeNormalization();
    addGestureRecognizers();
    checkPhotoLibraryAuthorization();

    // The views over the map stay in front of it, however it is tilted.
    launchView_->layer()->setZPosition(overlayControlsZ);
    filterButtonEffectView_->layer()->setZPosition(overlayControlsZ);
    filterButtonTransparent_->layer()->setZPosition(overlayControlsZ);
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
    mapView_->setAppDelegate(appDelegate_);
    mapView_->setBackgroundView(backgroundView_);
    mapView_->setAngle(25);
    mapView_->limitAngle();
    mapView_->setImageFetchSize(mapView_->imageSize() * MapViewSettings::drawingScale());
    mapView_->createImageCaches();
    mapView_->setCenter(mapViewCenter());

    {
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
    runInBackground([this] {
        // The archives load while the library reads its catalog (a fetch
        // waits for that); only the pass needs the catalog. On a first start
        // the catalog is empty until the first scan has read the folder: an
        // empty library then only means "not read yet", and the pass must
        // not show "No Images" for it.
        library_->loadAndProcessLibrary([] {
            if (auto library = PHPhotoLibrary::shared()) {
                if (!library->hasScanned() && PHAsset::fetchAssets().count() == 0)
                    library->waitUntilScanned();
            }
        });
    });
}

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

    mapView_ = new MapView();
    root->addSubview(mapView_);

    launchView_ = new UIView(bounds);
    launchView_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                     UIViewAutoresizing::flexibleHeight);
    launchView_->setBackgroundColor(MapViewSettings::isDarkMapMode() ? Qt::black : Qt::white);
    auto* emblem = new UIImageView(UIImage::named(QStringLiteral("LaunchView")));
    emblem->sizeToFit();
    emblem->setCenter(bounds.center());
    emblem->setAutoresizingMask(
        UIViewAutoresizing::flexibleLeftMargin | UIViewAutoresizing::flexibleRightMargin |
        UIViewAutoresizing::flexibleTopMargin | UIViewAutoresizing::flexibleBottomMargin);
    launchView_->addSubview(emblem);
    root->addSubview(launchView_);

    const QRectF plate(bounds.width() - filterButtonMargin - filterButtonSize, filterButtonMargin,
                       filterButtonSize, filterButtonSize);
    filterButtonEffectView_ = new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::regular});
    filterButtonEffectView_->setFrame(plate);
    filterButtonEffectView_->setAutoresizingMask(UIViewAutoresizing::flexibleLeftMargin);
    filterButtonEffectView_->layer()->setCornerRadius(filterButtonSize / 2);
    filterButtonEffectView_->setClipsToBounds(true);
    filterButton_ = new UIButton(UIButtonType::custom, {0, 0, filterButtonSize, filterButtonSize});
    filterButtonEffectView_->contentView()->addSubview(filterButton_);
    root->addSubview(filterButtonEffectView_);

    filterButtonTransparent_ = new UIButton(UIButtonType::custom, plate);
    filterButtonTransparent_->setAutoresizingMask(UIViewAutoresizing::flexibleLeftMargin);
    filterButtonTransparent_->setImage(UIImage::named(QStringLiteral("SelectionWhite")),
                                       UIControlState::normal);
    root->addSubview(filterButtonTransparent_);
    const auto openFilter = [this](QObject*) { performSegue(QStringLiteral("Filter"), this); };
    filterButton_->addAction(UIControlEvents::touchUpInside, openFilter);
    filterButtonTransparent_->addAction(UIControlEvents::touchUpInside, openFilter);

    usageOverlayView_ = new UsageOverlayView(bounds);
    usageOverlayView_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                           UIViewAutoresizing::flexibleHeight);
    root->addSubview(usageOverlayView_);

    mapInfoView_ = new MapInfoView(bounds);
    mapInfoView_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                      UIViewAutoresizing::flexibleHeight);
    root->addSubview(mapInfoView_);

    activityIndicator_ = new UIActivityIndicatorView();
    activityIndicator_->setHidesWhenStopped(true);
    activityIndicator_->setColor(MapViewSettings::isDarkMapMode() ? Qt::white : Qt::darkGray);
    root->addSubview(activityIndicator_);
    layoutOverlayViews();
}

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
    if (size.width() > 0 && size.height() > 0 &&
        (size.width() != screenWidth() || size.height() != screenHeight()))
        followScreenSize(size);
}

void MapViewController::followScreenSize(const QSizeF& size) {
    screenWidth_.store(size.width());
    screenHeight_.store(size.height());
    applyMessageBoxShift();
    mapView_->updateFixedOffsetY(size.height());
    mapView_->setCenter(mapViewCenter());
    mapView_->updateTransform();
    mapView_->applyTransform();
    if (window().globalSize.isEmpty())
        return;
    raiseZoomToFloor();
    normalizeMapView(false, false);
}

void MapViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    applyBarStyle(*this, mapBarLook(), animated);
    if (selectedCollectionsHasChanged.load() || forceResortingOfMap()) {
        runInBackground([this] {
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
    UIView::animate(0.3, [this] { setOverlayControlsAlpha(1); });
    requestReviewIfAppropriate();
}

void MapViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    statusBarHidden_ = false;
    UIView::animate(0.3, [this] { setOverlayControlsAlpha(0); });
}

void MapViewController::setOverlayControlsAlpha(double alpha) {
    if (filterButtonEffectView_)
        filterButtonEffectView_->setAlpha(alpha);
    if (filterButtonTransparent_)
        filterButtonTransparent_->setAlpha(alpha);
    if (usageOverlayView_)
        usageOverlayView_->setAlpha(alpha);
}

void MapViewController::checkPhotoLibraryAuthorization() {
    const PHAuthorizationStatus status = PHPhotoLibrary::authorizationStatus();
    switch (status) {
        case PHAuthorizationStatus::denied:
            showAccessDeniedMessage();
            return;
        case PHAuthorizationStatus::notDetermined:
            ViewerSettings::setDefaultImageViewerMode(1);
            Settings::imageViewerMode.write(1);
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

void MapViewController::showAccessDeniedMessage() {
    library_->accessIsDenied.store(true);
    messageBox().show(accessDeniedMessage(), LibraryMessageBox::ButtonMode::none,
                      LibraryMessageBox::BackgroundMode::automatic,
                      NSLocalizedString(QStringLiteral("Access to Images Denied")), true, true);
}

void MapViewController::requestReviewIfAppropriate() {
    const bool transparent = Settings::filterButtonMode.value() == 2;
    UIView* control = transparent ? static_cast<UIView*>(filterButtonTransparent_)
                                  : static_cast<UIView*>(filterButtonEffectView_);
    if (!control || control->isHidden())
        return;
    if (Settings::userHasBeenAskedForReview.read())
        return;
    if (Settings::appUsageCount.read() > 9) {
        Settings::userHasBeenAskedForReview.write(true);
        // There is no store to review the program in: the request is only
        // recorded.
        debugLog("MapViewController: review requested");
    }
}

void MapViewController::updateFilterButton(bool hidden) {
    if (!filterButtonEffectView_ || !filterButtonTransparent_)
        return;
    const long long mode = Settings::filterButtonMode.value();
    UIView* current = mode == 2 ? static_cast<UIView*>(filterButtonTransparent_)
                                : static_cast<UIView*>(filterButtonEffectView_);
    const bool fadeIn = current->isHidden() && !hidden;
    if (fadeIn) {
        filterButtonEffectView_->setAlpha(0);
        filterButtonTransparent_->setAlpha(0);
    }
    switch (mode) {
        case 2:
            filterButtonEffectView_->setHidden(true);
            filterButtonTransparent_->setHidden(hidden);
            break;
        case 1:
        case 0:
            filterButton_->setImage(UIImage::named(mode == 1 ? QStringLiteral("SelectionWhite")
                                                             : QStringLiteral("SelectionBlack")),
                                    UIControlState::normal);
            filterButtonEffectView_->setHidden(hidden);
            filterButtonTransparent_->setHidden(true);
            break;
        default:
            break;
    }
    auto* navigation = navigationController();
    if (fadeIn && navigation && navigation->topViewController() == this) {
        UIView::animate(0.3, [this] {
            filterButtonEffectView_->setAlpha(1);
            filterButtonTransparent_->setAlpha(1);
        });
    }
}

void MapViewController::didReceiveMemoryWarning() {
    UIViewController::didReceiveMemoryWarning();
    releaseMapMemory();
}

void MapViewController::releaseMapMemory() {
    debugLog("MapViewController: releasing the map's memory");
    normalization_->cancelWaiting();
    mapView_->abortImageFetching.store(true);
    mapView_->layer()->setContents(QImage());
    mapView_->dropBackingImage();
    mapView_->clearImageCache();
    activityIndicator_->startAnimating();
    // The pause lets the memory go before the map is drawn again; a timer
    // keeps the window responsive meanwhile instead of sleeping on it.
    QTimer::singleShot(static_cast<int>(releaseMapMemoryPause * 1000), this,
                       [this] { normalizeMapView(true, false); });
}

void MapViewController::viewWillTransitionToSize(
    const QSizeF& size, UIViewControllerTransitionCoordinator& coordinator) {
    UIViewController::viewWillTransitionToSize(size, coordinator);
    screenWidth_.store(size.width());
    screenHeight_.store(size.height());
    applyMessageBoxShift();
    coordinator.animateAlongsideTransition(
        [this, size] {
            if (!mapView_)
                return;
            mapView_->updateFixedOffsetY(size.height());
            mapView_->setCenter({size.width() / 2, size.height() / 2 + mapView_->fixedOffestY()});
            mapView_->updateTransform();
            mapView_->applyTransform();
        },
        [this] {
            if (!mapView_ || window().globalSize.isEmpty())
                return;
            raiseZoomToFloor();
            normalizeMapView(false, false);
        });
}

std::vector<QObject*> MapViewController::navigationStack() {
    std::vector<QObject*> stack;
    if (auto* navigation = navigationController()) {
        for (UIViewController* controller : navigation->viewControllers())
            stack.push_back(controller);
    } else {
        stack.push_back(this);
    }
    return stack;
}

void MapViewController::showLibraryMissing() {
    // Shown from a queued block: the folder may be back already.
    if (!library_->libraryIsMissing())
        return;
    if (UINavigationController* navigation = navigationController()) {
        if (navigation->topViewController() != this)
            navigation->popToViewController(this, false);
    }
    if (appDelegate_)
        appDelegate_->collectionInfosHasKeyAssets = false;
    updateFilterButton(true);
    showAccessDeniedMessage();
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
    return launchView_ && launchView_->isHidden();
}

QPointF MapViewController::mapViewCenter() const {
    const double offsetY = mapView_ ? mapView_->fixedOffestY() : 0;
    return viewCenter() + QPointF(0, offsetY);
}

}  // namespace vorla
