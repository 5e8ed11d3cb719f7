/*
 * Carries out what buttons, keys, segues and dialogs ask of the viewer, mostly by passing the
 * shown photo to a collaborator. Steps that move the viewer inside its collections change
 * position_ first, then enter the photo in the history, then redraw through repositionImageViews.
 * History steps run the other way: the stored history moves first and the photo it lands on is
 * shown afterwards. Many actions return quietly while a view or collaborator they need is not
 * built, but the functions that connect buttons use bars_ unchecked, so the bars must exist before
 * those run.
 */
#include "viewer/ImageViewController.h"

#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgViewProtocol.h"
#include "model/AppDelegate.h"
#include "model/ImageInfo.h"
#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "navigation/MapScreenServices.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Localization.h"
#include "platform/ui/PHLivePhotoView.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "viewer/AnchorView.h"
#include "viewer/GeographicMapViewController.h"
#include "viewer/PickerViewController.h"
#include "viewer/ViewerBars.h"
#include "viewer/ViewerExport.h"
#include "viewer/ViewerFavorites.h"
#include "viewer/ViewerImageSlots.h"
#include "viewer/ViewerInfo.h"
#include "viewer/ViewerInput.h"
#include "viewer/ViewerLibraryEditing.h"
#include "viewer/ViewerSearches.h"
#include "viewer/ViewerZoom.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>

namespace vorla {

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

// Only starts the browse: position_ is not touched here. The button of this direction (-1 here, +1
// in nextPhoto) is disabled before the container moves, and a running export ends because its
// photo is being left.
void ImageViewController::previousPhoto() {
    if (!containerView_)
        return;
    bars_->disableBrowseButton(-1);
    containerView_->browsePrevious();
    abortExport();
}

void ImageViewController::nextPhoto() {
    if (!containerView_)
        return;
    bars_->disableBrowseButton(+1);
    containerView_->browseNext();
    abortExport();
}

void ImageViewController::resetZoom() {
    if (zoom_)
        zoom_->resetZoom();
}

void ImageViewController::appEventScrollWheel(const QVariantMap& userInfo) {
    // Viewers lower in the stack, or not on screen, leave the wheel alone.
    if (isViewLoaded() && isShown() && zoom_)
        zoom_->scrollWheel(userInfo);
}

void ImageViewController::updateHistoryButtons() {
    if (bars_)
        bars_->applyHistory(store_->history());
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
    // One snapshot serves both the test during the walk and the lookup after it, so an entry
    // accepted by hasImage still has its record and asset below.
    const ImageInfoDictionary records = store_->imageInfos();
    const auto hasImage = [&records](const QString& id) {
        const auto record = records.value(id);
        return record && record->asset();
    };
    std::optional<QString> target;
    // The target leaves the callback by reference, so this relies on updateHistory having run it
    // before returning. With entries a, b, c, standing on c and b's image gone, a step back lands
    // on a.
    store_->updateHistory([&](History<QString>& history) { target = step(history, hasImage); });
    // Both dereferences hold only because a step returns nothing but identifiers that hasImage
    // accepted. Without a target the photo stays, yet the buttons are still brought up to date.
    if (target)
        showHistoryAsset(*records.value(*target)->asset());
    updateHistoryButtons();
}

void ImageViewController::showHistoryAsset(const PHAsset& asset) {
    // The browsed collection stays where the photo is in it; a photo in no
    // collection is shown alone.
    showAsset(asset);
    // With no centre view there is nothing to fit, so an empty container is left alone.
    if (slots_ && slots_->centre())
        slots_->fitCentre();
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
    // Viewer and sender may both be gone when the map has finished, so neither is held by a plain
    // pointer.
    QPointer<ImageViewController> self = this;
    QPointer<QObject> from = sender;
    // The photo is copied here on the main thread, so the background block never reads position_,
    // which may change meanwhile.
    const PHAsset asset = *photo;
    DispatchQueue::global(DispatchQoS::userInitiated).async([self, from, map, asset] {
        map->showImageInMap(asset);
        DispatchQueue::main().async([self, from] {
            // Stands outside the check of `self`: input has to come back even when the viewer is
            // gone, or the application would stay deaf to the user.
            UIApplication::shared().endIgnoringInteractionEvents();
            // The plain unwind: the map's own spinner was stopped by its
            // redraw, nothing starts another one.
            if (self)
                self->performSegue(unwindToMapSegue, from ? from.data() : self.data());
        });
    });
    // Runs after the work is queued but still before the matching end call, since that waits on
    // the main queue until this function has returned.
    UIApplication::shared().beginIgnoringInteractionEvents();
}

void ImageViewController::longPressGestureRecognized(UIGestureRecognizerState state) {
    hideOverlays();
    if (!containerView_ || !containerView_->centerView ||
        !containerView_->centerView->isLivePhotoView())
        return;
    // The centre is known only by its protocol, so playback needs the cast to the real view;
    // another class ends the action here.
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
        // The cast failed, so the controller is freed through the pointer it was made with;
        // deleting null does nothing when no controller was made.
        delete made;
        return;
    }
    hideOverlays();
    const std::optional<PHAsset> photo = position_.shownPhoto();
    if (!photo) {
        // Until it is presented, the dialog belongs to this function and has to be freed on every
        // early return.
        delete dialog;
        return;
    }
    const PHAsset asset = *photo;
    // Rebuilt before the titles, the identifiers and the selected row are read, so all three
    // describe the same list.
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
    // Both lists grow together: row n of the picker is entry n of `listed`.
    for (const Collection& collection : position_.collections()) {
        input.collectionTitles << collection.title;
        listed << collection.identifier();
    }
    dialog->setAlertTitle(NSLocalizedString(QStringLiteral("Info")));
    dialog->setAlertMessage(infoMessage(input));
    dialog->setPickerTitles(input.collectionTitles);
    dialog->setInitialSelectedRow(int(position_.currentCollectionIndex().value_or(0)));
    // The row names what was listed: the collections may be rebuilt by a
    // library change while the dialog is open, and the viewer may be gone.
    QPointer<ImageViewController> self = this;
    dialog->setApplyHandler([self, asset, listed](int row) {
        if (!self)
            return;
        // Translates the row through its identifier into today's index. With A, B, C listed, row 2
        // means C; if A has disappeared since, C is found at index 1. No match leaves the viewer
        // as it is.
        const std::optional<qint64> index =
            chosenCollectionIndex(listed, row, self->position_.collections());
        if (!index || !self->position_.showInCollection(*index, asset, self->sources()))
            return;
        self->updateTitleAndDate();
        self->addShownPhotoToHistory();
        // The photo is the same one in another collection, so the centre view is kept and only its
        // surroundings change.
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
        map->setPhotoTitle(bars_ ? bars_->title() : QString());
        map->setPhotoSubtitle(bars_ ? bars_->date() : QString());
        // Without a shown photo the map keeps its empty placeholder.
        if (const std::optional<PHAsset> photo = position_.shownPhoto())
            map->setAsset(*photo);
    }
    // Called for every segue, including the one to the geographic map.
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

// None has two causes: no current collection, or a current one with no library album behind it.
std::optional<PHAssetCollection> ImageViewController::currentAlbum() const {
    const ViewerCollection* current = position_.currentCollection();
    return current ? current->collection : std::nullopt;
}

// May return null. The caller owns the result until it presents it, as showInfo's deletes show.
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
    // Without bars the sheet points at an empty rectangle near the lower right corner: for bounds
    // of 800 by 600 that is the point (790, 599).
    sheet.setSourceView(root, bars_ ? bars_->sheetAnchor(bounds)
                                    : QRectF(bounds.width() - 10, bounds.height() - 1, 0, 0));
}

void ImageViewController::connectLibraryEditing() {
    using Button = ViewerBars::Button;
    bars_->setAction(Button::deleteImage, [this](QObject* sender) { deleteImage(sender); });
    bars_->setAction(Button::addToAlbum, [this](QObject* sender) { addImage(sender); });
    bars_->setAction(Button::camera, [this](QObject* sender) { makePhoto(sender); });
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

// Does nothing when the position refuses the removal because another photo is shown by now.
// Otherwise a different photo has moved into place, so it joins the history and the centre view is
// not kept.
void ImageViewController::removeCurrentPhoto(const PHAsset& asset) {
    if (!position_.removeShownPhoto(asset))
        return;
    addShownPhotoToHistory();
    repositionImageViews(false);
}

// ---- Export and playback -------------------------------------------------

void ImageViewController::setUpExport() {
    // Needs the bars, the container and the play view built beforehand. The exporter's callback
    // checks that the viewer still exists before closing the overlays.
    QPointer<ImageViewController> self = this;
    export_ = new ViewerExport(appDelegate_, *this, *this, activityIndicator_, [self] {
        if (self)
            self->hideOverlays();
    });
    export_->setContainerView(containerView_);
    registerAction(exportAction, [this](QObject*) { exportCurrentAsset(); });
    registerAction(playVideoAction, [this](QObject*) { playVideo(); });
    bars_->setAction(ViewerBars::Button::exportImage, [this](QObject*) { exportCurrentAsset(); });
    bars_->setAction(ViewerBars::Button::play, [this](QObject*) { playVideo(); });
    playButtonView_->addGestureRecognizer(
        new UITapGestureRecognizer([this](UIGestureRecognizer*) { playVideo(); }));
}

void ImageViewController::exportCurrentAsset() {
    if (export_)
        export_->exportAsset(position_.currentlyViewedAsset());
}

void ImageViewController::presentExportPicker(const QString& path) {
    if (export_)
        export_->presentExportPicker(path);
}

void ImageViewController::playVideo() {
    if (export_)
        export_->playVideo(position_.currentlyViewedAsset());
}

// Safe to call at any time before setUpExport or without a running export screen, as browsing and
// history steps do without asking first.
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
    using Button = ViewerBars::Button;
    bars_->setAction(Button::searchSimilar, search);
    bars_->setAction(Button::searchNearby, search);
    bars_->setAction(Button::favorites, [this](QObject* sender) { changeFavorite(sender); });
    bars_->setAction(Button::filter, [this](QObject* sender) { showFilter(sender); });
}

void ImageViewController::searchImages(QObject* sender) {
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // free function.
    vorla::searchImages(*this, sender);
}

void ImageViewController::showFilter(QObject* sender) {
    hideOverlays();
    performSegue(filterSegue, sender);
}

void ImageViewController::changeFavorite(QObject*) {
    if (!appDelegate_ || !position_.currentlyViewedAsset())
        return;
    const PHAsset asset = *position_.currentlyViewedAsset();
    // The mark is changed on the stored record, so a photo without one cannot be toggled.
    const std::shared_ptr<ImageInfo> record = store_->imageInfos().value(asset.localIdentifier());
    if (!record)
        return;
    const FavoriteToggle toggle = toggleFavorite(*appDelegate_, *record, asset);
    if (toggle.showNotice)
        presentFavoriteNotice(*this, asset.mediaType());
    // Drawn from the toggle's result, so the heart need not be read back from the library.
    if (bars_)
        bars_->setFavorite(toggle.isFavorite);
    UINavigationController* navigation = navigationController();
    // Without a navigation controller the list of screens to refresh is this viewer alone.
    refreshScreensAfterFavoriteChange(
        navigation ? navigation->viewControllers() : std::vector<UIViewController*>{this},
        *appDelegate_, toggle.localFavoritesChanged);
}

void ImageViewController::showQueryImage(const PHAsset& asset) {
    // The former photo's zoom and title are cleared away before the new start.
    if (slots_)
        slots_->fitCentre();
    if (bars_)
        bars_->hideTitleAndDate();
    showInitialAsset(asset);
}

}  // namespace vorla
