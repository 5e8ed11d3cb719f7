/*
 * Shows an album, a year, a smart collection or a similarity search result as a grid of square
 * cells. viewDidLoad builds the views, computes the cell size, then fills photos_ through
 * loadCollectionPhotos or runImageSearch; both go through applyContents, which trims the
 * selection, and then inform thumbnails_. The data source methods read photos_, selection_ and the
 * cell measures, so a change to these needs the cells redrawn afterwards. Selection mode decides
 * whether a tap marks a photo or opens the viewer. A search also stores its result as a smart
 * collection and refreshes other screens on the navigation stack.
 */
#include "grid/CollectionViewController.h"

#include "grid/FavoriteView.h"
#include "grid/GridLayout.h"
#include "grid/GridPhotoLoading.h"
#include "grid/ImageViewCell.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/CollectionSelection.h"
#include "model/GridSettings.h"
#include "model/ImageInfo.h"
#include "model/LocalFavorites.h"
#include "model/Settings.h"
#include "model/SmartCollectionInfo.h"
#include "model/ViewerSettings.h"
#include "model/YearInfo.h"
#include "navigation/BarStyle.h"
#include "navigation/HelpAction.h"
#include "navigation/MapScreenServices.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIToolbar.h"

#include <QGuiApplication>
#include <QLocale>

#include <algorithm>

namespace vorla {

namespace {

const QString toggleSelectionModeAction = QStringLiteral("toggleSelectionMode:");
const QString leaveSelectionModeAction = QStringLiteral("leaveSelectionMode:");
const QString selectAllItemsAction = QStringLiteral("selectAllItems:");
const QString deselectAllItemsAction = QStringLiteral("deselectAllItems:");
const QString deleteSelectedItemsAction = QStringLiteral("deleteSelectedItems:");
const QString scrollToTopAction = QStringLiteral("scrollToTop:");
const QString scrollToBottomAction = QStringLiteral("scrollToBottom:");
const QString searchSimilarAction = QStringLiteral("searchSimilar:");

// Gives an empty dictionary when there is no delegate or no store, so callers need no check of
// their own. The local shared pointer keeps the store alive while its records are read.
ImageInfoDictionary currentRecords(AppDelegate* delegate) {
    if (delegate == nullptr)
        return {};
    const std::shared_ptr<ImageInfoStorage> store = delegate->store.get();
    return store ? store->imageInfos() : ImageInfoDictionary();
}

bool isDarkStyle(const UITraitCollection& traits) {
    return traits.userInterfaceStyle == UIUserInterfaceStyle::dark;
}

}  // namespace

CollectionViewController::CollectionViewController(AppDelegate* appDelegate)
    : appDelegate_(appDelegate),
      selectionMode_(*this, {[this] { toggleSelectionMode(); }, [this] { selectAllItems(); },
                             [this] { deselectAllItems(); }}),
      albumEditing_(*this),
      exporter_(appDelegate) {
    // Handlers are registered under the names that keyCommands returns, so a key and its handler
    // meet through the same string constant.
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
    registerAction(toggleSelectionModeAction, [this](QObject*) { toggleSelectionMode(); });
    // Escape may leave selection mode but must not enter it, hence the check in front of the
    // toggle.
    registerAction(leaveSelectionModeAction, [this](QObject*) {
        if (selectionMode_.isSelecting())
            toggleSelectionMode();
    });
    // Select all also works outside selection mode. The mode is switched on first because
    // updateSelectionTitle refreshes the toolbar buttons only while selecting; selecting the
    // photos first would leave the buttons as they were.
    registerAction(selectAllItemsAction, [this](QObject*) {
        if (!selectionMode_.isSelecting()) {
            selectionMode_.setSelecting(true);
            updateSelectionMode();
        }
        selectAllItems();
    });
    registerAction(deselectAllItemsAction, [this](QObject*) {
        if (selectionMode_.isSelecting())
            deselectAllItems();
    });
    registerAction(deleteSelectedItemsAction, [this](QObject* sender) {
        // The key only works where the button does.
        UIBarButtonItem* button = selectionMode_.deleteButton();
        if (button && button->isEnabled() && selectionMode_.isSelecting())
            deleteImages(sender);
    });
    registerAction(scrollToTopAction, [this](QObject*) { scrollToTop(); });
    registerAction(scrollToBottomAction, [this](QObject*) { scrollToBottom(); });
    registerAction(searchSimilarAction, [this](QObject*) { searchSimilar(); });
}

// Cuts the collection view's links to this object, so that it cannot call a data source or
// delegate that is being destroyed. The view is null when viewDidLoad has not run.
CollectionViewController::~CollectionViewController() {
    if (collectionView_) {
        collectionView_->setDataSource(nullptr);
        collectionView_->setDelegate(nullptr);
    }
}

// Setting a source loads nothing by itself: call this before the view loads, or follow it with
// reloadCollection. If several sources are set, loadCollectionPhotos takes the album first, then
// the year, then the smart collection.
void CollectionViewController::setCollectionInfo(std::shared_ptr<CollectionInfo> info) {
    collectionInfo_ = std::move(info);
}

void CollectionViewController::setSmartCollectionInfo(std::shared_ptr<SmartCollectionInfo> info) {
    smartCollectionInfo_ = std::move(info);
}

void CollectionViewController::setYearInfo(std::shared_ptr<YearInfo> info) {
    yearInfo_ = std::move(info);
}

// --- Life cycle -------------------------------------------------------------

void CollectionViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Must be set before computeCellLayout below, which divides the width into columns around this
    // target.
    targetCellWidth_ = showSimilarImages_ ? 140 : 100;

    collectionView_ = new UICollectionView(view()->bounds());
    collectionView_->registerClass<ImageViewCell>(ImageViewCell::reuseIdentifier);
    collectionView_->setDataSource(this);
    collectionView_->setDelegate(this);
    collectionView_->setContentInsetAdjustmentBehavior(
        UIScrollViewContentInsetAdjustmentBehavior::always);
    view()->addSubview(collectionView_);
    // The toolbar is built before its buttons are fetched and given their targets.
    selectionMode_.build(*view(), allowSimilaritySearch_);
    selectionMode_.addToButton()->setTarget([this](QObject*) { addToAlbum(); });
    // The button goes through the same named action as the delete key, so both pass the one check
    // that the button is enabled and selection mode is on.
    selectionMode_.deleteButton()->setTarget(
        [this](QObject* sender) { sendAction(deleteSelectedItemsAction, sender); });
    selectionMode_.searchButton()->setTarget([this](QObject*) { searchSimilar(); });
    selectionMode_.exportButton()->setTarget([this](QObject*) { exportImages(); });
    exporter_.setUp(*this, *view());

    updateColors();
    // The cell layout comes before the photos are loaded, because it also sets the fetch size that
    // thumbnails_ works with.
    computeCellLayout(view()->bounds().width(), view()->bounds().height());
    if (showSimilarImages_)
        runImageSearch();
    else
        loadCollectionPhotos();
    // A grid opened by searchSimilar arrives with photos already selected and so starts in
    // selection mode. This follows the load, where applyContents has dropped selected photos that
    // are not in the result, so the title counts what is really shown.
    if (!selection_.isEmpty()) {
        selectionMode_.setSelecting(true);
        updateSelectionMode();
    }
    // Needs the identifier that loadCollectionPhotos has just filled in; before the load it could
    // not be compared with the camera roll's.
    scrollCameraRollToEnd(false);
}

void CollectionViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const QRectF bounds = view()->bounds();
    if (collectionView_->frame() != bounds) {
        // A desktop window resizes without a size transition: the columns
        // follow the width whenever it changes.
        const bool widthChanged = collectionView_->frame().width() != bounds.width();
        // The width is compared before this line, since afterwards the two frames would be equal.
        // A change from 800 by 600 to 800 by 700 keeps the columns; one to 900 by 600 computes
        // them again.
        collectionView_->setFrame(bounds);
        if (widthChanged) {
            computeCellLayout(bounds.width(), bounds.height());
            collectionView_->invalidateLayout();
        }
    }
    selectionMode_.layoutToolbar(view()->bounds());
    // Repeats the scroll of viewDidLoad now that the views have their laid out size. The flag
    // limits it to the first pass, so a later resize does not pull the user back to the end.
    if (initialLoad_) {
        scrollCameraRollToEnd(true);
        initialLoad_ = false;
    }
}

void CollectionViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    updateColors();
    // The search settings may have changed while another screen was in front. runImageSearch
    // resets the flag once it has searched with initial assets, so coming back again does not
    // repeat the search.
    if (showSimilarImages_ && GridSettings::similarityParametersChanged()) {
        runImageSearch();
        collectionView_->reloadData();
    }
}

void CollectionViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    whiteWindow(appDelegate_);
    updateToolbar();
    exporter_.gridAppeared();
    if (initialAppearance_) {
        initialAppearance_ = false;
        // The controller can be deleted during the short delay, so the block holds a QPointer,
        // which turns null then, instead of a bare this.
        QPointer<CollectionViewController> self(this);
        DispatchQueue::main().asyncAfter(0.01, [self] {
            if (self)
                self->startCachingThumbnails();
        });
    }
}

void CollectionViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    stopExport();
}

void CollectionViewController::viewWillTransitionToSize(
    const QSizeF& size, UIViewControllerTransitionCoordinator& coordinator) {
    UIViewController::viewWillTransitionToSize(size, coordinator);
    // Uses the coming size, not the view's present one, so that the invalidated layout inside the
    // animation already finds the new cell width and columns.
    computeCellLayout(size.width(), size.height());
    // Both blocks may run after the controller is gone, so each tests the QPointer. The toolbar is
    // updated alongside the animation and again on completion, when the bounds are settled.
    QPointer<CollectionViewController> self(this);
    coordinator.animateAlongsideTransition(
        [self] {
            if (self && self->collectionView_) {
                self->collectionView_->invalidateLayout();
                self->updateToolbar();
            }
        },
        [self] {
            if (self)
                self->updateToolbar();
        });
}

void CollectionViewController::traitCollectionDidChange(const UITraitCollection& previous) {
    UIViewController::traitCollectionDidChange(previous);
    // The cells are reloaded after the colours because configureCell picks the distance overlay's
    // colours from the traits. The collection view is still null if the traits change before
    // viewDidLoad.
    updateColors();
    if (collectionView_)
        collectionView_->reloadData();
}

void CollectionViewController::updateColors() {
    // Viewer mode 1 darkens a search grid alone: with a light desktop style such a grid gets a
    // black background, while an album grid stays white. With a dark desktop style both are black.
    const long long mode =
        Settings::imageViewerMode.valueOr(ViewerSettings::defaultImageViewerMode());
    const bool dark = showSimilarImages_ && mode == 1;
    // The desktop's own style: the controller's traits include the override
    // set here, and reading them would flip it back and forth.
    const bool darkStyle = isDarkStyle(UITraitCollection::current());
    const BarLook look = gridBarLook(dark, darkStyle);
    setOverrideUserInterfaceStyle(look.overrideStyle);
    const QColor background = dark || darkStyle ? QColor(Qt::black) : QColor(Qt::white);
    view()->setBackgroundColor(background);
    if (collectionView_)
        collectionView_->setBackgroundColor(background);
    // The tint is written only when it differs, so the repeated calls on appearing and on trait
    // changes leave a correct toolbar alone.
    if (UIToolbar* bar = toolbar(); bar && bar->tintColor() != tintOn(look, *this))
        bar->setTintColor(tintOn(look, *this));
    applyBarStyle(*this, look);
}

// The list is the same in and out of selection mode; whether a command applies at that moment is
// decided by the handlers registered in the constructor.
std::vector<UIKeyCommand> CollectionViewController::keyCommands() const {
    using namespace UIKeyModifierFlags;
    return {
        {UIKeyInput::escape, 0, leaveSelectionModeAction, {}},
        {QStringLiteral("a"), command, selectAllItemsAction, {}},
        {QStringLiteral("a"), command | shift, deselectAllItemsAction, {}},
        {UIKeyInput::deleteForward, 0, deleteSelectedItemsAction, {}},
        {UIKeyInput::home, command, scrollToTopAction, {}},
        {UIKeyInput::end, command, scrollToBottomAction, {}},
    };
}

// --- Layout and scrolling ----------------------------------------------------

void CollectionViewController::computeCellLayout(double width, double /*height*/) {
    // The window's safe area is empty on the desktop, so the width needs no
    // landscape correction.
    const CellLayout layout =
        vorla::computeCellLayout(width, targetCellWidth_, UIScreen::main().scale());
    // These measures belong together and are replaced together: the flow layout reads the width
    // and border, and scrollViewDidScroll derives the row height from them. A width of 100 with a
    // border of 2 makes rows 102 apart. Redrawing is left to the caller, which invalidates the
    // layout where one is already shown.
    cellWidth_ = layout.cellWidth;
    cellBorder_ = layout.cellBorder;
    columns_ = layout.columns;
    thumbnails_.setFetchSize(layout.fetchSize);
}

// Does nothing unless the shown collection is the camera roll. An empty identifier is ruled out
// first, as it could otherwise equal a camera roll identifier that is itself still empty.
void CollectionViewController::scrollCameraRollToEnd(bool animated) {
    AppDelegate* delegate = appDelegate_;
    if (delegate == nullptr || collectionIdentifier_.isEmpty() ||
        collectionIdentifier_ != delegate->cameraRollLocalIdentifier.get())
        return;
    // Set even when there is no photo to scroll to, since startCachingThumbnails and later loads
    // pass the flag on to thumbnails_.
    isCameraRoll_ = true;
    if (!photos_.isEmpty() && collectionView_)
        collectionView_->scrollToItem({0, photos_.size() - 1},
                                      UICollectionViewScrollPosition::bottom, animated);
}

void CollectionViewController::scrollToTop() {
    if (!photos_.isEmpty() && collectionView_)
        collectionView_->scrollToItem({0, 0}, UICollectionViewScrollPosition::centeredVertically,
                                      true);
}

void CollectionViewController::scrollToBottom() {
    // The test for an empty grid matters here: rows count from 0, so 250 photos end at row 249,
    // and no photos would give row -1.
    if (!photos_.isEmpty() && collectionView_)
        collectionView_->scrollToItem({0, photos_.size() - 1},
                                      UICollectionViewScrollPosition::centeredVertically, true);
}

void CollectionViewController::scrollToFirstPhoto() {
    if (!photos_.isEmpty() && collectionView_)
        collectionView_->scrollToItem({0, 0}, UICollectionViewScrollPosition::centeredVertically,
                                      false);
}

// --- Loading -----------------------------------------------------------------

void CollectionViewController::applyContents(const QVector<PHAsset>& photos) {
    // photos_ is replaced first because the selection is trimmed against the new list. Redrawing
    // the cells and informing thumbnails_ are left to the callers.
    photos_ = photos;
    selection_.keepOnly(photos_);
    // A photo the library took away leaves the selection with it: the title
    // and the toolbar count what is left.
    updateSelectionTitle();
}

void CollectionViewController::loadCollectionPhotos() {
    AppDelegate* delegate = appDelegate_;
    std::optional<GridContents> contents;
    // One source is used, the first that is set. contents stays empty when none is, which is how a
    // collection that has vanished during reloadCollection is told from one that merely has no
    // photos.
    if (collectionInfo_) {
        contents = albumContents(*collectionInfo_, currentRecords(delegate),
                                 delegate ? LocalFavorites::snapshot() : QSet<QString>());
    } else if (yearInfo_) {
        contents = yearContents(*yearInfo_);
    } else if (smartCollectionInfo_) {
        contents = smartCollectionContents(*smartCollectionInfo_, currentRecords(delegate));
        // Without a delegate there are no records to judge by, so the photos are dropped, but the
        // identifier and title are still taken over.
        if (delegate == nullptr)
            contents->photos.clear();
    }
    if (contents) {
        collectionIdentifier_ = contents->identifier;
        collectionTitle_ = contents->title;
        applyContents(contents->photos);
    } else {
        // The shown collection is gone: empty, with its title kept.
        applyContents({});
    }
    // Comes after applyContents, as it passes on the new photos_. Before the first appearance the
    // second argument is false; viewDidAppear starts the caching a moment later.
    thumbnails_.setPhotos(photos_, !initialAppearance_, isCameraRoll_);
}

void CollectionViewController::startCachingThumbnails() {
    thumbnails_.startCaching(isCameraRoll_);
}

void CollectionViewController::reloadCollection() {
    AppDelegate* delegate = appDelegate_;
    if (delegate == nullptr)
        return;
    // The held info object may be out of date, so a fresh one is looked up under its own key: a
    // grid showing 2019 asks yearInfos for 2019. The key is copied out before the pointer is
    // overwritten. If the lookup yields null, loadCollectionPhotos finds no source and empties the
    // grid.
    if (collectionInfo_) {
        const QString id = collectionInfo_->asset().localIdentifier();
        collectionInfo_ = delegate->collectionInfos.read(
            [&id](const CollectionInfoDictionary& infos) { return infos.value(id); });
    } else if (yearInfo_) {
        const long long year = yearInfo_->year();
        yearInfo_ = delegate->yearInfos.read(
            [year](const YearInfoDictionary& infos) { return infos.value(year); });
    } else if (smartCollectionInfo_) {
        const auto type = static_cast<long long>(smartCollectionInfo_->type());
        smartCollectionInfo_ = delegate->smartCollectionInfos.read(
            [type](const SmartCollectionInfoDictionary& infos) { return infos.value(type); });
    }
    if (showSimilarImages_)
        runImageSearch();
    else
        loadCollectionPhotos();
    reloadCollectionView();
}

void CollectionViewController::reloadCollectionView() {
    if (collectionView_)
        collectionView_->reloadData();
}

// --- Search ------------------------------------------------------------------

void CollectionViewController::runImageSearch() {
    collectionTitle_ = NSLocalizedString(searchNearby_ ? QStringLiteral("Nearby Images")
                                                       : QStringLiteral("Similar Images"));
    // Old distances go at once, so an early return below cannot leave them beside a new title.
    nearbyImageInfos_.clear();
    // With photos selected the title belongs to the selection and is set by updateSelectionTitle
    // through applyContents.
    if (selection_.isEmpty())
        setTitle(*collectionTitle_);
    AppDelegate* delegate = appDelegate_;
    if (delegate == nullptr)
        return;
    GridSearchResult result;
    // Without initial assets no search runs; the empty result then clears the grid like a search
    // that found nothing.
    if (!initialAssets_.isEmpty()) {
        result = runGridSearch(currentRecords(delegate), initialAssets_, searchNearby_,
                               Settings::featureWeigthing.value());
        GridSettings::setSimilarityParametersChanged(false);
    }
    applyContents(result.photos);
    // Entry i holds the distance of photo i, and configureCell reads it by row. Both lists must
    // therefore be in place before the cells are reloaded.
    nearbyImageInfos_ = std::move(result.nearbyImageInfos);
    thumbnails_.setPhotos(photos_, !initialAppearance_, false);
    reloadCollectionView();
    storeSearchResultAndRefresh();
}

void CollectionViewController::storeSearchResultAndRefresh() {
    AppDelegate* delegate = appDelegate_;
    if (delegate == nullptr)
        return;
    const auto key = static_cast<long long>(SmartCollectionType::lastSimilaritySearchResult);
    // The entry stored by the last search is read first and handed to searchResultCollection, as
    // the update below replaces or removes it.
    const std::shared_ptr<SmartCollectionInfo> previous = delegate->smartCollectionInfos.read(
        [key](const SmartCollectionInfoDictionary& infos) { return infos.value(key); });
    const std::shared_ptr<SmartCollectionInfo> collection =
        searchResultCollection(photos_, previous);
    // A null collection removes the key, so that an earlier search's result does not stay listed
    // after one that left nothing to store.
    delegate->smartCollectionInfos.update([&](SmartCollectionInfoDictionary& infos) {
        if (collection)
            infos.insert(key, collection);
        else
            infos.remove(key);
    });

    // A result that takes part in the map makes the map rebuild when it
    // appears again, unless the map shows everything anyway.
    if (collection && collection->isEnabled() &&
        CollectionSelection::selectedCollectionType() == CollectionType::albums) {
        if (MapScreenServices* map = findMapScreenServices(*this); map && !map->selectedAll()) {
            CollectionSelection::setForceSelectionChanged(true);
            map->setSelectedCollectionsChanged(true);
        }
    }

    UINavigationController* navigation = navigationController();
    if (navigation == nullptr)
        return;
    const std::vector<UIViewController*> stack = navigation->viewControllers();
    // Walks a local copy of the stack. This controller is skipped because runImageSearch has
    // already given it the new photos.
    for (UIViewController* controller : stack) {
        if (controller == this)
            continue;
        if (auto* filter = dynamic_cast<LibraryFilterScreen*>(controller)) {
            filter->updateSortedInfos();
            filter->reloadTableData();
        } else if (auto* grid = dynamic_cast<LibraryGridScreen*>(controller)) {
            const auto shown = grid->smartCollectionInfo();
            if (shown && shown->type() == SmartCollectionType::lastSimilaritySearchResult) {
                // Another search grid just drops photos whose records are gone. In this class,
                // reloadCollection on such a grid would search again, store its own result over
                // this one and start another round through the stack.
                if (grid->showSimilarImages())
                    grid->reloadSimilarImages();
                else
                    grid->reloadCollection();
            }
        } else if (auto* viewer = dynamic_cast<LibraryViewerScreen*>(controller)) {
            if (viewer->showsSmartCollection(SmartCollectionType::lastSimilaritySearchResult))
                viewer->reloadCurrentCollection(true);
        }
    }
}

void CollectionViewController::reloadSimilarImages() {
    AppDelegate* delegate = appDelegate_;
    if (delegate == nullptr)
        return;
    // Works on a copy, so that photos_ changes in one place, applyContents. The photos and their
    // distances are passed together because they must lose the same rows. No search is run and the
    // stored result stays as it is.
    QVector<PHAsset> photos = photos_;
    dropPhotosWithoutRecord(currentRecords(delegate), photos, nearbyImageInfos_);
    applyContents(photos);
    thumbnails_.setPhotos(photos_, true, false);
    reloadCollectionView();
}

void CollectionViewController::searchSimilar() {
    searchNearby_ = false;
    nearbyImageInfos_.clear();
    collectionTitle_ = NSLocalizedString(QStringLiteral("Similar Images"));
    const QVector<PHAsset> query = selection_.inOrderOf(photos_);
    if (showSimilarImages_) {
        // A grid that already shows a search result is reused: the selected photos become the new
        // query and no second grid is pushed.
        initialAssets_ = query;
        runImageSearch();
        // Scrolls past the query to the first photo that is not selected. If the three selected
        // photos lead the result in rows 0 to 2, row 3 is centred; if all of them are selected,
        // nothing scrolls.
        const auto firstOther =
            std::find_if(photos_.cbegin(), photos_.cend(),
                         [this](const PHAsset& a) { return !selection_.contains(a); });
        if (firstOther != photos_.cend() && collectionView_)
            collectionView_->scrollToItem({0, firstOther - photos_.cbegin()},
                                          UICollectionViewScrollPosition::centeredVertically, true);
        return;
    }
    UIStoryboard* board = storyboard() ? storyboard() : UIStoryboard::named(QStringLiteral("Main"));
    UINavigationController* navigation = navigationController();
    if (board == nullptr || navigation == nullptr)
        return;
    UIViewController* next = board->instantiateViewController(storyboardIdentifier);
    auto* grid = dynamic_cast<CollectionViewController*>(next);
    // The new controller belongs to this method until it is pushed, so one of an unexpected type
    // is deleted here. Deleting null does nothing.
    if (grid == nullptr) {
        delete next;
        return;
    }
    // All three are set before the push, because the new grid's viewDidLoad reads them to choose
    // the search, its query and selection mode.
    grid->setShowSimilarImages(true);
    grid->setInitialAssets(query);
    grid->setSelectedPhotos(selection_.assets());
    navigation->pushViewController(grid, true);
}

// --- Selection mode ----------------------------------------------------------

void CollectionViewController::stopExport() {
    exporter_.stopExport();
}

void CollectionViewController::exportImages() {
    // The exporter gets the selected photos in the grid's order, not in the order they were
    // clicked.
    exporter_.exportImages(selection_.inOrderOf(photos_));
}

// Sets the mode outright instead of toggling it, so a call while it is already off does not switch
// it on.
void CollectionViewController::leaveSelectionMode() {
    selectionMode_.setSelecting(false);
    updateSelectionMode();
}

void CollectionViewController::dropSelectedPhotos() {
    // Takes the selected photos out of the shown list without asking the library again. Of A, B, C
    // and D with B and D selected, A and C remain in that order. The selection is cleared after
    // the loop, which still needs it.
    QVector<PHAsset> kept;
    kept.reserve(photos_.size());
    for (const PHAsset& asset : photos_)
        if (!selection_.contains(asset))
            kept << asset;
    photos_ = std::move(kept);
    selection_.clear();
    reloadCollectionView();
}

void CollectionViewController::toggleSelectionMode() {
    selectionMode_.setSelecting(!selectionMode_.isSelecting());
    updateSelectionMode();
}

void CollectionViewController::updateSelectionMode() {
    stopExport();
    // Remembered to see whether leaving the mode cleared something. Leaving with three photos
    // selected goes from 3 to 0 and reloads the cells to remove their marks; entering changes no
    // count and needs no reload.
    const qsizetype before = selection_.count();
    selectionMode_.applyModeToSelectButton();
    if (!selectionMode_.isSelecting())
        selection_.clear();
    updateSelectionTitle();
    updateToolbar();
    if (selection_.count() != before)
        reloadCollectionView();
}

void CollectionViewController::updateSelectionTitle() {
    selectionMode_.updateTitle(selection_, photos_.size(), collectionTitle_);
    // The buttons depend on the selection, so they follow each title update, but only while
    // selection mode shows them.
    if (selectionMode_.isSelecting())
        updateToolbarButtons();
}

void CollectionViewController::updateToolbar() {
    selectionMode_.updateToolbar(collectionView_, view()->bounds());
}

// Empty for a year, a smart collection or a search, as only an album has a PHAssetCollection
// behind it here.
std::optional<PHAssetCollection> CollectionViewController::shownAlbum() const {
    if (!collectionInfo_)
        return std::nullopt;
    return collectionInfo_->asset();
}

// The caller takes over the returned controller and must expect null when no storyboard is found.
UIViewController* CollectionViewController::instantiateDialog(const QString& identifier) {
    UIStoryboard* board = storyboard() ? storyboard() : UIStoryboard::named(QStringLiteral("Main"));
    return board ? board->instantiateViewController(identifier) : nullptr;
}

void CollectionViewController::anchorSheetAtToolbar(UIAlertController& sheet) {
    // Anchors the sheet to an empty rectangle near the toolbar's right end: on a bar 400 wide it
    // sits at x 390, one above the top edge. With the bar hidden the sheet gets no anchor.
    if (UIToolbar* bar = toolbar(); bar && bar->isVisible())
        sheet.setSourceWidget(bar, QRect(bar->width() - 10, -1, 0, 0));
}

// One photo that may not be deleted is enough for false. An empty selection gives true, since
// all_of holds for an empty range, so the count has to be judged separately.
bool CollectionViewController::canDeleteSelectedAssets() const {
    const QVector<PHAsset> assets = selection_.assets();
    return std::all_of(assets.cbegin(), assets.cend(), [](const PHAsset& asset) {
        return asset.canPerformEditOperation(PHAssetEditOperation::deleteAsset);
    });
}

void CollectionViewController::updateToolbarButtons() {
    const bool albumAllowsRemoving =
        collectionInfo_ &&
        collectionInfo_->asset().canPerformEditOperation(PHCollectionEditOperation::removeContent);
    // The delete check is passed as a callable because it walks the whole selection;
    // gridToolbarButtons can ask for it when the answer matters.
    selectionMode_.setButtonStates(gridToolbarButtons(
        selection_.count(), albumAllowsRemoving, [this] { return canDeleteSelectedAssets(); },
        allowSimilaritySearch_));
}

void CollectionViewController::selectAllItems() {
    // A running export is stopped before the selection changes under it. The reload afterwards
    // redraws the marks of all visible cells.
    stopExport();
    selection_.selectAll(photos_);
    updateSelectionTitle();
    reloadCollectionView();
}

void CollectionViewController::deselectAllItems() {
    stopExport();
    selection_.clear();
    updateSelectionTitle();
    reloadCollectionView();
}

void CollectionViewController::imageSelected(ImageViewCell& cell) {
    // Shift is read from the keyboard state at the time of the click, as the cell passes no event
    // along.
    imageSelected(cell, QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
}

void CollectionViewController::imageSelected(ImageViewCell& cell, bool shift) {
    if (selectionMode_.isSelecting()) {
        stopExport();
        if (!cell.asset)
            return;
        // The index is -1 if the cell's photo is no longer in photos_. A shift click then falls
        // back to a plain toggle, as a range needs a valid end.
        const qsizetype index = photos_.indexOf(*cell.asset);
        if (shift && index >= 0) {
            // A range changes cells besides the clicked one; only theirs are
            // redrawn.
            for (const qsizetype changed : selection_.extendTo(index, photos_))
                if (auto* other =
                        dynamic_cast<ImageViewCell*>(collectionView_->cellForItem({0, changed}))) {
                    // Cells that are not on screen come back as null and are passed over;
                    // configureCell marks them from selection_ when they scroll in.
                    other->showSelected = true;
                    other->updateSelectionMark();
                }
        } else {
            // toggle returns the photo's new state, which the cell shows directly without a
            // reload.
            cell.showSelected = selection_.toggle(*cell.asset, index);
            cell.updateSelectionMark();
        }
        updateSelectionTitle();
        return;
    }
    if (!cell.asset)
        return;
    UIStoryboard* board = storyboard() ? storyboard() : UIStoryboard::named(QStringLiteral("Main"));
    UINavigationController* navigation = navigationController();
    if (board == nullptr || navigation == nullptr)
        return;
    UIViewController* viewer =
        board->instantiateViewController(ImageViewerEntry::storyboardIdentifier);
    auto* entry = dynamic_cast<ImageViewerEntry*>(viewer);
    // As in searchSimilar, a controller that cannot serve is still owned here and has to be
    // deleted.
    if (entry == nullptr) {
        delete viewer;
        return;
    }
    // The viewer is given its photo, collection and title before the push, so they are in place
    // when its view loads.
    entry->setInitialAsset(*cell.asset);
    entry->setInitialCollectionIdentifier(cell.collectionIdentifier);
    entry->setInitialTitle(title());
    navigation->pushViewController(viewer, true);
}

// --- Data source -------------------------------------------------------------

qint64 CollectionViewController::numberOfItemsInSection(UICollectionView&, qint64) {
    return photos_.size();
}

UICollectionViewCell* CollectionViewController::cellForItemAt(UICollectionView& collectionView,
                                                              const IndexPath& indexPath) {
    return configureCell(collectionView, indexPath);
}

QSizeF CollectionViewController::sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&,
                                               const IndexPath&) {
    // Cells are square; followScroll relies on this when it takes the width plus the border as the
    // height of a row.
    return {cellWidth_, cellWidth_};
}

double CollectionViewController::minimumLineSpacingForSectionAt(UICollectionView&,
                                                                UICollectionViewFlowLayout&,
                                                                qint64) {
    return cellBorder_;
}

double CollectionViewController::minimumInteritemSpacingForSectionAt(UICollectionView&,
                                                                     UICollectionViewFlowLayout&,
                                                                     qint64) {
    return cellBorder_;
}

void CollectionViewController::didSelectItemAt(UICollectionView& collectionView,
                                               const IndexPath& indexPath) {
    if (auto* cell = dynamic_cast<ImageViewCell*>(collectionView.cellForItem(indexPath)))
        cell->imageSelected();
}

void CollectionViewController::scrollViewDidScroll(UIScrollView& scrollView) {
    thumbnails_.followScroll(scrollView.bounds(), cellWidth_ + cellBorder_, columns_);
}

ImageViewCell* CollectionViewController::configureCell(UICollectionView& collectionView,
                                                       const IndexPath& indexPath) {
    auto* cell = dynamic_cast<ImageViewCell*>(
        collectionView.dequeueReusableCell(ImageViewCell::reuseIdentifier, indexPath));
    const qint64 row = indexPath.row;
    // A row outside photos_ returns the cell unconfigured instead of reading past the end of the
    // list.
    if (cell == nullptr || row < 0 || row >= photos_.size())
        return cell;
    const PHAsset& asset = photos_[row];
    // A dequeued cell may still carry the state of another photo, so what it shows is set anew
    // below, including hidden flags and empty text.
    cell->collectionController = this;
    cell->asset = asset;
    cell->collectionIdentifier = collectionIdentifier_;
    cell->setBounds(QRectF(0, 0, cellWidth_, cellWidth_));
    cell->showSelected = selection_.contains(asset);
    cell->updateSelectionMark();

    const long long unit = GridSettings::distanceUnitType();
    const bool shown = showsDistanceOverlay(searchNearby_, unit);
    cell->distanceOverlay()->setHidden(!shown);
    if (shown) {
        const long long mode =
            Settings::imageViewerMode.valueOr(ViewerSettings::defaultImageViewerMode());
        // The overlay is dark in a dark style or in any viewer mode other than 0, unlike
        // updateColors, which darkens the grid for mode 1 alone.
        const bool dark = isDarkStyle(traitCollection()) || mode != 0;
        cell->distanceOverlay()->setBackgroundColor(dark ? Qt::black : Qt::white);
        cell->distanceLabel()->setTextColor(dark ? Qt::white : Qt::black);
        QString text;
        // Row 0 shows no distance. The size check covers a list that is empty or shorter than
        // photos_: with five entries row 4 reads the last one, and row 5 gets empty text.
        if (row > 0 && static_cast<size_t>(row) < nearbyImageInfos_.size())
            text =
                distanceText(nearbyImageInfos_[static_cast<size_t>(row)].distance, unit, QLocale());
        cell->distanceLabel()->setText(text);
    }

    cell->imageView()->setImage(thumbnails_.requestThumbnail(asset));

    // Stays false when the delegate, the store or the photo's record is missing, so the favourite
    // mark is hidden in each of these cases.
    bool favorite = false;
    if (AppDelegate* delegate = appDelegate_) {
        if (const std::shared_ptr<ImageInfoStorage> store = delegate->store.get())
            if (const std::shared_ptr<ImageInfo> record =
                    store->imageInfos().value(asset.localIdentifier()))
                favorite = record->isFavorite();
    }
    cell->favoriteView()->setHidden(!favorite);
    return cell;
}

}  // namespace vorla
