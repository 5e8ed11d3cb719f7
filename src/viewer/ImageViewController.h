#pragma once
// The full-size image viewer: one photo at a time inside a collection that
// contains it (an album, its year or a search collection), browsed by drags,
// the arrow keys, the View menu and the toolbar. Opened by the map's segue
// "ImageView" with the photo alone and by a grid cell with the collection;
// made with the application delegate it reads and changes.
//
// The controller keeps the screen's names; where it stands is one value, and
// its work lives in collaborators it owns or calls:
// - ViewerPosition: the collections, the current one, its photos, the shown
//   one and the asset in the centre, with every step that changes them (it
//   is their only writer);
// - ViewerCollections: which collections contain the photo, their order,
//   the photos of one of them, the title without its date;
// - ViewerDisplay: the buttons, the heart and the image views' numbers for
//   the shown photo, the colour scheme of a viewer mode, the tinted icons;
// - ViewerBars: the navigation bar's title and date, the main toolbar, the
//   overlays and every button, whose views it keeps: the controller calls
//   its steps (what to show for the collection and photo, which buttons are
//   enabled, from ViewerDisplay's result, the scheme, shown or hidden, the
//   layout) and gives the buttons their actions;
// - ViewerOverlays: the history and more overlays above the toolbar, kept
//   inside the window with their pointers at their buttons;
// - ViewerLayout: the bar and overlay measures;
// - ViewerImageSlots: the container's image views for the shown photo and
//   its neighbours, each loaded only when its number changes;
// - ViewerZoom: the centre image's frame (zoom, wheel, fit, resizes);
// - ViewerInput: zoom arithmetic and the history walk;
// - ViewerInfo: the information dialog's text (in PickerViewController);
// - ViewerSearches: the similar and nearby searches (ViewerSearchScreen);
// - ViewerFavorites: the heart and the refresh of the screens after it
//   (FavoritesViewerScreen);
// - ViewerLibraryEditing: deleting, removing, adding to albums, the camera
//   (ViewerEditingScreen);
// - ViewerExport: export of the shown photo or video, and video playback;
// - GeographicMapViewController: the location button's map.
// The collaborators reach the screen through the interfaces named, which the
// controller implements, never through this class. The controller's own
// code: its life cycle, model and display in ImageViewController.cpp, its
// actions (buttons, keys, history, map, info, editing, export, searches) in
// ImageViewControllerActions.cpp.
//
// Deferred work (the queued showAsset after the first display, the return
// from the map) holds the viewer by QPointer and does nothing once it is
// gone. Main thread only.

#include "imageviews/ImgContainerViewDelegate.h"
#include "library/LibraryChangeScreens.h"
#include "model/ImageInfoStorage.h"
#include "model/ScreenEntries.h"
#include "platform/photos/PHAsset.h"
#include "platform/system/NotificationCenter.h"
#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UIViewController.h"
#include "viewer/ViewerCollections.h"
#include "viewer/ViewerFavorites.h"
#include "viewer/ViewerLibraryEditing.h"
#include "viewer/ViewerPosition.h"
#include "viewer/ViewerSearches.h"

#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class AppDelegate;
class ImgContainerView;
class MapScreenServices;
class UIActivityIndicatorView;
class PlayButtonView;
class LivePhotoBadge;
class ViewerBars;
class ViewerExport;
class ViewerImageSlots;
class ViewerZoom;
enum class BorderType;
enum class UIGestureRecognizerState;

class ImageViewController : public UIViewController,
                            public ImageViewerEntry,
                            public LibraryViewerScreen,
                            public ImgContainerViewDelegate,
                            public UIDocumentPickerDelegate,
                            public ViewerEditingScreen,
                            public FavoritesViewerScreen,
                            public ViewerSearchScreen {
  public:
    using Collection = ViewerCollection;

    static inline const QString storyboardIdentifier = QStringLiteral("ImageViewControllerId");
    static inline const QString settingsSegue = QStringLiteral("settings");
    static inline const QString unwindToMapSegue = QStringLiteral("unwindToMap");
    // The actions of the menu commands and keys.
    static inline const QString previousPhotoAction = QStringLiteral("previousPhoto:");
    static inline const QString nextPhotoAction = QStringLiteral("nextPhoto:");
    static inline const QString zoomInAction = QStringLiteral("zoomIn:");
    static inline const QString zoomOutAction = QStringLiteral("zoomOut:");
    static inline const QString resetZoomAction = QStringLiteral("resetZoom:");
    static inline const QString startSlideshowAction = QStringLiteral("startSlidehow:");

    // `appDelegate` may be none: the viewer then reads no records (only the
    // library's albums) and changes nothing of the application's state. The
    // delegate outlives the screen.
    explicit ImageViewController(AppDelegate* appDelegate);
    ~ImageViewController() override;
    AppDelegate* appDelegate() const override { return appDelegate_; }

    // The model: where the viewer stands, and its parts under their own names.
    const std::vector<Collection>& collections() const { return position_.collections(); }
    std::optional<qint64> currentCollectionIndex() const {
        return position_.currentCollectionIndex();
    }
    std::optional<PHAsset> currentlyViewedAsset() const override {
        return position_.currentlyViewedAsset();
    }
    // "Map" leads back to the map (not to the settings).
    bool hasGotoMapButton() const;

    // ImageViewerEntry.
    void setInitialAsset(const PHAsset& asset) override { initialAsset_ = asset; }
    const std::optional<PHAsset>& initialAsset() const { return initialAsset_; }
    void setInitialCollectionIdentifier(const QString& identifier) override {
        position_.setInitialCollectionIdentifier(identifier);
    }
    void setInitialTitle(const QString& title) override { initialTitle_ = title; }

    // LibraryViewerScreen.
    QVector<PHAsset> photos() const override { return position_.photos(); }
    std::optional<qint64> currentPhotoIndex() const override {
        return position_.currentPhotoIndex();
    }
    void reloadCurrentCollection(bool keepCenterView) override;
    bool showsSmartCollection(SmartCollectionType type) const override;

    // ImgContainerViewDelegate.
    void containerViewWillZoom() override;
    void containerViewWillBrowse() override;
    void containerViewDidBrowse(BorderType direction) override;
    void toggleBars() override;
    void hideOverlays() override;
    void stopSlideshow() override;
    bool moreOverlayIsVisible() const override;
    bool historyOverlayIsVisible() const override;
    bool hasNavigationController() const override;
    bool isNavigationBarHidden() const override;
    void popViewerAnimated() override;
    double toolBarCurrentHeight() const override { return toolBarCurrentHeight_; }
    double toolBarAdditionalHeight() const override { return toolBarAdditionalHeight_; }
    bool isViewerScreen() const override { return true; }

    // The model's steps.
    void showAsset(const PHAsset& asset);
    void buildCollections(const PHAsset& asset);
    void loadPhotos(const PHAsset& asset);
    void updateTitleAndDate();
    void displayTitle(const QString& title);
    void updateDateLabel();
    // The display's steps.
    void updateDisplay() override;
    void repositionImageViews(bool keepCenterView);
    void updateShowInMapButton();
    void applyBarsVisibility(bool hide);
    // The actions.
    void previousPhoto();
    void nextPhoto();
    void resetZoom();
    void historyBack();
    void historyFwd();
    // One step through the history by `step` (back or forward), skipping
    // entries whose image left the library.
    void stepHistory(std::optional<QString> (*step)(History<QString>&,
                                                    const std::function<bool(const QString&)>&));
    void showHistoryAsset(const PHAsset& asset);
    void showInMap(QObject* sender);
    void gotoMap(QObject* sender);
    // The info button: the shown photo's dates, sizes and collections in the
    // picker dialog, whose Apply browses the chosen collection.
    void showInfo();
    // The location button: the geographic map of the shown photo.
    void showLocation(QObject* sender);
    // A held press plays the centre live photo until it ends.
    void longPressGestureRecognized(UIGestureRecognizerState state);
    void startSlideshow();
    // The wheel notification's user info: flags 0 pans, 1 zooms.
    void appEventScrollWheel(const QVariantMap& userInfo);
    void updateHistoryButtons();
    void updateToolbarSpacing();
    // The body of a window resize: the container in the middle again, a
    // whole image fitted anew, a zoomed one moved by its offset (dx, dy) from
    // the middle taken before the resize.
    void recenterContainer(double dx, double dy);
    void layoutBarsAndOverlays();

    // Deleting, removing and adding the shown photo, and the camera; the
    // work is ViewerLibraryEditing's (made on first use).
    void deleteImage(QObject* sender);
    void addImage(QObject* sender);
    void makePhoto(QObject* sender);
    // After a deletion or removal: when the viewer still shows `asset`, it
    // leaves the list and the photo now at its position shows (the new last
    // one, or none).
    void removeCurrentPhoto(const PHAsset& asset) override;
    ViewerLibraryEditing* libraryEditing();
    // ViewerEditingScreen.
    std::optional<PHAssetCollection> currentAlbum() const override;
    UIViewController* instantiateDialog(const QString& identifier) override;
    void presentModally(UIViewController* controller) override;
    void dismissPresented() override;
    void anchorSheetAtToolbar(UIAlertController& sheet) override;
    void connectLibraryEditing();

    // Export and playback (ViewerExport does the work). `export:` writes the
    // shown photo or video into the export folder and offers it to the
    // folder chooser; `playVideo:` plays a shown video.
    static inline const QString exportAction = QStringLiteral("export:");
    static inline const QString playVideoAction = QStringLiteral("playVideo:");
    void exportCurrentAsset();
    void presentExportPicker(const QString& path);
    void playVideo();
    // Stops a running export (leaving the photo, closing the more overlay).
    void abortExport();
    // UIDocumentPickerDelegate: the chooser moves the file itself; a
    // cancelled one empties the export folder.
    void documentPickerDidPickDocumentsAt(UIDocumentPickerViewController&,
                                          const QVector<QUrl>&) override {}
    void documentPickerWasCancelled(UIDocumentPickerViewController& picker) override;

    // Searches, the filter and the heart (ViewerSearches, ViewerFavorites).
    static inline const QString searchSimilarSegue = searchSimilarSegueIdentifier;
    static inline const QString filterSegue = QStringLiteral("Filter");
    // The similar and nearby buttons: the sender decides the kind of search.
    void searchImages(QObject* sender);
    // The filter button: the collection filter, without its go-to-map button.
    void showFilter(QObject* sender);
    // The heart: toggles the favourite mark of the shown photo.
    void changeFavorite(QObject* sender);
    // Starts over on `asset` as if opened on it, its collection chosen
    // afresh: a search above this viewer's result grid shows its query here.
    void showQueryImage(const PHAsset& asset) override;
    // ViewerSearchScreen and FavoritesViewerScreen.
    UIViewController& viewController() override { return *this; }
    const QObject* searchNearbyButton() const override;
    bool browsesFavoritesAlbum() const override { return position_.browsesFavoritesAlbum(); }
    // Gives the buttons above their actions; called while the bars are built.
    void connectSearchAndFavoriteButtons();

    // Responder.
    bool canPerformAction(const QString& action, QObject* sender) const override;
    // Fills the geographic map with the bars' title and date and the shown photo.
    void prepare(UIStoryboardSegue& segue, QObject* sender) override;
    std::vector<UIKeyCommand> keyCommands() const override;

    // Life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool prefersStatusBarHidden() const override;
    void traitCollectionDidChange(const UITraitCollection& previous) override;
    // A window resize: the image is fitted anew when it lay within the
    // container, else kept zoomed within the new limits.
    void viewWillTransitionToSize(const QSizeF& size,
                                  UIViewControllerTransitionCoordinator& coordinator) override;
    void viewDidLayoutSubviews() override;

  private:
    // The screen's tests reach its outlets and collaborators here
    // (tests/support/ViewerTestAccess.h).
    friend struct ViewerTestAccess;

    void showInitialAsset(const PHAsset& asset);
    // Gives the bars' buttons their actions.
    void connectBarActions();
    ViewerSources sources() const;
    MapScreenServices* mapScreen() const;
    bool currentCollectionIsEditable() const;
    void applyViewerMode();
    // The bars are hidden: the one state of the toolbar, the overlays and the
    // navigation bar, which the bars keep (ViewerBars::areHidden) while the
    // viewer is left and which every step that shows or hides them sets.
    bool barsAreHidden() const;
    // The container's background for the bars and the page's scheme.
    void applyImageBackground();
    // A running slideshow ends: no timer (the container may have cleared
    // it already), the idle timer on again.
    void endSlideshow();
    void placeCenterProgressView();
    void buildPlayViewAndBadge();
    void setUpExport();
    // Called where the position moves (never by the drawing): the photo now
    // shown joins the history of viewed images, which skips the photo it
    // stands on.
    void addShownPhotoToHistory();
    // The centre and its neighbours for the shown photo at `shown`.
    void fillImageViews(qint64 shown);
    // The buttons, the heart, the play symbol and the badge for the photo
    // at `shown`; with none, everything off.
    void applyDisplayButtons(std::optional<qint64> shown);
    // "Map" back to the map, or the settings when the map lies directly below;
    // the way to the map is closed while no collection is selected for it.
    void updateGotoMapButton();

    std::unique_ptr<ViewerBars> bars_;
    ImgContainerView* containerView_ = nullptr;
    UIActivityIndicatorView* activityIndicator_ = nullptr;
    PlayButtonView* playButtonView_ = nullptr;
    LivePhotoBadge* livePhotoBadgeView_ = nullptr;

    std::shared_ptr<ImageInfoStorage> store_ = std::make_shared<ImageInfoStorage>();
    AppDelegate* appDelegate_ = nullptr;
    ViewerPosition position_;
    std::optional<QString> initialTitle_;
    double toolBarCurrentHeight_ = 0;
    double toolBarAdditionalHeight_ = 0;
    std::unique_ptr<ViewerImageSlots> slots_;
    ViewerZoom* zoom_ = nullptr;
    double playViewAlpha_ = 0.8;
    ViewerExport* export_ = nullptr;
    std::optional<PHAsset> initialAsset_;
    NotificationCenter::ObserverToken wheelObserver_;
    ViewerLibraryEditing* libraryEditing_ = nullptr;
};

}  // namespace vorla
