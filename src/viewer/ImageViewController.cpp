#include "viewer/ImageViewController.h"

#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgView.h"
#include "imageviews/ImgViewProtocol.h"
#include "imageviews/LivePhotoView.h"
#include "model/AppController.h"
#include "model/AppDelegate.h"
#include "model/CollectionSelection.h"
#include "model/ImageInfo.h"
#include "model/Settings.h"
#include "model/SmartCollectionInfo.h"
#include "model/ViewerSettings.h"
#include "model/YearInfo.h"
#include "navigation/HelpAction.h"
#include "navigation/MapScreenServices.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Localization.h"
#include "platform/ui/PHLivePhotoView.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIHoverGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UILongPressGestureRecognizer.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIVisualEffectView.h"
#include "platform/ui/UIWidgetView.h"
#include "viewer/AnchorView.h"
#include "viewer/GeographicMapViewController.h"
#include "viewer/PickerViewController.h"
#include "viewer/ViewerDisplay.h"
#include "viewer/ViewerExport.h"
#include "viewer/ViewerFavorites.h"
#include "viewer/ViewerInfo.h"
#include "viewer/ViewerInput.h"
#include "viewer/ViewerLayout.h"
#include "viewer/ViewerLibraryEditing.h"
#include "viewer/ViewerOverlays.h"
#include "viewer/ViewerSearches.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace vorla {

namespace {

constexpr double fadeDuration = 0.3;
constexpr unsigned flexibleAll = 63;

bool isLivePhoto(const PHAsset& asset) {
    return (asset.mediaSubtypes() & PHAssetMediaSubtype::photoLive) != 0;
}

}  // namespace

ImageViewController::ImageViewController() {
    // The page lies under the navigation bar, so that showing and hiding
    // the bar does not resize the page and refit the image; set before the
    // navigation controller first lays the page out.
    setEdgesForExtendedLayout(UIRectEdge::top);
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
    registerAction(previousPhotoAction, [this](QObject*) { previousPhoto(); });
    registerAction(nextPhotoAction, [this](QObject*) { nextPhoto(); });
    registerAction(zoomInAction, [this](QObject*) {
        if (containerView_ && containerView_->centerView)
            zoom(true, keyZoomFactor, containerView_->centerView->center());
    });
    registerAction(zoomOutAction, [this](QObject*) {
        if (containerView_ && containerView_->centerView)
            zoom(true, 1 / keyZoomFactor, containerView_->centerView->center());
    });
    registerAction(resetZoomAction, [this](QObject*) { resetZoom(); });
    registerAction(startSlideshowAction, [this](QObject*) { startSlideshow(); });
}

ImageViewController::~ImageViewController() {
    if (wheelObserver_)
        NotificationCenter::defaultCenter().removeObserver(wheelObserver_);
}

// ---- Life cycle ----------------------------------------------------------

void ImageViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    QPointer<ImageViewController> self = this;
    wheelObserver_ = NotificationCenter::defaultCenter().addObserver(
        AppController::scrollWheelNotification, nullptr, [self](const Notification& note) {
            // Posted on the main thread by the event adapter.
            if (self)
                self->appEventScrollWheel(note.userInfo);
        });

    UIView* root = view();

    containerView_ = new ImgContainerView(root->bounds());
    containerView_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                        UIViewAutoresizing::flexibleHeight);
    root->addSubview(containerView_);
    containerView_->setDelegate(this);
    // Holding the mouse on a live photo plays it while held.
    auto* hold = new UILongPressGestureRecognizer(
        [this](UIGestureRecognizer* press) { longPressGestureRecognized(press->state()); });
    hold->setMinimumPressDuration(0.5);
    containerView_->addGestureRecognizer(hold);
    // The wheel zooms around the pointer.
    root->addGestureRecognizer(new UIHoverGestureRecognizer([this](UIGestureRecognizer* hover) {
        if (!containerView_)
            return;
        if (const auto centre = zoomCentreFromHover(hover->locationInView(containerView_)))
            containerView_->mousePosition = *centre;
    }));

    titleView_ = new UIView(QRectF(0, 0, 240, 40));
    titleLabel_ = new UILabel(QRectF(0, 0, 240, 22));
    titleLabel_->setTextAlignment(NSTextAlignment::center);
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    dateLabel_ = new UILabel(QRectF(0, 22, 240, 18));
    dateLabel_->setTextAlignment(NSTextAlignment::center);
    // The desktop's font may be sized in pixels, which leaves no point size
    // to scale.
    QFont small = dateLabel_->font();
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.85);
    else
        small.setPixelSize(std::max(1, int(std::lround(small.pixelSize() * 0.85))));
    dateLabel_->setFont(small);
    titleView_->addSubview(titleLabel_);
    titleView_->addSubview(dateLabel_);
    navigationItem().setTitleView(titleView_);

    gotoMapButton_ = new UIBarButtonItem(NSLocalizedString(QStringLiteral("Map")), this);
    updateGotoMapButton();
    gotoMapButton_->setTarget([this](QObject* sender) { gotoMap(sender); });
    navigationItem().setRightBarButtonItem(gotoMapButton_);

    appDelegate_ = AppDelegate::shared();
    if (appDelegate_)
        store_ = appDelegate_->store.get();

    buildToolbar();
    buildPlayViewAndBadge();
    // The spinner while the map is made ready or an export session writes,
    // above all in the middle (kept there by each layout).
    activityIndicator_ = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::large);
    activityIndicator_->setCenter(root->bounds().center());
    root->addSubview(activityIndicator_);
    setUpExport();
    updateHistoryButtons();
    if (UINavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false);

    if (initialTitle_)
        displayTitle(*initialTitle_);
    else
        titleLabel_->setText(QString());
    dateLabel_->setText(QString());
    applyViewerMode();
    if (initialAsset_)
        showInitialAsset(*initialAsset_);
}

void ImageViewController::buildToolbar() {
    const auto button = [this](const QString& title, std::function<void(QObject*)> action = {}) {
        auto* item = new UIBarButtonItem(NSLocalizedString(title), this);
        if (action)
            item->setTarget(std::move(action));
        item->setEnabled(false);
        return item;
    };
    const auto space = [this](bool flexible) {
        auto* item = new UIBarButtonItem(
            flexible ? UIBarButtonSystemItem::flexibleSpace : UIBarButtonSystemItem::fixedSpace,
            this);
        if (!flexible)
            toolbarSpaces_.push_back(item);
        return item;
    };
    showHistoryOverlayButton_ = button(QStringLiteral("History"), [this](QObject*) {
        overlays_->showHistoryOverlay();
        layoutBarsAndOverlays();
    });
    showHistoryOverlayButton_->setEnabled(true);
    historyBackButton_ = button(QStringLiteral("Back"), [this](QObject*) { historyBack(); });
    historyFwdButton_ = button(QStringLiteral("Forward"), [this](QObject*) { historyFwd(); });
    previousButton_ = button(QStringLiteral("Previous"), [this](QObject*) { previousPhoto(); });
    nextButton_ = button(QStringLiteral("Next"), [this](QObject*) { nextPhoto(); });
    playButton_ = button(QStringLiteral("Play"));
    infoButton_ = button(QStringLiteral("Info"), [this](QObject*) { showInfo(); });
    locationButton_ =
        button(QStringLiteral("Location"), [this](QObject* sender) { showLocation(sender); });
    showInMapButton_ =
        button(QStringLiteral("Show in Map"), [this](QObject* sender) { showInMap(sender); });
    searchSimilarButton_ = button(QStringLiteral("Similar"));
    searchNearbyButton_ = button(QStringLiteral("Nearby"));
    showMoreOverlayButton_ = button(QStringLiteral("More"), [this](QObject*) {
        overlays_->showMoreOverlay();
        layoutBarsAndOverlays();
    });
    showMoreOverlayButton_->setEnabled(true);
    favoritesButton_ = button(QStringLiteral("Favorite"));
    addToAlbumButton_ = button(QStringLiteral("Add to Album"));
    exportButton_ = button(QStringLiteral("Export"));
    deleteImageButton_ = button(QStringLiteral("Delete"));
    filterButton_ = button(QStringLiteral("Filter"));
    cameraButton_ = button(QStringLiteral("Camera"));
    slideshowButton_ = button(QStringLiteral("Slideshow"), [this](QObject*) { startSlideshow(); });
    resetZoomButton_ = button(QStringLiteral("Reset Zoom"), [this](QObject*) { resetZoom(); });
    helpButton_ = button(QStringLiteral("Help"), [this](QObject*) { helpAction(*this); });
    for (UIBarButtonItem* always : {slideshowButton_, resetZoomButton_, helpButton_})
        always->setEnabled(true);
    connectSearchAndFavoriteButtons();

    // Images before the bars make their buttons, which then show them.
    applyButtonImages(false);

    toolbar_ = new UIToolbar;
    toolbar_->setItems({showHistoryOverlayButton_, space(false), previousButton_, space(false),
                        nextButton_, space(true), playButton_, infoButton_, locationButton_,
                        space(true), showInMapButton_, searchSimilarButton_, searchNearbyButton_,
                        space(false), showMoreOverlayButton_});
    toolbarHost_ = new UIWidgetView(toolbar_);
    toolbarHost_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                      UIViewAutoresizing::flexibleTopMargin);
    view()->addSubview(toolbarHost_);

    overlays_ = new ViewerOverlays(
        view(), {historyBackButton_, historyFwdButton_},
        {favoritesButton_, addToAlbumButton_, exportButton_, deleteImageButton_},
        {filterButton_, cameraButton_, slideshowButton_, resetZoomButton_, helpButton_});
    overlays_->setParent(this);
    overlays_->onMoreOverlayOpened = [this] {
        toolBarAdditionalHeight_ = overlays_->moreOverlay()->bounds().height();
        placeCenterProgressView();
    };
    overlays_->onMoreOverlayClosing = [this] {
        abortExport();
        toolBarAdditionalHeight_ = 0;
        placeCenterProgressView();
    };
    connectLibraryEditing();
    layoutBarsAndOverlays();
}

void ImageViewController::buildPlayViewAndBadge() {
    UIView* root = view();
    const QRectF bounds = root->bounds();
    playButtonView_ =
        new PlayButtonView(QRectF(bounds.center().x() - 35, bounds.center().y() - 35, 70, 70));
    playButtonView_->setAutoresizingMask(
        UIViewAutoresizing::flexibleLeftMargin | UIViewAutoresizing::flexibleRightMargin |
        UIViewAutoresizing::flexibleTopMargin | UIViewAutoresizing::flexibleBottomMargin);
    playButtonView_->setAlpha(playViewAlpha_);
    playButtonView_->setHidden(true);
    root->insertSubviewAbove(playButtonView_, containerView_);

    // The badge's image takes the tint of its view.
    static const QImage badge = UIImage::withRenderingMode(PHLivePhotoView::livePhotoBadgeImage(1),
                                                           UIImageRenderingMode::alwaysTemplate);
    livePhotoBadgeView_ =
        new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::extraLight}, QRectF(12, 56, 72, 26));
    auto* badgeImage = new UIImageView(QRectF(4, 1, 24, 24));
    badgeImage->setImage(badge);
    badgeImage->setContentMode(UIViewContentMode::scaleAspectFit);
    auto* badgeLabel = new UILabel(QRectF(30, 3, 40, 20));
    badgeLabel->setText(NSLocalizedString(QStringLiteral("LIVE")));
    livePhotoBadgeView_->contentView()->addSubview(badgeImage);
    livePhotoBadgeView_->contentView()->addSubview(badgeLabel);
    livePhotoBadgeView_->setHidden(true);
    root->insertSubviewAbove(livePhotoBadgeView_, containerView_);
}

void ImageViewController::applyButtonImages(bool isFavorite) {
    // Without the drawn images the buttons keep their titles.
    const auto show = [this](UIBarButtonItem* item, const QString& name) {
        const QImage image = tintedNamedImage(name, barTint_);
        if (!image.isNull())
            item->setImage(image);
    };
    show(favoritesButton_,
         isFavorite ? QStringLiteral("Heart-filled") : QStringLiteral("Heart-outlined"));
    show(historyBackButton_, QStringLiteral("HistoryBack"));
    show(historyFwdButton_, QStringLiteral("HistoryFwd"));
    const std::pair<UIBarButtonItem*, const char*> icons[] = {
        {showHistoryOverlayButton_, "ToolbarHistory"},
        {previousButton_, "ToolbarPrevious"},
        {nextButton_, "ToolbarNext"},
        {playButton_, "ToolbarPlay"},
        {infoButton_, "ToolbarInfo"},
        {locationButton_, "ToolbarLocation"},
        {showInMapButton_, "ToolbarShowInMap"},
        {searchSimilarButton_, "ToolbarSimilar"},
        {searchNearbyButton_, "ToolbarNearby"},
        {showMoreOverlayButton_, "ToolbarMore"},
        {addToAlbumButton_, "ToolbarAddToAlbum"},
        {exportButton_, "ToolbarExport"},
        {deleteImageButton_, "ToolbarDelete"},
        {filterButton_, "ToolbarFilter"},
        {cameraButton_, "ToolbarCamera"},
        {slideshowButton_, "ToolbarSlideshow"},
        {resetZoomButton_, "ToolbarResetZoom"},
        {helpButton_, "ToolbarHelp"},
    };
    for (const auto& [item, name] : icons)
        show(item, QString::fromLatin1(name));
    if (!hasGotoMapButton_)
        show(gotoMapButton_, QStringLiteral("Settings"));
}

void ImageViewController::placeCenterProgressView() {
    if (containerView_ && containerView_->centerView)
        placeProgressView(*containerView_->centerView, progressViewSize(false));
}

bool ImageViewController::moreOverlayIsVisible() const {
    return overlays_ && overlays_->moreOverlayIsVisible();
}

bool ImageViewController::historyOverlayIsVisible() const {
    return overlays_ && overlays_->historyOverlayIsVisible();
}

void ImageViewController::hideOverlays() {
    if (overlays_)
        overlays_->hideOverlays();
}

void ImageViewController::updateGotoMapButton() {
    UINavigationController* navigation = navigationController();
    if (!navigation || !gotoMapButton_)
        return;
    // The screen directly below this one: the view may load before the push
    // puts the viewer on the stack, so the stack is asked again on appearing.
    const auto& stack = navigation->viewControllers();
    const auto self = std::find(stack.begin(), stack.end(), this);
    UIViewController* below = nullptr;
    if (self != stack.end() && self != stack.begin())
        below = *(self - 1);
    else if (self == stack.end() && !stack.empty())
        below = stack.back();
    const bool mapBelow = below && findMapScreenServices({below});
    if (mapBelow == !hasGotoMapButton_)
        return;
    hasGotoMapButton_ = !mapBelow;
    gotoMapButton_->setText(hasGotoMapButton_ ? NSLocalizedString(QStringLiteral("Map"))
                                              : NSLocalizedString(QStringLiteral("Settings")));
    const QImage gear =
        hasGotoMapButton_ ? QImage() : tintedNamedImage(QStringLiteral("Settings"), barTint_);
    gotoMapButton_->setImage(gear);
}

void ImageViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The bars come back as the viewer was left: the toolbar's alpha keeps it.
    if (UINavigationController* navigation = navigationController(); navigation && toolbarHost_)
        navigation->setNavigationBarHidden(toolbarHost_->alpha() == 0);
    updateGotoMapButton();
    updateShowInMapButton();
    updateToolbarSpacing();
}

void ImageViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    layoutBarsAndOverlays();
    if (containerView_)
        containerView_->setClipsToBounds(false);
    if (UINavigationController* navigation = navigationController())
        if (UIGestureRecognizer* swipe = navigation->interactivePopGestureRecognizer())
            swipe->setEnabled(!ViewerSettings::disableSwipeBackGesture());
    if (export_)
        export_->viewerAppeared();
}

void ImageViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    hideOverlays();
    // A slideshow ends with its screen: the idle timer comes back on and no
    // tick browses a viewer that is going.
    if (containerView_ && containerView_->slideshowTimer) {
        containerView_->slideshowTimer->invalidate();
        containerView_->slideshowTimer.reset();
        UIApplication::shared().setIdleTimerDisabled(false);
    }
    if (UINavigationController* navigation = navigationController()) {
        if (UIGestureRecognizer* swipe = navigation->interactivePopGestureRecognizer())
            swipe->setEnabled(true);
        // The screen that appears next (a grid below, say) has its bar again.
        navigation->setNavigationBarHidden(false);
    }
    if (containerView_)
        containerView_->setClipsToBounds(true);
}

void ImageViewController::viewWillTransitionToSize(
    const QSizeF& size, UIViewControllerTransitionCoordinator& coordinator) {
    UIViewController::viewWillTransitionToSize(size, coordinator);
    ImgContainerView* container = containerView_;
    if (!container || !container->centerView)
        return;
    container->updateCenterAlignment();
    refitWholeImage_ = container->centerIsAlignedLeft && container->centerIsAlignedRight &&
                       container->centerIsAlignedTop && container->centerIsAlignedBottom;
    // Taken before the resize: a zoomed image keeps its offset from the
    // middle, so that the part the user looked at stays in view.
    const QPointF offset = container->centerView->center() - container->bounds().center();
    QPointer<ImageViewController> self(this);
    coordinator.animateAlongsideTransition(
        [self, offset] {
            if (self)
                self->recenterContainer(offset.x(), offset.y());
        },
        [self] {
            if (!self)
                return;
            self->refitWholeImage_ = true;
            self->layoutBarsAndOverlays();
        });
}

void ImageViewController::recenterContainer(double dx, double dy) {
    layoutBarsAndOverlays();
    ImgContainerView* container = containerView_;
    if (!container || !container->centerView || container->bounds().isEmpty())
        return;
    container->setCenter(view()->bounds().center());
    if (refitWholeImage_) {
        container->centerView->setFrame(container->fittedCenterFrame(container->frame()));
    } else {
        QRectF frame = container->centerView->frame();
        frame.moveCenter(container->bounds().center() + QPointF(dx, dy));
        container->centerView->setFrame(container->fittedCenterFrame(frame));
    }
    container->placeNeighbourViews();
    // The layout that follows finds this size done.
    laidOutContainerSize_ = container->bounds().size();
}

void ImageViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    layoutBarsAndOverlays();
    if (activityIndicator_)
        activityIndicator_->setCenter(view()->bounds().center());
    ImgContainerView* container = containerView_;
    if (!container || !container->centerView)
        return;
    const QSizeF size = container->bounds().size();
    if (size == laidOutContainerSize_ || size.isEmpty())
        return;
    const bool first = laidOutContainerSize_.isEmpty();
    laidOutContainerSize_ = size;
    // The page's first size, and every window resize: a whole image is
    // fitted anew (the resizing masks alone cannot scale from an empty
    // frame), a zoomed one only kept within the new limits.
    if (first || refitWholeImage_)
        container->centerView->setFrame(container->fittedCenterFrame(container->frame()));
    else
        container->centerView->setFrame(
            container->fittedCenterFrame(container->centerView->frame()));
    container->placeNeighbourViews();
    refitWholeImage_ = true;
}

bool ImageViewController::prefersStatusBarHidden() const {
    return isNavigationBarHidden() && hasNavigationController();
}

void ImageViewController::applyViewerMode() {
    const long long mode = imageViewerMode();
    UIView* root = view();
    // The style the desktop gives, before this screen's own override.
    root->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::unspecified);
    const bool darkStyle = traitCollection().userInterfaceStyle == UIUserInterfaceStyle::dark;
    const ViewerScheme scheme = viewerScheme(mode, darkStyle);
    const UIUserInterfaceStyle override =
        scheme.overrideDark ? UIUserInterfaceStyle::dark : UIUserInterfaceStyle::unspecified;
    root->setOverrideUserInterfaceStyle(override);
    UINavigationController* navigation = navigationController();
    if (navigation) {
        navigation->navigationBar()->setOverrideUserInterfaceStyle(override);
        navigation->navigationBar()->setTintColor(mode == 1 || darkStyle ? QColor(Qt::white)
                                                                         : root->tintColor());
    }
    const QColor background = scheme.blackBackground ? Qt::black : Qt::white;
    const QColor text = scheme.blackBackground ? Qt::white : Qt::black;
    const QColor tint = scheme.blackBackground ? QColor(Qt::white) : root->tintColor();
    root->setBackgroundColor(background);
    if (containerView_)
        containerView_->setBackgroundColor(isNavigationBarHidden() ? QColor(Qt::black)
                                                                   : background);
    if (titleLabel_) {
        titleLabel_->setTextColor(text);
        dateLabel_->setTextColor(text);
    }
    if (activityIndicator_)
        activityIndicator_->setColor(text);
    if (toolbar_) {
        toolbar_->setTintColor(tint);
        toolbar_->setBarStyle(scheme.blackBackground ? UIBarStyle::black
                                                     : UIBarStyle::defaultStyle);
        toolbar_->setTransparentBackground(scheme.transparentToolbar);
    }
    if (overlays_)
        overlays_->applyScheme(scheme.blackBackground, text, tint);
    barTint_ = tint;
    if (favoritesButton_)
        applyButtonImages(isFavoriteShown_);
}

// ---- The model -----------------------------------------------------------

ViewerSources ImageViewController::sources() const {
    return ViewerSources::of(appDelegate_);
}

MapScreenServices* ImageViewController::mapScreen() const {
    return findMapScreenServices(*this);
}

void ImageViewController::showInitialAsset(const PHAsset& asset) {
    if (containerView_) {
        for (ImgViewProtocol* side : {containerView_->leftView, containerView_->rightView})
            if (side) {
                side->setAsset(std::nullopt);
                side->setIndex(0);
            }
        if (containerView_->centerView)
            containerView_->centerView->setIndex(0);
    }
    photos_ = {asset};
    updateDisplay();
    // The first image is on screen before the collections are known.
    QPointer<ImageViewController> self = this;
    DispatchQueue::main().async([self, asset] {
        if (self)
            self->showAsset(asset);
    });
}

void ImageViewController::showAsset(const PHAsset& asset) {
    buildCollections(asset);
    loadPhotos(asset);
    if (!containerView_)
        return;
    for (ImgViewProtocol* side : {containerView_->leftView, containerView_->rightView})
        if (side) {
            side->setAsset(std::nullopt);
            side->setIndex(0);
        }
    // Another photo at the old photo's position must not keep the old image.
    if (currentlyViewedAsset_ &&
        currentlyViewedAsset_->localIdentifier() != asset.localIdentifier())
        if (ImgViewProtocol* centre = containerView_->centerView) {
            centre->setAsset(std::nullopt);
            centre->setIndex(0);
            currentlyViewedAsset_.reset();
        }
    updateDisplay();
}

void ImageViewController::buildCollections(const PHAsset& asset) {
    std::optional<QString> remembered;
    if (currentCollectionIndex_ && *currentCollectionIndex_ < qint64(collections_.size()))
        remembered = collections_[std::size_t(*currentCollectionIndex_)].identifier();
    if (initialCollectionIdentifier_) {
        remembered = initialCollectionIdentifier_;
        initialCollectionIdentifier_.reset();
    }
    CollectionChoice choice = vorla::buildCollections(asset, sources(), remembered);
    collections_ = std::move(choice.collections);
    currentCollectionIndex_ = choice.currentIndex;
}

void ImageViewController::loadPhotos(const PHAsset& asset) {
    if (!currentCollectionIndex_ || *currentCollectionIndex_ >= qint64(collections_.size())) {
        // A photo in no collection is shown alone.
        if (!currentCollectionIndex_) {
            photos_ = {asset};
            currentPhotoIndex_ = 0;
        }
        return;
    }
    PhotoList list =
        vorla::loadPhotos(collections_[std::size_t(*currentCollectionIndex_)], asset, sources());
    photos_ = std::move(list.photos);
    currentPhotoIndex_ = list.currentIndex;
    updateTitleAndDate();
}

void ImageViewController::updateTitleAndDate() {
    if (!titleLabel_)
        return;
    if (!currentCollectionIndex_ || *currentCollectionIndex_ >= qint64(collections_.size())) {
        titleLabel_->setText(QString());
        dateLabel_->setText(QString());
        navigationItem().setTitle(QString());
        return;
    }
    displayTitle(collections_[std::size_t(*currentCollectionIndex_)].title);
    updateDateLabel();
    if (titleLabel_->alpha() == 0 || dateLabel_->alpha() == 0)
        UIView::animate(fadeDuration, [this] {
            titleLabel_->setAlpha(1);
            dateLabel_->setAlpha(1);
        });
}

void ImageViewController::displayTitle(const QString& title) {
    if (!titleLabel_)
        return;
    titleLabel_->setText(vorla::displayTitle(title));
    navigationItem().setTitle(titleLabel_->text());
}

void ImageViewController::updateDateLabel() {
    if (!dateLabel_)
        return;
    if (!currentCollectionIndex_ && !initialTitle_ && photos_.size() != 1) {
        titleLabel_->setText(QString());
        dateLabel_->setText(QString());
        navigationItem().setTitle(QString());
        titleLabel_->setAlpha(0);
        dateLabel_->setAlpha(0);
        return;
    }
    const std::optional<PHAsset> photo = photoAt(photos_, currentPhotoIndex_);
    if (photo && photo->creationDate())
        dateLabel_->setText(QLocale().toString(photo->creationDate()->toLocalTime(),
                                               QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

bool ImageViewController::showsSmartCollection(SmartCollectionType type) const {
    if (!currentCollectionIndex_ || *currentCollectionIndex_ >= qint64(collections_.size()))
        return false;
    const auto& search = collections_[std::size_t(*currentCollectionIndex_)].smartCollection;
    return search && search->type() == type;
}

bool ImageViewController::currentCollectionIsEditable() const {
    if (!currentCollectionIndex_ || *currentCollectionIndex_ >= qint64(collections_.size()))
        return false;
    const auto& album = collections_[std::size_t(*currentCollectionIndex_)].collection;
    return album && album->canPerformEditOperation(PHCollectionEditOperation::removeContent);
}

void ImageViewController::reloadCurrentCollection(bool keepCenterView) {
    if (!appDelegate_)
        return;
    const ViewerSources now = sources();
    const std::optional<PHAsset> shown = photoAt(photos_, currentPhotoIndex_);
    if (currentCollectionIndex_ && currentPhotoIndex_) {
        const bool collectionKnown = *currentCollectionIndex_ < qint64(collections_.size());
        QVector<PHAsset> fresh;
        if (shown && collectionKnown) {
            const Collection& current = collections_[std::size_t(*currentCollectionIndex_)];
            if (collectionStillContains(current, *shown, now)) {
                buildCollections(*shown);
                loadPhotos(*shown);
                repositionImageViews(keepCenterView);
                updateShowInMapButton();
                return;
            }
            if (const auto refreshed = refreshedCollection(current, now))
                fresh = vorla::loadPhotos(*refreshed, *shown, now).photos;
        }
        if (!fresh.isEmpty()) {
            const PHAsset next = fresh[std::min<qint64>(*currentPhotoIndex_, fresh.size() - 1)];
            buildCollections(next);
            loadPhotos(next);
        } else {
            photos_.clear();
            currentPhotoIndex_.reset();
            currentCollectionIndex_.reset();
            if (dateLabel_)
                dateLabel_->setText(NSLocalizedString(QStringLiteral("Empty Collection")));
        }
        repositionImageViews(false);
    }
    updateShowInMapButton();
}

// ---- The display ---------------------------------------------------------

void ImageViewController::makeImageView(qint64 index, ImgViewProtocol* view, BorderType slot) {
    if (!containerView_ || !view)
        return;
    const std::optional<PHAsset> photo = photoAt(photos_, index);
    if (photo && isLivePhoto(*photo) != view->isLivePhotoView()) {
        // The slot's view changes its class; the old one goes, which ends
        // its request.
        ImgViewProtocol* replacement = nullptr;
        UIView* fresh = nullptr;
        if (isLivePhoto(*photo)) {
            auto* live = new LivePhotoView(containerView_->frame());
            replacement = live;
            fresh = live;
        } else {
            auto* still = new ImgView(containerView_->frame());
            replacement = still;
            fresh = still;
        }
        replacement->setBorderType(view->borderType());
        replacement->setAutoresizingMask(flexibleAll);
        fresh->setContentMode(UIViewContentMode::scaleAspectFit);
        fresh->setBackgroundColor(QColor());
        containerView_->addSubview(fresh);
        replacement->setFrame(view->frame());
        UIView* old = viewOf(*view);
        view->removeFromSuperview();
        switch (slot) {
            case BorderType::none:
                containerView_->centerView = replacement;
                break;
            case BorderType::left:
                containerView_->leftView = replacement;
                break;
            case BorderType::right:
                containerView_->rightView = replacement;
                break;
            case BorderType::top:
                containerView_->topView = replacement;
                break;
            case BorderType::bottom:
                containerView_->bottomView = replacement;
                break;
        }
        delete old;
        view = replacement;
    }
    view->setAsset(photo);
    if (photo)
        if (const auto location = usableLocation(photo->location()))
            view->setLocation(location);
    view->setIndex(index + 1);
}

void ImageViewController::updateDisplay() {
    const std::optional<qint64> clamped = clampedPhotoIndex(currentPhotoIndex_, photos_.size());
    DisplayInput input;
    if (clamped) {
        currentPhotoIndex_ = clamped;
        const qint64 i = *clamped;
        const PHAsset asset = photos_[i];
        bool added = false;
        store_->updateHistory(
            [&](History<QString>& history) { added = history.addItem(asset.localIdentifier()); });
        if (added)
            updateHistoryButtons();
        ImgViewProtocol* centre = containerView_ ? containerView_->centerView : nullptr;
        if (centre && currentlyViewedAsset_ &&
            currentlyViewedAsset_->localIdentifier() == asset.localIdentifier())
            centre->setIndex(i + 1);
        currentlyViewedAsset_ = asset;
        if (containerView_) {
            if (centre && centre->index() != i + 1)
                makeImageView(i, centre, BorderType::none);
            if (ImgViewProtocol* left = containerView_->leftView) {
                if (i > 0 && left->index() != i)
                    makeImageView(i - 1, left, BorderType::left);
                else if (i == 0) {
                    left->setAsset(std::nullopt);
                    left->setIndex(0);
                }
            }
            if (ImgViewProtocol* right = containerView_->rightView) {
                if (i < photos_.size() - 1) {
                    if (right->index() != i + 2)
                        makeImageView(i + 1, right, BorderType::right);
                } else {
                    right->setAsset(std::nullopt);
                    right->setIndex(0);
                }
            }
        }
        updateDateLabel();
        input.asset = asset;
        input.index = i;
        input.count = photos_.size();
        centre = containerView_ ? containerView_->centerView : nullptr;
        input.hasLocation = centre && centre->location().has_value();
        input.collectionRemovable = currentCollectionIsEditable();
        if (const auto record = store_->imageInfos().value(asset.localIdentifier()))
            input.isFavorite = record->isFavorite();
        input.barsHidden = isNavigationBarHidden() && hasNavigationController();
        input.playViewAlpha = playViewAlpha_;
    } else {
        // Nothing to show: no index may point into the empty list.
        currentPhotoIndex_.reset();
    }
    const DisplayButtons buttons = displayButtons(input);
    if (!previousButton_)
        return;
    previousButton_->setEnabled(buttons.previous);
    nextButton_->setEnabled(buttons.next);
    playButton_->setEnabled(buttons.play);
    infoButton_->setEnabled(buttons.info);
    locationButton_->setEnabled(buttons.location);
    searchNearbyButton_->setEnabled(buttons.searchNearby);
    deleteImageButton_->setEnabled(buttons.deleteImage);
    searchSimilarButton_->setEnabled(buttons.searchSimilar);
    favoritesButton_->setEnabled(buttons.favorites);
    addToAlbumButton_->setEnabled(buttons.addToAlbum);
    exportButton_->setEnabled(buttons.exportImage);
    favoritesButton_->setText(buttons.isFavorite ? NSLocalizedString(QStringLiteral("Unfavorite"))
                                                 : NSLocalizedString(QStringLiteral("Favorite")));
    isFavoriteShown_ = buttons.isFavorite;
    applyButtonImages(buttons.isFavorite);
    if (!clamped)
        showInMapButton_->setEnabled(false);
    if (playButtonView_) {
        playButtonView_->setHidden(buttons.playViewHidden);
        playButtonView_->setAlpha(buttons.playViewAlpha);
    }
    if (livePhotoBadgeView_) {
        const bool live = clamped && containerView_ && containerView_->centerView &&
                          containerView_->centerView->isLivePhotoView();
        livePhotoBadgeView_->setHidden(!live);
        livePhotoBadgeView_->setAlpha(input.barsHidden ? 0 : 1);
    }
}

void ImageViewController::repositionImageViews(bool keepCenterView) {
    if (!containerView_) {
        updateDisplay();
        return;
    }
    for (ImgViewProtocol* side : {containerView_->leftView, containerView_->rightView})
        if (side) {
            side->setAsset(std::nullopt);
            side->setIndex(0);
        }
    if (keepCenterView) {
        updateDisplay();
        return;
    }
    currentlyViewedAsset_.reset();
    if (ImgViewProtocol* centre = containerView_->centerView) {
        centre->setAsset(std::nullopt);
        centre->setIndex(0);
    }
    updateDisplay();
    if (ImgViewProtocol* centre = containerView_->centerView)
        centre->setFrame(containerView_->fittedCenterFrame(containerView_->frame()));
    containerView_->placeNeighbourViews();
}

void ImageViewController::updateShowInMapButton() {
    MapScreenServices* map = mapScreen();
    const std::optional<PHAsset> photo = photoAt(photos_, currentPhotoIndex_);
    if (!showInMapButton_ || !map || !photo)
        return;
    const QSet<QString> shown = map->globalMapLocalIdentifiers();
    showInMapButton_->setEnabled(CollectionSelection::hasSelectedCollections() &&
                                 (shown.isEmpty() || shown.contains(photo->localIdentifier())));
}

void ImageViewController::containerViewWillZoom() {}

void ImageViewController::containerViewWillBrowse() {
    if (playButtonView_)
        playButtonView_->setHidden(true);
    if (livePhotoBadgeView_)
        livePhotoBadgeView_->setHidden(true);
    // The more overlay stays open while browsing.
    if (overlays_)
        overlays_->fadeOutHistoryOverlay();
    abortExport();
}

void ImageViewController::containerViewDidBrowse(BorderType direction) {
    if (!currentPhotoIndex_)
        return;
    if (direction == BorderType::left && *currentPhotoIndex_ > 0) {
        --*currentPhotoIndex_;
        updateDisplay();
    } else if (direction == BorderType::right && *currentPhotoIndex_ < photos_.size() - 1) {
        ++*currentPhotoIndex_;
        updateDisplay();
    }
    updateShowInMapButton();
}

bool ImageViewController::hasNavigationController() const {
    return navigationController() != nullptr;
}

bool ImageViewController::isNavigationBarHidden() const {
    UINavigationController* navigation = navigationController();
    return !navigation || navigation->isNavigationBarHidden();
}

void ImageViewController::popViewerAnimated() {
    if (UINavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

void ImageViewController::toggleBars() {
    const bool hide = !isNavigationBarHidden() || !hasNavigationController();
    QPointer<ImageViewController> self = this;
    UIView::animate(
        fadeDuration, [this, hide] { applyBarsVisibility(hide); },
        [self](bool) {
            if (self)
                self->placeCenterProgressView();
        });
}

void ImageViewController::applyBarsVisibility(bool hide) {
    if (UINavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(hide, false);
    if (toolbarHost_)
        toolbarHost_->setAlpha(hide ? 0 : 1);
    if (overlays_)
        overlays_->applyBarsHidden(hide);
    const bool video =
        currentlyViewedAsset_ && currentlyViewedAsset_->mediaType() == PHAssetMediaType::video;
    if (playButtonView_)
        playButtonView_->setAlpha(hide || !video ? 0 : playViewAlpha_);
    const bool live = containerView_ && containerView_->centerView &&
                      containerView_->centerView->isLivePhotoView();
    if (livePhotoBadgeView_)
        livePhotoBadgeView_->setAlpha(hide || !live ? 0 : 1);
    layoutBarsAndOverlays();
    if (!containerView_)
        return;
    const bool darkStyle = traitCollection().userInterfaceStyle == UIUserInterfaceStyle::dark;
    const bool black = hide || imageViewerMode() != 0 || darkStyle;
    containerView_->setBackgroundColor(black ? QColor(Qt::black) : QColor(Qt::white));
}

void ImageViewController::traitCollectionDidChange(const UITraitCollection& previous) {
    UIViewController::traitCollectionDidChange(previous);
    applyViewerMode();
}

void ImageViewController::stopSlideshow() {
    UIApplication::shared().setIdleTimerDisabled(false);
    if (containerView_ && containerView_->slideshowTimer) {
        containerView_->slideshowTimer->invalidate();
        containerView_->slideshowTimer.reset();
    }
    if (currentPhotoIndex_)
        updateShowInMapButton();
    toggleBars();
}

void ImageViewController::startSlideshow() {
    if (!containerView_)
        return;
    hideOverlays();
    UIApplication::shared().setIdleTimerDisabled(true);
    toggleBars();
    containerView_->startSlideshow();
}

// ---- Layout --------------------------------------------------------------

void ImageViewController::updateToolbarSpacing() {
    const double spacing = toolbarSpacing(UIScreen::main().bounds().width());
    for (UIBarButtonItem* space : toolbarSpaces_)
        if (space->width() != spacing)
            space->setWidth(spacing);
}

void ImageViewController::layoutBarsAndOverlays() {
    if (!toolbarHost_)
        return;
    updateToolbarSpacing();
    const QRectF bounds = view()->bounds();
    const double height = toolbarHeight(toolbar_->sizeHint().height());
    toolbarHost_->setFrame(QRectF(0, bounds.height() - height, bounds.width(), height));
    toolBarCurrentHeight_ = toolbarCurrentHeight(height, toolbarHost_->alpha());
    overlays_->place(bounds.height(), height, 0, showHistoryOverlayButton_->frameInView(view()),
                     showMoreOverlayButton_->frameInView(view()));
}

// ---- Actions -------------------------------------------------------------

bool ImageViewController::canPerformAction(const QString& action, QObject* sender) const {
    if (action == nextPhotoAction)
        return currentPhotoIndex_ && !photos_.isEmpty() && *currentPhotoIndex_ < photos_.size() - 1;
    if (action == previousPhotoAction)
        return currentPhotoIndex_ && *currentPhotoIndex_ > 0;
    // F5 during a slideshow would show the bars again under a running timer.
    if (action == startSlideshowAction && containerView_ && containerView_->slideshowTimer)
        return false;
    return UIViewController::canPerformAction(action, sender);
}

std::vector<UIKeyCommand> ImageViewController::keyCommands() const {
    return {{UIKeyInput::upArrow, 0, zoomInAction, {}},
            {UIKeyInput::downArrow, 0, zoomOutAction, {}}};
}

void ImageViewController::previousPhoto() {
    if (!containerView_)
        return;
    previousButton_->setEnabled(false);
    containerView_->browsePrevious();
    abortExport();
}

void ImageViewController::nextPhoto() {
    if (!containerView_)
        return;
    nextButton_->setEnabled(false);
    containerView_->browseNext();
    abortExport();
}

void ImageViewController::setCenterFrameAnimated(bool animated, const QRectF& frame) {
    ImgContainerView* container = containerView_;
    if (!container || !container->centerView)
        return;
    container->placeNeighbourViews();
    const auto apply = [container, frame] {
        container->centerView->setFrame(container->fittedCenterFrame(frame));
        container->placeNeighbourViews();
        container->centerView->layoutIfNeeded();
    };
    if (!animated) {
        apply();
        container->checkHighZoom();
        return;
    }
    container->animationRunning = true;
    QPointer<ImageViewController> self = this;
    UIView::animate(fadeDuration, apply, [self](bool) {
        if (!self || !self->containerView_)
            return;
        self->containerView_->animationRunning = false;
        self->containerView_->checkHighZoom();
    });
}

void ImageViewController::zoom(bool animated, double factor, const QPointF& point) {
    if (!containerView_ || !containerView_->centerView)
        return;
    ImgViewProtocol* centre = containerView_->centerView;
    const auto frame =
        zoomedFrame(centre->frame(), centre->imgSize(), containerView_->maxZoom, factor, point);
    if (frame)
        setCenterFrameAnimated(animated, *frame);
}

void ImageViewController::resetZoom() {
    if (containerView_)
        setCenterFrameAnimated(true, containerView_->frame());
}

void ImageViewController::appEventScrollWheel(const QVariantMap& userInfo) {
    // Viewers lower in the stack, or not on screen, leave the wheel alone.
    if (!isViewLoaded() || !isShown() || !containerView_ || !containerView_->centerView)
        return;
    const QVariant flags = userInfo.value(QStringLiteral("flags"));
    const QVariant dx = userInfo.value(QStringLiteral("scrollingDeltaX"));
    const QVariant dy = userInfo.value(QStringLiteral("scrollingDeltaY"));
    bool ok1 = false, ok2 = false, ok3 = false;
    const long long flag = flags.toLongLong(&ok1);
    const double deltaX = dx.toDouble(&ok2);
    const double deltaY = dy.toDouble(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return;
    if (flag == 0) {
        setCenterFrameAnimated(false,
                               containerView_->centerView->frame().translated(deltaX, deltaY));
    } else if (flag == 1) {
        if (const auto factor = wheelZoomFactor(deltaY))
            zoom(false, *factor, containerView_->mousePosition);
    }
}

void ImageViewController::updateHistoryButtons() {
    if (!historyBackButton_)
        return;
    const History<QString> history = store_->history();
    historyBackButton_->setEnabled(canStepBack(history));
    historyFwdButton_->setEnabled(canStepForward(history));
}

void ImageViewController::historyBack() {
    stepHistory(historyBackStep);
}

void ImageViewController::historyFwd() {
    stepHistory(historyForwardStep);
}

void ImageViewController::stepHistory(
    std::optional<QString> (*step)(History<QString>&, const std::function<bool(const QString&)>&)) {
    abortExport();
    const ImageInfoDictionary records = store_->imageInfos();
    const auto hasImage = [&records](const QString& id) {
        const auto record = records.value(id);
        return record && record->asset();
    };
    std::optional<QString> target;
    store_->updateHistory([&](History<QString>& history) { target = step(history, hasImage); });
    if (target)
        showHistoryAsset(*records.value(*target)->asset());
    updateHistoryButtons();
}

void ImageViewController::showHistoryAsset(const PHAsset& asset) {
    // A photo in no collection is shown alone, so that the old photo does
    // not stay and cut the forward history.
    currentCollectionIndex_.reset();
    collections_.clear();
    showAsset(asset);
    if (containerView_ && containerView_->centerView) {
        containerView_->centerView->setFrame(
            containerView_->fittedCenterFrame(containerView_->frame()));
        containerView_->placeNeighbourViews();
    }
    updateShowInMapButton();
}

void ImageViewController::showInMap(QObject* sender) {
    hideOverlays();
    MapScreenServices* map = mapScreen();
    const std::optional<PHAsset> photo = photoAt(photos_, currentPhotoIndex_);
    if (!map || !photo)
        return;
    if (activityIndicator_)
        activityIndicator_->startAnimating();
    QPointer<ImageViewController> self = this;
    QPointer<QObject> from = sender;
    const PHAsset asset = *photo;
    DispatchQueue::global(DispatchQoS::userInitiated).async([self, from, map, asset] {
        map->showImageInMap(asset);
        DispatchQueue::main().async([self, from] {
            UIApplication::shared().endIgnoringInteractionEvents();
            // The plain unwind: the map's own spinner was stopped by its
            // redraw, nothing starts another one.
            if (self)
                self->performSegue(unwindToMapSegue, from ? from.data() : self.data());
        });
    });
    UIApplication::shared().beginIgnoringInteractionEvents();
}

void ImageViewController::longPressGestureRecognized(UIGestureRecognizerState state) {
    hideOverlays();
    if (!containerView_ || !containerView_->centerView ||
        !containerView_->centerView->isLivePhotoView())
        return;
    auto* live = dynamic_cast<PHLivePhotoView*>(viewOf(*containerView_->centerView));
    if (!live)
        return;
    if (state == UIGestureRecognizerState::began)
        live->startPlayback(PHLivePhotoViewPlaybackStyle::full);
    else if (state == UIGestureRecognizerState::ended)
        live->stopPlayback();
}

void ImageViewController::showInfo() {
    // Made from the storyboard the viewer came from, as the grid makes its own.
    UIStoryboard* board = storyboard() ? storyboard() : UIStoryboard::named(QStringLiteral("Main"));
    UIViewController* made =
        board ? board->instantiateViewController(PickerDialogEntry::storyboardIdentifier) : nullptr;
    auto* dialog = dynamic_cast<PickerViewController*>(made);
    if (!dialog) {
        delete made;
        return;
    }
    hideOverlays();
    const std::optional<PHAsset> photo = photoAt(photos_, currentPhotoIndex_);
    if (!photo) {
        delete dialog;
        return;
    }
    const PHAsset asset = *photo;
    buildCollections(asset);

    InfoInput input;
    input.creationDate = asset.creationDate();
    input.modificationDate = asset.modificationDate();
    input.pixelWidth = asset.pixelWidth();
    input.pixelHeight = asset.pixelHeight();
    input.showSizes = ViewerSettings::showImageSizeInfo();
    if (containerView_ && containerView_->centerView)
        input.loadedSize = containerView_->centerView->displayedImageSize();
    QStringList listed;
    for (const Collection& collection : collections_) {
        input.collectionTitles << collection.title;
        listed << collection.identifier();
    }
    dialog->setAlertTitle(NSLocalizedString(QStringLiteral("Info")));
    dialog->setAlertMessage(infoMessage(input));
    dialog->setPickerTitles(input.collectionTitles);
    dialog->setInitialSelectedRow(int(currentCollectionIndex_.value_or(0)));
    // The row names what was listed: the collections may be rebuilt by a
    // library change while the dialog is open, and the viewer may be gone.
    QPointer<ImageViewController> self = this;
    dialog->setApplyHandler([self, asset, listed](int row) {
        if (!self)
            return;
        const std::optional<qint64> index = chosenCollectionIndex(listed, row, self->collections_);
        if (!index)
            return;
        self->currentCollectionIndex_ = *index;
        self->loadPhotos(asset);
        self->repositionImageViews(true);
    });
    present(dialog, true);
}

void ImageViewController::showLocation(QObject* sender) {
    hideOverlays();
    performSegue(GeographicMapViewController::storyboardIdentifier, sender);
}

void ImageViewController::prepare(UIStoryboardSegue& segue, QObject* sender) {
    UIViewController::prepare(segue, sender);
    if (auto* map = dynamic_cast<GeographicMapViewController*>(segue.destination())) {
        map->setPhotoTitle(titleLabel_ ? titleLabel_->text() : QString());
        map->setPhotoSubtitle(dateLabel_ ? dateLabel_->text() : QString());
        // Without a shown photo the map keeps its empty placeholder.
        if (const std::optional<PHAsset> photo = photoAt(photos_, currentPhotoIndex_))
            map->setAsset(*photo);
    }
    prepareSearchDestination(*this, segue, sender);
}

void ImageViewController::gotoMap(QObject* sender) {
    performSegue(hasGotoMapButton_ ? unwindToMapSegue : settingsSegue, sender);
}

// ---- Deleting, removing, adding and the camera ---------------------------

ViewerLibraryEditing* ImageViewController::libraryEditing() {
    if (!libraryEditing_)
        libraryEditing_ = new ViewerLibraryEditing(*this);
    return libraryEditing_;
}

void ImageViewController::connectLibraryEditing() {
    deleteImageButton_->setTarget([this](QObject* sender) { deleteImage(sender); });
    addToAlbumButton_->setTarget([this](QObject* sender) { addImage(sender); });
    cameraButton_->setTarget([this](QObject* sender) { makePhoto(sender); });
    cameraButton_->setEnabled(true);
    // Asked once, when the screen loads: no camera, no button.
    if (ViewerLibraryEditing::hasCamera())
        return;
    std::vector<UIBarButtonItem*> items = overlays_->moreToolbar2()->items();
    items.erase(std::remove(items.begin(), items.end(), cameraButton_), items.end());
    overlays_->moreToolbar2()->setItems(std::move(items));
}

void ImageViewController::deleteImage(QObject* sender) {
    libraryEditing()->deleteImage(sender);
}

void ImageViewController::addImage(QObject* sender) {
    libraryEditing()->addImage(sender);
}

void ImageViewController::makePhoto(QObject*) {
    libraryEditing()->makePhoto();
}

void ImageViewController::removeCurrentPhoto(const PHAsset& asset) {
    if (!currentlyViewedAsset_ ||
        currentlyViewedAsset_->localIdentifier() != asset.localIdentifier())
        return;
    if (!currentPhotoIndex_ || *currentPhotoIndex_ < 0 || *currentPhotoIndex_ >= photos_.size())
        return;
    photos_.removeAt(*currentPhotoIndex_);
    repositionImageViews(false);
}

// ---- Export and playback -------------------------------------------------

void ImageViewController::setUpExport() {
    QPointer<ImageViewController> self = this;
    export_ = new ViewerExport(*this, *this, activityIndicator_, [self] {
        if (self)
            self->hideOverlays();
    });
    export_->setContainerView(containerView_);
    registerAction(exportAction, [this](QObject*) { exportCurrentAsset(); });
    registerAction(playVideoAction, [this](QObject*) { playVideo(); });
    exportButton_->setTarget([this](QObject*) { exportCurrentAsset(); });
    playButton_->setTarget([this](QObject*) { playVideo(); });
    playButtonView_->addGestureRecognizer(
        new UITapGestureRecognizer([this](UIGestureRecognizer*) { playVideo(); }));
}

void ImageViewController::exportCurrentAsset() {
    if (export_)
        export_->exportAsset(currentlyViewedAsset_);
}

void ImageViewController::presentExportPicker(const QString& path) {
    if (export_)
        export_->presentExportPicker(path);
}

void ImageViewController::playVideo() {
    if (export_)
        export_->playVideo(currentlyViewedAsset_);
}

void ImageViewController::abortExport() {
    if (export_)
        export_->abortExport();
}

void ImageViewController::documentPickerWasCancelled(UIDocumentPickerViewController&) {
    if (export_)
        export_->documentPickerWasCancelled();
}

// ---- Searches, the filter and the heart -----------------------------------

void ImageViewController::connectSearchAndFavoriteButtons() {
    const auto search = [this](QObject* sender) { searchImages(sender); };
    searchSimilarButton_->setTarget(search);
    searchNearbyButton_->setTarget(search);
    favoritesButton_->setTarget([this](QObject* sender) { changeFavorite(sender); });
    filterButton_->setTarget([this](QObject* sender) { showFilter(sender); });
    filterButton_->setEnabled(true);
}

void ImageViewController::searchImages(QObject* sender) {
    vorla::searchImages(*this, sender);
}

void ImageViewController::showFilter(QObject* sender) {
    hideOverlays();
    performSegue(filterSegue, sender);
}

void ImageViewController::changeFavorite(QObject*) {
    if (!appDelegate_ || !currentlyViewedAsset_)
        return;
    const PHAsset asset = *currentlyViewedAsset_;
    const std::shared_ptr<ImageInfo> record = store_->imageInfos().value(asset.localIdentifier());
    if (!record)
        return;
    const FavoriteToggle toggle = toggleFavorite(*appDelegate_, *record, asset);
    if (toggle.showNotice)
        presentFavoriteNotice(*this, asset.mediaType());
    isFavoriteShown_ = toggle.isFavorite;
    if (favoritesButton_)
        favoritesButton_->setText(toggle.isFavorite
                                      ? NSLocalizedString(QStringLiteral("Unfavorite"))
                                      : NSLocalizedString(QStringLiteral("Favorite")));
    applyButtonImages(toggle.isFavorite);
    UINavigationController* navigation = navigationController();
    refreshScreensAfterFavoriteChange(
        navigation ? navigation->viewControllers() : std::vector<UIViewController*>{this},
        *appDelegate_, toggle.localFavoritesChanged);
}

void ImageViewController::showQueryImage(const PHAsset& asset) {
    if (containerView_) {
        if (ImgViewProtocol* centre = containerView_->centerView)
            centre->setFrame(containerView_->fittedCenterFrame(containerView_->frame()));
        containerView_->placeNeighbourViews();
    }
    currentCollectionIndex_.reset();
    for (UILabel* label : {titleLabel_, dateLabel_})
        if (label) {
            label->setAlpha(0);
            label->setText(QString());
        }
    showInitialAsset(asset);
}

}  // namespace vorla
