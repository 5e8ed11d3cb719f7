/*
 * Runs the photo viewer's screen. The constructor registers the actions, viewDidLoad builds the
 * image container and its helpers, and from then on position_ says which photo of which collection
 * is shown, slots_ holds the centre image with its neighbours, zoom_ handles size and offset, and
 * bars_ has the toolbar, the texts and the overlays. A change of photo moves position_ first, then
 * enters the photo in the history, then calls updateDisplay, which fills the slots and derives the
 * buttons from them. Whether the bars are hidden is kept by bars_, and the colours, the badge and
 * the status bar are worked out from it.
 */
#include "viewer/ImageViewController.h"

#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgViewProtocol.h"
#include "model/AppController.h"
#include "model/AppDelegate.h"
#include "model/CollectionSelection.h"
#include "model/ImageInfo.h"
#include "model/Settings.h"
#include "model/SmartCollectionInfo.h"
#include "model/ViewerSettings.h"
#include "navigation/BarStyle.h"
#include "navigation/HelpAction.h"
#include "navigation/MapScreenServices.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIHoverGestureRecognizer.h"
#include "platform/ui/UILongPressGestureRecognizer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "viewer/AnchorView.h"
#include "viewer/LivePhotoBadge.h"
#include "viewer/ViewerBars.h"
#include "viewer/ViewerDisplay.h"
#include "viewer/ViewerExport.h"
#include "viewer/ViewerImageSlots.h"
#include "viewer/ViewerInput.h"
#include "viewer/ViewerLayout.h"
#include "viewer/ViewerOverlays.h"
#include "viewer/ViewerZoom.h"

#include <QPointer>
#include <algorithm>

namespace vorla {

ImageViewController::ImageViewController(AppDelegate* appDelegate) : appDelegate_(appDelegate) {
    // The page lies under the navigation bar, so that showing and hiding
    // the bar does not resize the page and refit the image; set before the
    // navigation controller first lays the page out.
    setEdgesForExtendedLayout(UIRectEdge::top);
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
    registerAction(previousPhotoAction, [this](QObject*) { previousPhoto(); });
    registerAction(nextPhotoAction, [this](QObject*) { nextPhoto(); });
    // The actions exist from construction but zoom_ only from viewDidLoad, so a zoom requested
    // earlier does nothing.
    registerAction(zoomInAction, [this](QObject*) {
        if (zoom_)
            zoom_->zoomAroundImageCenter(keyZoomFactor);
    });
    // The reciprocal undoes one step in: with a factor of 1.25, say, in and then out gives 1.25 *
    // 0.8 = 1.
    registerAction(zoomOutAction, [this](QObject*) {
        if (zoom_)
            zoom_->zoomAroundImageCenter(1 / keyZoomFactor);
    });
    registerAction(resetZoomAction, [this](QObject*) { resetZoom(); });
    registerAction(startSlideshowAction, [this](QObject*) { startSlideshow(); });
}

// The observer is registered in viewDidLoad, so a viewer whose view never loaded has nothing to
// remove.
ImageViewController::~ImageViewController() {
    if (wheelObserver_)
        NotificationCenter::defaultCenter().removeObserver(wheelObserver_);
}

// ---- Life cycle ----------------------------------------------------------

void ImageViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The observer's block holds the viewer weakly, so a notification that reaches it after the
    // viewer is gone is ignored.
    QPointer<ImageViewController> self = this;
    wheelObserver_ = NotificationCenter::defaultCenter().addObserver(
        AppController::scrollWheelNotification, nullptr, [self](const Notification& note) {
            // Posted on the main thread by the event adapter.
            if (self)
                self->appEventScrollWheel(note.userInfo);
        });

    UIView* root = view();

    // The container comes first: the slots and the zoom are built on it, and the play view and the
    // badge are later inserted just above it.
    containerView_ = new ImgContainerView(root->bounds());
    containerView_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                        UIViewAutoresizing::flexibleHeight);
    root->addSubview(containerView_);
    containerView_->setDelegate(this);
    slots_ = std::make_unique<ViewerImageSlots>(containerView_);
    zoom_ = new ViewerZoom(containerView_, this);
    // Holding the mouse on a live photo plays it while held.
    auto* hold = new UILongPressGestureRecognizer(
        [this](UIGestureRecognizer* press) { longPressGestureRecognized(press->state()); });
    hold->setMinimumPressDuration(0.5);
    containerView_->addGestureRecognizer(hold);
    // The wheel zooms around the pointer.
    root->addGestureRecognizer(new UIHoverGestureRecognizer([this](UIGestureRecognizer* hover) {
        if (!containerView_)
            return;
        // A hover that yields no centre leaves the last mousePosition in place.
        if (const auto centre = zoomCentreFromHover(hover->locationInView(containerView_)))
            containerView_->mousePosition = *centre;
    }));

    // Must precede connectBarActions, which dereferences bars_ without a test.
    bars_ = std::make_unique<ViewerBars>(root, navigationItem(), this);
    connectBarActions();
    layoutBarsAndOverlays();
    updateGotoMapButton();

    // Borrowed from the delegate, which keeps ownership. It has to be set before the initial asset
    // is shown below, because that writes the history through it.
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

    // Stands in until the collections are known; updateTitleAndDate then replaces it with the
    // current collection's title or clears it.
    if (initialTitle_)
        displayTitle(*initialTitle_);
    // Runs after the bars, the badge and the spinner are made, since it colours all three and
    // skips those that do not exist.
    applyViewerMode();
    if (initialAsset_)
        showInitialAsset(*initialAsset_);
}

void ImageViewController::connectBarActions() {
    using Button = ViewerBars::Button;
    ViewerBars& bars = *bars_;
    bars.setAction(Button::gotoMap, [this](QObject* sender) { gotoMap(sender); });
    // An opened overlay needs its place on the page, hence the layout straight after; the more
    // overlay below does the same.
    bars.setAction(Button::showHistoryOverlay, [this](QObject*) {
        bars_->overlays().showHistoryOverlay();
        layoutBarsAndOverlays();
    });
    bars.setAction(Button::historyBack, [this](QObject*) { historyBack(); });
    bars.setAction(Button::historyFwd, [this](QObject*) { historyFwd(); });
    bars.setAction(Button::previous, [this](QObject*) { previousPhoto(); });
    bars.setAction(Button::next, [this](QObject*) { nextPhoto(); });
    bars.setAction(Button::info, [this](QObject*) { showInfo(); });
    bars.setAction(Button::location, [this](QObject* sender) { showLocation(sender); });
    bars.setAction(Button::showInMap, [this](QObject* sender) { showInMap(sender); });
    bars.setAction(Button::showMoreOverlay, [this](QObject*) {
        bars_->overlays().showMoreOverlay();
        layoutBarsAndOverlays();
    });
    bars.setAction(Button::slideshow, [this](QObject*) { startSlideshow(); });
    bars.setAction(Button::resetZoom, [this](QObject*) { resetZoom(); });
    bars.setAction(Button::help, [this](QObject*) { helpAction(*this); });
    connectSearchAndFavoriteButtons();
    // The height is stored before the progress view is placed again, and goes back to 0 in the
    // closing callback, so the two callbacks must stay a pair.
    bars.overlays().onMoreOverlayOpened = [this] {
        toolBarAdditionalHeight_ = bars_->overlays().moreOverlay()->bounds().height();
        placeCenterProgressView();
    };
    // Closing the overlay is what stops an export, so each caller of hideOverlays also ends one
    // that runs while the more overlay is open.
    bars.overlays().onMoreOverlayClosing = [this] {
        abortExport();
        toolBarAdditionalHeight_ = 0;
        placeCenterProgressView();
    };
    connectLibraryEditing();
}

void ImageViewController::buildPlayViewAndBadge() {
    UIView* root = view();
    const QRectF bounds = root->bounds();
    // A 70 by 70 square around the middle, hence the 35: on an 800 by 600 page its corner is at
    // (365, 265). The four flexible margins keep it centred when the page is resized.
    playButtonView_ =
        new PlayButtonView(QRectF(bounds.center().x() - 35, bounds.center().y() - 35, 70, 70));
    playButtonView_->setAutoresizingMask(
        UIViewAutoresizing::flexibleLeftMargin | UIViewAutoresizing::flexibleRightMargin |
        UIViewAutoresizing::flexibleTopMargin | UIViewAutoresizing::flexibleBottomMargin);
    playButtonView_->setAlpha(playViewAlpha_);
    playButtonView_->setHidden(true);
    // Inserted directly above the container rather than added on top, so it stays beneath what the
    // root already holds above the image. The badge, inserted the same way afterwards, lands
    // beneath the play view.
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
    return bars_ && bars_->overlays().moreOverlayIsVisible();
}

bool ImageViewController::historyOverlayIsVisible() const {
    return bars_ && bars_->overlays().historyOverlayIsVisible();
}

void ImageViewController::hideOverlays() {
    if (bars_)
        bars_->overlays().hideOverlays();
}

const QObject* ImageViewController::searchNearbyButton() const {
    return bars_ ? bars_->searchNearbyButton() : nullptr;
}

// Without bars the answer is true, as for a button that leads to the map.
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
    // With a stack of map, grid and viewer, the grid is the screen below and the map is not asked.
    // A viewer not yet pushed takes the top of the stack, and a viewer at the bottom has nothing
    // below, which counts as no map there.
    const auto self = std::find(stack.begin(), stack.end(), this);
    UIViewController* below = nullptr;
    if (self != stack.end() && self != stack.begin())
        below = *(self - 1);
    else if (self == stack.end() && !stack.empty())
        below = stack.back();
    // The map needs a collection to show; the settings are always there.
    bars_->setGotoMap(!(below && findMapScreenServices({below})),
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
        bars_->setHidden(bars_->areHidden());
    updateShowInMapButton();
    updateToolbarSpacing();
}

// Sets what holds while the viewer is on screen; viewWillDisappear takes back the clipping and the
// swipe, so a change to either here needs its counterpart there.
void ImageViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // The setting itself, not the desktop's style: mode 2 is black behind
    // the bars even on a light desktop.
    applyWindowColour(appDelegate_, viewerWindowColour(imageViewerMode()));
    layoutBarsAndOverlays();
    if (containerView_)
        containerView_->setClipsToBounds(false);
    // The gesture belongs to the navigation controller, which other screens share, so the viewer's
    // setting may apply only while it is showing.
    if (UINavigationController* navigation = navigationController())
        if (UIGestureRecognizer* swipe = navigation->interactivePopGestureRecognizer())
            swipe->setEnabled(!ViewerSettings::disableSwipeBackGesture());
    if (export_)
        export_->viewerAppeared();
}

void ImageViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // Goes through the overlay's closing callback, so an export started from the more overlay is
    // aborted as the screen leaves.
    hideOverlays();
    // A slideshow ends with its screen: the idle timer comes back on and no
    // tick browses a viewer that is going.
    if (containerView_ && containerView_->slideshowTimer)
        endSlideshow();
    if (UINavigationController* navigation = navigationController()) {
        // Enabled whatever the setting says, because the setting concerns the viewer and not the
        // screen that follows.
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
    // With no centre image there is no offset to carry over; the layout pass still places the
    // bars.
    if (!zoom_ || !slots_ || !slots_->centre())
        return;
    // Measured before the page changes size, then applied around the new centre during the
    // animation, so that the same part of the image stays in view.
    const QPointF offset = zoom_->resizeBegins();
    QPointer<ImageViewController> self(this);
    coordinator.animateAlongsideTransition(
        [self, offset] {
            if (self)
                self->recenterContainer(offset.x(), offset.y());
        },
        [self] {
            // The viewer may be gone by the time the transition completes.
            if (!self)
                return;
            self->zoom_->resizeEnded();
            self->layoutBarsAndOverlays();
        });
}

// dx and dy are the offset that resizeBegins measured before the size change, applied here from
// the centre of the page's new bounds.
void ImageViewController::recenterContainer(double dx, double dy) {
    layoutBarsAndOverlays();
    if (zoom_)
        zoom_->recenterContainer(view()->bounds().center(), dx, dy);
}

// Runs after each layout pass, so what it calls must bear repeating without adding up.
void ImageViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    layoutBarsAndOverlays();
    if (activityIndicator_)
        activityIndicator_->setCenter(view()->bounds().center());
    if (zoom_)
        zoom_->pageLaidOut();
}

// Without a navigation controller the status bar stays even while the bars are hidden.
bool ImageViewController::prefersStatusBarHidden() const {
    return barsAreHidden() && hasNavigationController();
}

bool ImageViewController::barsAreHidden() const {
    return bars_ && bars_->areHidden();
}

void ImageViewController::applyImageBackground() {
    // Black around the image while the bars are hidden, in every mode; with
    // the bars the page's background, the scheme's.
    if (containerView_)
        containerView_->setBackgroundColor(barsAreHidden() ? QColor(Qt::black)
                                                           : view()->backgroundColor());
}

void ImageViewController::applyViewerMode() {
    const long long mode = imageViewerMode();
    UIView* root = view();
    // The style the desktop gives, before this screen's own override.
    root->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::unspecified);
    // Reading this while an earlier override still stood would report the viewer's own dark style:
    // on a light desktop, a mode that once forced dark would then keep seeing dark after the mode
    // had changed.
    const bool darkStyle = traitCollection().userInterfaceStyle == UIUserInterfaceStyle::dark;
    const ViewerScheme scheme = viewerScheme(mode, darkStyle);
    const UIUserInterfaceStyle override =
        scheme.overrideDark ? UIUserInterfaceStyle::dark : UIUserInterfaceStyle::unspecified;
    root->setOverrideUserInterfaceStyle(override);
    applyBarStyle(*this, viewerBarLook(mode, darkStyle, barsAreHidden()));
    // Must precede applyImageBackground, which copies the page's background to the container while
    // the bars are visible.
    root->setBackgroundColor(scheme.background);
    applyImageBackground();
    if (activityIndicator_)
        activityIndicator_->setColor(scheme.text);
    // A black background takes white as its tint; otherwise the root's own tint is used, read
    // after the style override is in place.
    if (bars_)
        bars_->applyScheme(scheme, scheme.blackBackground ? QColor(Qt::white) : root->tintColor());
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

// Shows the photo as a set of one, so the centre slot is given index 0 to match. The full
// showAsset follows in a later turn of the main queue, with its own copy of the asset.
void ImageViewController::showInitialAsset(const PHAsset& asset) {
    if (slots_) {
        slots_->emptyNeighbours();
        if (ImgViewProtocol* centre = slots_->centre())
            centre->setIndex(0);
    }
    position_.showAlone(asset);
    addShownPhotoToHistory();
    updateDisplay();
    // The first image is on screen before the collections are known.
    QPointer<ImageViewController> self = this;
    DispatchQueue::main().async([self, asset] {
        if (self)
            self->showAsset(asset);
    });
}

// The collections have to be built before the photos are loaded from them. Before the view has
// loaded, only position_ and the texts are brought up to date, and the display waits for the
// slots.
void ImageViewController::showAsset(const PHAsset& asset) {
    buildCollections(asset);
    loadPhotos(asset);
    if (!slots_)
        return;
    addShownPhotoToHistory();
    slots_->emptyNeighbours();
    // Another photo at the old photo's position must not keep the old image.
    const std::optional<PHAsset>& viewed = position_.currentlyViewedAsset();
    // When the same photo is already shown its image stays, so going from the first image to the
    // full collection does not reload it. `viewed` refers into position_ and must not be read
    // after forgetViewedAsset.
    if (viewed && viewed->localIdentifier() != asset.localIdentifier() && slots_->centre()) {
        slots_->emptyCentre();
        position_.forgetViewedAsset();
    }
    updateDisplay();
}

void ImageViewController::buildCollections(const PHAsset& asset) {
    position_.buildCollections(asset, sources());
}

void ImageViewController::loadPhotos(const PHAsset& asset) {
    // The collections are known now: the title names the current one, and
    // none beside a photo in no collection, where the presenting grid's
    // title or the collection shown before would name one it is not in.
    position_.loadPhotos(asset, sources());
    updateTitleAndDate();
}

void ImageViewController::updateTitleAndDate() {
    if (!bars_)
        return;
    const ViewerCollection* current = position_.currentCollection();
    if (!current) {
        bars_->clearTitleAndDate();
        return;
    }
    // Title and date are set before the fade, so that the old texts are not what fades in.
    displayTitle(current->title);
    updateDateLabel();
    bars_->fadeInTitleAndDate();
}

void ImageViewController::displayTitle(const QString& title) {
    if (bars_)
        bars_->showTitle(title);
}

void ImageViewController::updateDateLabel() {
    if (!bars_)
        return;
    // An initial title is enough to show a date, which covers the time before the collections are
    // known.
    if (!position_.currentCollectionIndex() && !initialTitle_) {
        bars_->hideTitleAndDate();
        return;
    }
    if (const std::optional<PHAsset> photo = position_.shownPhoto())
        bars_->showDate(photo->creationDate());
}

bool ImageViewController::showsSmartCollection(SmartCollectionType type) const {
    return position_.showsSmartCollection(type);
}

bool ImageViewController::currentCollectionIsEditable() const {
    return position_.currentCollectionIsEditable();
}

// Brings position_ in line with the model and touches the images only as far as the outcome asks.
// keepCenterView counts only when the photo was kept; a move or an emptied collection replaces the
// centre in any case.
void ImageViewController::reloadCurrentCollection(bool keepCenterView) {
    if (!appDelegate_)
        return;
    const ViewerPosition::RefreshResult refreshed = position_.refresh(sources());
    // Tested apart from the outcome, since photos may have been loaded again while the shown photo
    // stayed the same.
    if (refreshed.photosLoaded)
        updateTitleAndDate();
    if (refreshed.outcome != ViewerPosition::Refresh::unchanged)
        addShownPhotoToHistory();
    switch (refreshed.outcome) {
        case ViewerPosition::Refresh::unchanged:
            break;
        case ViewerPosition::Refresh::kept:
            repositionImageViews(keepCenterView);
            break;
        case ViewerPosition::Refresh::emptied:
            // Falls through to empty the image slots as well: with no photo left, updateDisplay
            // fills nothing and the buttons get their state for no photo.
            if (bars_)
                bars_->showEmptyCollection();
            [[fallthrough]];
        case ViewerPosition::Refresh::moved:
            repositionImageViews(false);
            break;
    }
    updateShowInMapButton();
}

// ---- The display ---------------------------------------------------------

void ImageViewController::addShownPhotoToHistory() {
    const std::optional<PHAsset> shown = position_.shownPhoto();
    if (!shown)
        return;
    // Set inside the callback and read right after, so this relies on updateHistory running the
    // callback before it returns.
    bool added = false;
    store_->updateHistory(
        [&](History<QString>& history) { added = history.addItem(shown->localIdentifier()); });
    if (added)
        updateHistoryButtons();
}

// The slots are filled before the buttons are worked out, because location and live-photo state
// are read from the centre slot. With no current photo the old images are left alone, so callers
// that need them gone empty the slots first.
void ImageViewController::updateDisplay() {
    const std::optional<qint64> shown = position_.currentPhotoIndex();
    if (shown) {
        fillImageViews(*shown);
        updateDateLabel();
    }
    applyDisplayButtons(shown);
}

// The slots get the photo viewed until now, and only then is the new one recorded as viewed. In
// the other order fill would be told that the new photo is already in the centre.
void ImageViewController::fillImageViews(qint64 shown) {
    if (slots_)
        slots_->fill(position_.photos(), shown, position_.currentlyViewedAsset());
    position_.viewShownPhoto();
}

void ImageViewController::applyDisplayButtons(std::optional<qint64> shown) {
    // With no photo the input keeps its defaults, and displayButtons derives the empty state from
    // those.
    DisplayInput input;
    if (shown) {
        input.asset = position_.photos()[*shown];
        input.index = *shown;
        input.count = position_.photos().size();
        input.hasLocation = slots_ && slots_->centreHasLocation();
        input.collectionRemovable = currentCollectionIsEditable();
        // A photo without a stored record leaves isFavorite at its default.
        if (const auto record = store_->imageInfos().value(input.asset.localIdentifier()))
            input.isFavorite = record->isFavorite();
        input.barsHidden = barsAreHidden();
        input.playViewAlpha = playViewAlpha_;
    }
    const DisplayButtons buttons = displayButtons(input);
    if (!bars_)
        return;
    bars_->apply(buttons);
    if (playButtonView_) {
        playButtonView_->setHidden(buttons.playViewHidden);
        playButtonView_->setAlpha(buttons.playViewAlpha);
    }
    if (livePhotoBadgeView_) {
        // Hidden follows the photo and alpha follows the bars: a live photo behind hidden bars is
        // not hidden but has alpha 0, so applyBarsVisibility can fade it in by alpha alone.
        livePhotoBadgeView_->setHidden(!(shown && slots_ && slots_->centreIsLivePhoto()));
        livePhotoBadgeView_->setAlpha(input.barsHidden ? 0 : 1);
    }
}

void ImageViewController::repositionImageViews(bool keepCenterView) {
    if (!slots_) {
        updateDisplay();
        return;
    }
    // The neighbours are dropped in either case, since the photos beside the shown one may have
    // changed even if it has not.
    slots_->emptyNeighbours();
    if (keepCenterView) {
        updateDisplay();
        return;
    }
    // Both the record of the viewed photo and the centre image go before updateDisplay, so that
    // the centre is filled anew. The fit comes last because it needs the new image.
    position_.forgetViewedAsset();
    slots_->emptyCentre();
    updateDisplay();
    slots_->fitCentre();
}

void ImageViewController::updateShowInMapButton() {
    MapScreenServices* map = mapScreen();
    const std::optional<PHAsset> photo = position_.shownPhoto();
    if (!bars_ || !map || !photo)
        return;
    // An empty set counts as no restriction. If the map shows A and B, the button is off for C; if
    // the set is empty it is on for C, provided a collection is selected.
    const QSet<QString> shown = map->globalMapLocalIdentifiers();
    bars_->setShowInMapEnabled(CollectionSelection::hasSelectedCollections() &&
                               (shown.isEmpty() || shown.contains(photo->localIdentifier())));
}

void ImageViewController::containerViewWillZoom() {
    // The zoom may leave the bars as they are (full screen off, the bars
    // already hidden, back to fit): the overlays close here, and closing the
    // more overlay stops a running export.
    hideOverlays();
}

void ImageViewController::containerViewWillBrowse() {
    // Hidden only for the move: updateDisplay sets both again for the photo arrived at.
    if (playButtonView_)
        playButtonView_->setHidden(true);
    if (livePhotoBadgeView_)
        livePhotoBadgeView_->setHidden(true);
    // The more overlay stays open while browsing.
    if (bars_)
        bars_->overlays().fadeOutHistoryOverlay();
    // Called directly because the more overlay stays open here, so its closing callback does not
    // run.
    abortExport();
}

void ImageViewController::containerViewDidBrowse(BorderType direction) {
    if (!position_.currentPhotoIndex())
        return;
    // Left gives -1 and right gives 1; any other border gives 0.
    const qint64 step = direction == BorderType::left ? -1 : direction == BorderType::right ? 1 : 0;
    // The history and the display follow only if position_ reports a change.
    if (position_.browse(step)) {
        addShownPhotoToHistory();
        updateDisplay();
    }
    updateShowInMapButton();
}

bool ImageViewController::hasNavigationController() const {
    return navigationController() != nullptr;
}

bool ImageViewController::isNavigationBarHidden() const {
    // The viewer's own bars, which the navigation bar follows while the
    // viewer is on top (below another screen the bar is that screen's).
    return !hasNavigationController() || barsAreHidden();
}

void ImageViewController::popViewerAnimated() {
    if (UINavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

void ImageViewController::toggleBars() {
    // Without a navigation controller the bars only ever hide.
    const bool hide = !hasNavigationController() || !barsAreHidden();
    QPointer<ImageViewController> self = this;
    UIView::animate(
        barsFadeDuration, [this, hide] { applyBarsVisibility(hide); },
        [self](bool) {
            if (self)
                self->placeCenterProgressView();
        });
}

// The bars' new state is set first, because the layout and the image background at the end depend
// on it. Runs inside toggleBars' animation, which is why the navigation bar is told not to animate
// by itself.
void ImageViewController::applyBarsVisibility(bool hide) {
    if (UINavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(hide, false);
    if (bars_)
        bars_->setHidden(hide);
    const std::optional<PHAsset>& viewed = position_.currentlyViewedAsset();
    const bool video = viewed && viewed->mediaType() == PHAssetMediaType::video;
    // The play view needs both visible bars and a video: a still photo gets 0 even with the bars
    // shown.
    if (playButtonView_)
        playButtonView_->setAlpha(hide || !video ? 0 : playViewAlpha_);
    const bool live = slots_ && slots_->centreIsLivePhoto();
    if (livePhotoBadgeView_)
        livePhotoBadgeView_->setAlpha(hide || !live ? 0 : 1);
    layoutBarsAndOverlays();
    applyImageBackground();
}

// The scheme depends on the desktop's style, so a switch between light and dark works it out
// again.
void ImageViewController::traitCollectionDidChange(const UITraitCollection& previous) {
    UIViewController::traitCollectionDidChange(previous);
    applyViewerMode();
}

// May be called with no slideshow running; it then just lets the idle timer work again. Clearing
// the pointer after invalidate matters, since other code takes a set slideshowTimer to mean a
// running slideshow.
void ImageViewController::endSlideshow() {
    if (containerView_ && containerView_->slideshowTimer) {
        containerView_->slideshowTimer->invalidate();
        containerView_->slideshowTimer.reset();
    }
    UIApplication::shared().setIdleTimerDisabled(false);
}

// For ending a slideshow while the viewer stays: the bars that were hidden at the start come back
// if there is a navigation controller. A viewer that is leaving uses endSlideshow instead, which
// does not touch the bars.
void ImageViewController::stopSlideshow() {
    endSlideshow();
    if (position_.currentPhotoIndex())
        updateShowInMapButton();
    toggleBars();
}

void ImageViewController::startSlideshow() {
    if (!containerView_)
        return;
    // Closes the more overlay before the slideshow begins, and with it stops an export started
    // there.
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
    // The toolbar's height is a result of the layout, so toolBarCurrentHeight_ is current only
    // after this has run.
    if (bars_)
        toolBarCurrentHeight_ = bars_->layout(view()->bounds(), UIScreen::main().bounds().width());
}

}  // namespace vorla
