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
#include "navigation/BarStyle.h"
#include "navigation/HelpAction.h"
#include "navigation/MapScreenServices.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Localization.h"
#include "platform/ui/PHLivePhotoView.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertController.h"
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
#include "viewer/LivePhotoBadge.h"
#include "viewer/PickerViewController.h"
#include "viewer/ViewerBars.h"
#include "viewer/ViewerDisplay.h"
#include "viewer/ViewerExport.h"
#include "viewer/ViewerFavorites.h"
#include "viewer/ViewerInfo.h"
#include "viewer/ViewerInput.h"
#include "viewer/ViewerLayout.h"
#include "viewer/ViewerLibraryEditing.h"
#include "viewer/ViewerOverlays.h"
#include "viewer/ViewerSearches.h"

#include <QDialog>
#include <QLocale>
#include <QMenu>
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

ImageViewController::ImageViewController(AppDelegate* appDelegate) : appDelegate_(appDelegate) {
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

    bars_ = std::make_unique<ViewerBars>(root, navigationItem(), this);
    connectBarActions();
    layoutBarsAndOverlays();
    updateGotoMapButton();

    if (appDelegate_)
        store_ = appDelegate_->store.get();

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
        bars_->titleLabel->setText(QString());
    bars_->dateLabel->setText(QString());
    applyViewerMode();
    if (initialAsset_)
        showInitialAsset(*initialAsset_);
}

void ImageViewController::connectBarActions() {
    ViewerBars& bars = *bars_;
    bars.gotoMapButton->setTarget([this](QObject* sender) { gotoMap(sender); });
    bars.showHistoryOverlayButton->setTarget([this](QObject*) {
        bars_->overlays->showHistoryOverlay();
        layoutBarsAndOverlays();
    });
    bars.historyBackButton->setTarget([this](QObject*) { historyBack(); });
    bars.historyFwdButton->setTarget([this](QObject*) { historyFwd(); });
    bars.previousButton->setTarget([this](QObject*) { previousPhoto(); });
    bars.nextButton->setTarget([this](QObject*) { nextPhoto(); });
    bars.infoButton->setTarget([this](QObject*) { showInfo(); });
    bars.locationButton->setTarget([this](QObject* sender) { showLocation(sender); });
    bars.showInMapButton->setTarget([this](QObject* sender) { showInMap(sender); });
    bars.showMoreOverlayButton->setTarget([this](QObject*) {
        bars_->overlays->showMoreOverlay();
        layoutBarsAndOverlays();
    });
    bars.slideshowButton->setTarget([this](QObject*) { startSlideshow(); });
    bars.resetZoomButton->setTarget([this](QObject*) { resetZoom(); });
    bars.helpButton->setTarget([this](QObject*) { helpAction(*this); });
    connectSearchAndFavoriteButtons();
    bars.overlays->onMoreOverlayOpened = [this] {
        toolBarAdditionalHeight_ = bars_->overlays->moreOverlay()->bounds().height();
        placeCenterProgressView();
    };
    bars.overlays->onMoreOverlayClosing = [this] {
        abortExport();
        toolBarAdditionalHeight_ = 0;
        placeCenterProgressView();
    };
    connectLibraryEditing();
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

    livePhotoBadgeView_ = new LivePhotoBadge(QRectF(12, 56, 72, 26));
    livePhotoBadgeView_->setHidden(true);
    root->insertSubviewAbove(livePhotoBadgeView_, containerView_);
}

void ImageViewController::placeCenterProgressView() {
    if (containerView_ && containerView_->centerView)
        placeProgressView(*containerView_->centerView, progressViewSize(false));
}

bool ImageViewController::moreOverlayIsVisible() const {
    return bars_ && bars_->overlays->moreOverlayIsVisible();
}

bool ImageViewController::historyOverlayIsVisible() const {
    return bars_ && bars_->overlays->historyOverlayIsVisible();
}

void ImageViewController::hideOverlays() {
    if (bars_)
        bars_->overlays->hideOverlays();
}

const QObject* ImageViewController::searchNearbyButton() const {
    return bars_ ? bars_->searchNearbyButton : nullptr;
}

bool ImageViewController::hasGotoMapButton() const {
    return !bars_ || bars_->gotoMapLeadsToMap();
}

void ImageViewController::updateGotoMapButton() {
    UINavigationController* navigation = navigationController();
    if (!navigation || !bars_)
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
    bars_->setGotoMapLeadsToMap(!(below && findMapScreenServices({below})));
    // The map needs a collection to show; the settings are always there.
    bars_->gotoMapButton->setEnabled(!bars_->gotoMapLeadsToMap() ||
                                     CollectionSelection::hasSelectedCollections());
}

void ImageViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    updateGotoMapButton();
    // The settings may have cleared the history or changed the mode, and the
    // screen before may have left the bar in its own look: the bar, the
    // overlays and the colours come back from the current state, the bars as
    // the viewer was left (the toolbar's alpha keeps it).
    updateHistoryButtons();
    applyViewerMode();
    if (bars_)
        bars_->overlays->applyBarsHidden(barsAreHidden());
    updateShowInMapButton();
    updateToolbarSpacing();
}

void ImageViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // The setting itself, not the desktop's style: mode 2 is black behind
    // the bars even on a light desktop.
    applyWindowColour(appDelegate_, viewerWindowColour(imageViewerMode()));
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

bool ImageViewController::barsAreHidden() const {
    return bars_ && bars_->toolbarHost->alpha() == 0;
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
    applyBarStyle(*this, viewerBarLook(mode, darkStyle, barsAreHidden()));
    const QColor background = scheme.blackBackground ? Qt::black : Qt::white;
    const QColor text = scheme.blackBackground ? Qt::white : Qt::black;
    const QColor tint = scheme.blackBackground ? QColor(Qt::white) : root->tintColor();
    root->setBackgroundColor(background);
    if (containerView_)
        containerView_->setBackgroundColor(isNavigationBarHidden() ? QColor(Qt::black)
                                                                   : background);
    if (bars_) {
        bars_->titleLabel->setTextColor(text);
        bars_->dateLabel->setTextColor(text);
    }
    if (activityIndicator_)
        activityIndicator_->setColor(text);
    if (bars_) {
        bars_->toolbar->setTintColor(tint);
        bars_->toolbar->setBarStyle(scheme.blackBackground ? UIBarStyle::black
                                                           : UIBarStyle::defaultStyle);
        bars_->toolbar->setTransparentBackground(scheme.transparentToolbar);
        bars_->overlays->applyScheme(scheme.blackBackground, text, tint);
        bars_->setTint(tint, scheme.blackBackground);
    }
    if (livePhotoBadgeView_)
        livePhotoBadgeView_->applyScheme(scheme.blackBackground);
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
    position_.showAlone(asset);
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
    const std::optional<PHAsset>& viewed = position_.currentlyViewedAsset;
    if (viewed && viewed->localIdentifier() != asset.localIdentifier())
        if (ImgViewProtocol* centre = containerView_->centerView) {
            centre->setAsset(std::nullopt);
            centre->setIndex(0);
            position_.currentlyViewedAsset.reset();
        }
    updateDisplay();
}

void ImageViewController::buildCollections(const PHAsset& asset) {
    position_.buildCollections(asset, sources());
}

void ImageViewController::loadPhotos(const PHAsset& asset) {
    if (position_.loadPhotos(asset, sources()))
        updateTitleAndDate();
}

void ImageViewController::updateTitleAndDate() {
    if (!bars_)
        return;
    const ViewerCollection* current = position_.currentCollection();
    if (!current) {
        bars_->titleLabel->setText(QString());
        bars_->dateLabel->setText(QString());
        navigationItem().setTitle(QString());
        return;
    }
    displayTitle(current->title);
    updateDateLabel();
    if (bars_->titleLabel->alpha() == 0 || bars_->dateLabel->alpha() == 0)
        UIView::animate(fadeDuration, [this] {
            bars_->titleLabel->setAlpha(1);
            bars_->dateLabel->setAlpha(1);
        });
}

void ImageViewController::displayTitle(const QString& title) {
    if (!bars_)
        return;
    bars_->titleLabel->setText(vorla::displayTitle(title));
    navigationItem().setTitle(bars_->titleLabel->text());
}

void ImageViewController::updateDateLabel() {
    if (!bars_)
        return;
    if (!position_.currentCollectionIndex && !initialTitle_ && position_.photos.size() != 1) {
        bars_->titleLabel->setText(QString());
        bars_->dateLabel->setText(QString());
        navigationItem().setTitle(QString());
        bars_->titleLabel->setAlpha(0);
        bars_->dateLabel->setAlpha(0);
        return;
    }
    const std::optional<PHAsset> photo = position_.shownPhoto();
    if (photo && photo->creationDate())
        bars_->dateLabel->setText(QLocale().toString(photo->creationDate()->toLocalTime(),
                                                     QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

bool ImageViewController::showsSmartCollection(SmartCollectionType type) const {
    return position_.showsSmartCollection(type);
}

bool ImageViewController::currentCollectionIsEditable() const {
    return position_.currentCollectionIsEditable();
}

void ImageViewController::reloadCurrentCollection(bool keepCenterView) {
    if (!appDelegate_)
        return;
    const ViewerPosition::RefreshResult refreshed = position_.refresh(sources());
    if (refreshed.photosLoaded)
        updateTitleAndDate();
    switch (refreshed.outcome) {
        case ViewerPosition::Refresh::unchanged:
            break;
        case ViewerPosition::Refresh::kept:
            repositionImageViews(keepCenterView);
            break;
        case ViewerPosition::Refresh::emptied:
            if (bars_)
                bars_->dateLabel->setText(NSLocalizedString(QStringLiteral("Empty Collection")));
            [[fallthrough]];
        case ViewerPosition::Refresh::moved:
            repositionImageViews(false);
            break;
    }
    updateShowInMapButton();
}

// ---- The display ---------------------------------------------------------

void ImageViewController::makeImageView(qint64 index, ImgViewProtocol* view, BorderType slot) {
    if (!containerView_ || !view)
        return;
    const std::optional<PHAsset> photo = photoAt(position_.photos, index);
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
    const std::optional<qint64> shown = position_.clampIndex();
    if (shown) {
        const PHAsset asset = position_.photos[*shown];
        bool added = false;
        store_->updateHistory(
            [&](History<QString>& history) { added = history.addItem(asset.localIdentifier()); });
        if (added)
            updateHistoryButtons();
        fillImageViews(*shown);
        updateDateLabel();
    }
    applyDisplayButtons(shown);
}

void ImageViewController::fillImageViews(qint64 shown) {
    const PHAsset asset = position_.photos[shown];
    ImgViewProtocol* centre = containerView_ ? containerView_->centerView : nullptr;
    // The same photo after the list was rebuilt keeps its image.
    const std::optional<PHAsset>& viewed = position_.currentlyViewedAsset;
    if (centre && viewed && viewed->localIdentifier() == asset.localIdentifier())
        centre->setIndex(shown + 1);
    position_.currentlyViewedAsset = asset;
    if (!containerView_)
        return;
    const SlotNumbers numbers = slotNumbers(shown, position_.photos.size());
    const std::tuple<ImgViewProtocol*, BorderType, qint64> row[] = {
        {centre, BorderType::none, numbers.centre},
        {containerView_->leftView, BorderType::left, numbers.left},
        {containerView_->rightView, BorderType::right, numbers.right},
    };
    for (const auto& [view, slot, number] : row) {
        if (!view)
            continue;
        if (number == 0) {
            view->setAsset(std::nullopt);
            view->setIndex(0);
        } else if (view->index() != number) {
            makeImageView(number - 1, view, slot);
        }
    }
}

void ImageViewController::applyDisplayButtons(std::optional<qint64> shown) {
    DisplayInput input;
    if (shown) {
        input.asset = position_.photos[*shown];
        input.index = *shown;
        input.count = position_.photos.size();
        ImgViewProtocol* centre = containerView_ ? containerView_->centerView : nullptr;
        input.hasLocation = centre && centre->location().has_value();
        input.collectionRemovable = currentCollectionIsEditable();
        if (const auto record = store_->imageInfos().value(input.asset.localIdentifier()))
            input.isFavorite = record->isFavorite();
        input.barsHidden = isNavigationBarHidden() && hasNavigationController();
        input.playViewAlpha = playViewAlpha_;
    }
    const DisplayButtons buttons = displayButtons(input);
    if (!bars_)
        return;
    bars_->apply(buttons);
    if (!shown)
        bars_->showInMapButton->setEnabled(false);
    if (playButtonView_) {
        playButtonView_->setHidden(buttons.playViewHidden);
        playButtonView_->setAlpha(buttons.playViewAlpha);
    }
    if (livePhotoBadgeView_) {
        const bool live = shown && containerView_ && containerView_->centerView &&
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
    position_.currentlyViewedAsset.reset();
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
    const std::optional<PHAsset> photo = position_.shownPhoto();
    if (!bars_ || !map || !photo)
        return;
    const QSet<QString> shown = map->globalMapLocalIdentifiers();
    bars_->showInMapButton->setEnabled(
        CollectionSelection::hasSelectedCollections() &&
        (shown.isEmpty() || shown.contains(photo->localIdentifier())));
}

void ImageViewController::containerViewWillZoom() {}

void ImageViewController::containerViewWillBrowse() {
    if (playButtonView_)
        playButtonView_->setHidden(true);
    if (livePhotoBadgeView_)
        livePhotoBadgeView_->setHidden(true);
    // The more overlay stays open while browsing.
    if (bars_)
        bars_->overlays->fadeOutHistoryOverlay();
    abortExport();
}

void ImageViewController::containerViewDidBrowse(BorderType direction) {
    if (!position_.currentPhotoIndex)
        return;
    const qint64 step = direction == BorderType::left ? -1 : direction == BorderType::right ? 1 : 0;
    if (position_.browse(step))
        updateDisplay();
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
    if (bars_) {
        bars_->toolbarHost->setAlpha(hide ? 0 : 1);
        bars_->overlays->applyBarsHidden(hide);
    }
    const bool video = position_.currentlyViewedAsset &&
                       position_.currentlyViewedAsset->mediaType() == PHAssetMediaType::video;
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
    if (position_.currentPhotoIndex)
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
    if (bars_)
        bars_->updateToolbarSpacing(UIScreen::main().bounds().width());
}

void ImageViewController::layoutBarsAndOverlays() {
    if (!bars_)
        return;
    updateToolbarSpacing();
    const QRectF bounds = view()->bounds();
    const double height = bars_->layoutToolbar(bounds);
    toolBarCurrentHeight_ = toolbarCurrentHeight(height, bars_->toolbarHost->alpha());
    bars_->overlays->place(bounds.height(), height, 0,
                           bars_->showHistoryOverlayButton->frameInView(view()),
                           bars_->showMoreOverlayButton->frameInView(view()));
}

// ---- Actions -------------------------------------------------------------

bool ImageViewController::canPerformAction(const QString& action, QObject* sender) const {
    if (action == nextPhotoAction)
        return position_.canBrowseNext();
    if (action == previousPhotoAction)
        return position_.canBrowsePrevious();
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
    bars_->previousButton->setEnabled(false);
    containerView_->browsePrevious();
    abortExport();
}

void ImageViewController::nextPhoto() {
    if (!containerView_)
        return;
    bars_->nextButton->setEnabled(false);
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
    if (!bars_)
        return;
    const History<QString> history = store_->history();
    bars_->historyBackButton->setEnabled(canStepBack(history));
    bars_->historyFwdButton->setEnabled(canStepForward(history));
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
    position_.currentCollectionIndex.reset();
    position_.collections.clear();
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
    const std::optional<PHAsset> photo = position_.shownPhoto();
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
    UIViewController* made = instantiateDialog(PickerDialogEntry::storyboardIdentifier);
    auto* dialog = dynamic_cast<PickerViewController*>(made);
    if (!dialog) {
        delete made;
        return;
    }
    hideOverlays();
    const std::optional<PHAsset> photo = position_.shownPhoto();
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
    for (const Collection& collection : position_.collections) {
        input.collectionTitles << collection.title;
        listed << collection.identifier();
    }
    dialog->setAlertTitle(NSLocalizedString(QStringLiteral("Info")));
    dialog->setAlertMessage(infoMessage(input));
    dialog->setPickerTitles(input.collectionTitles);
    dialog->setInitialSelectedRow(int(position_.currentCollectionIndex.value_or(0)));
    // The row names what was listed: the collections may be rebuilt by a
    // library change while the dialog is open, and the viewer may be gone.
    QPointer<ImageViewController> self = this;
    dialog->setApplyHandler([self, asset, listed](int row) {
        if (!self)
            return;
        const std::optional<qint64> index =
            chosenCollectionIndex(listed, row, self->position_.collections);
        if (!index)
            return;
        self->position_.currentCollectionIndex = *index;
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
        map->setPhotoTitle(bars_ ? bars_->titleLabel->text() : QString());
        map->setPhotoSubtitle(bars_ ? bars_->dateLabel->text() : QString());
        // Without a shown photo the map keeps its empty placeholder.
        if (const std::optional<PHAsset> photo = position_.shownPhoto())
            map->setAsset(*photo);
    }
    prepareSearchDestination(*this, segue, sender);
}

void ImageViewController::gotoMap(QObject* sender) {
    performSegue(hasGotoMapButton() ? unwindToMapSegue : settingsSegue, sender);
}

// ---- Deleting, removing, adding and the camera ---------------------------

ViewerLibraryEditing* ImageViewController::libraryEditing() {
    if (!libraryEditing_)
        libraryEditing_ = new ViewerLibraryEditing(*this, this);
    return libraryEditing_;
}

std::optional<PHAssetCollection> ImageViewController::currentAlbum() const {
    const ViewerCollection* current = position_.currentCollection();
    return current ? current->collection : std::nullopt;
}

UIViewController* ImageViewController::instantiateDialog(const QString& identifier) {
    // Made from the storyboard the viewer came from, as the grid makes its own.
    UIStoryboard* board = storyboard() ? storyboard() : UIStoryboard::named(QStringLiteral("Main"));
    return board ? board->instantiateViewController(identifier) : nullptr;
}

void ImageViewController::presentModally(UIViewController* controller) {
    present(controller, true);
}

void ImageViewController::dismissPresented() {
    dismiss(true);
}

void ImageViewController::anchorSheetAtToolbar(UIAlertController& sheet) {
    UIView* root = view();
    const QRectF bounds = root->bounds();
    const double toolbarHeight = bars_ ? bars_->toolbar->sizeHint().height() : 0;
    sheet.setSourceView(root,
                        QRectF(bounds.width() - 10, bounds.height() - toolbarHeight - 1, 0, 0));
}

void ImageViewController::connectLibraryEditing() {
    bars_->deleteImageButton->setTarget([this](QObject* sender) { deleteImage(sender); });
    bars_->addToAlbumButton->setTarget([this](QObject* sender) { addImage(sender); });
    bars_->cameraButton->setTarget([this](QObject* sender) { makePhoto(sender); });
    // Asked once, when the screen loads: no camera, no button.
    if (ViewerLibraryEditing::hasCamera())
        return;
    bars_->removeCameraButton();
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
    if (position_.removeShownPhoto(asset))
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
    bars_->exportButton->setTarget([this](QObject*) { exportCurrentAsset(); });
    bars_->playButton->setTarget([this](QObject*) { playVideo(); });
    playButtonView_->addGestureRecognizer(
        new UITapGestureRecognizer([this](UIGestureRecognizer*) { playVideo(); }));
}

void ImageViewController::exportCurrentAsset() {
    if (export_)
        export_->exportAsset(position_.currentlyViewedAsset);
}

void ImageViewController::presentExportPicker(const QString& path) {
    if (export_)
        export_->presentExportPicker(path);
}

void ImageViewController::playVideo() {
    if (export_)
        export_->playVideo(position_.currentlyViewedAsset);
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
    bars_->searchSimilarButton->setTarget(search);
    bars_->searchNearbyButton->setTarget(search);
    bars_->favoritesButton->setTarget([this](QObject* sender) { changeFavorite(sender); });
    bars_->filterButton->setTarget([this](QObject* sender) { showFilter(sender); });
}

void ImageViewController::searchImages(QObject* sender) {
    vorla::searchImages(*this, sender);
}

void ImageViewController::showFilter(QObject* sender) {
    hideOverlays();
    performSegue(filterSegue, sender);
}

void ImageViewController::changeFavorite(QObject*) {
    if (!appDelegate_ || !position_.currentlyViewedAsset)
        return;
    const PHAsset asset = *position_.currentlyViewedAsset;
    const std::shared_ptr<ImageInfo> record = store_->imageInfos().value(asset.localIdentifier());
    if (!record)
        return;
    const FavoriteToggle toggle = toggleFavorite(*appDelegate_, *record, asset);
    if (toggle.showNotice)
        presentFavoriteNotice(*this, asset.mediaType());
    if (bars_)
        bars_->setFavorite(toggle.isFavorite);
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
    position_.currentCollectionIndex.reset();
    if (bars_)
        for (UILabel* label : {bars_->titleLabel, bars_->dateLabel}) {
            label->setAlpha(0);
            label->setText(QString());
        }
    showInitialAsset(asset);
}

}  // namespace vorla
