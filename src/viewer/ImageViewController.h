#pragma once
// The full-size image viewer: one photo at a time inside a collection that
// contains it (an album, its year or a search collection), browsed by drags,
// the arrow keys, the View menu and the toolbar. Opened by the map's segue
// "ImageView" with the photo alone and by a grid cell with the collection.
//
// The controller keeps the screen's names and state; its work lives in:
// - ViewerCollections: which collections contain the photo, their order,
//   the photos of the current one, the title without its date;
// - ViewerDisplay: the buttons and the heart for the centre photo;
// - ViewerInput: zoom arithmetic and the history walk;
// - ViewerLayout: the bar measures;
// - ViewerOverlays: the history and more overlays above the toolbar;
// - ViewerExport: export of the shown photo or video, and video playback.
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

#include <QColor>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class AppDelegate;
class ImgContainerView;
class ImgViewProtocol;
class MapScreenServices;
class UIActivityIndicatorView;
class UIBarButtonItem;
class UILabel;
class UIToolbar;
class UIView;
class UIWidgetView;
class PlayButtonView;
class UIVisualEffectView;
class ViewerLibraryEditing;
class ViewerExport;
class ViewerOverlays;
class UIActivityIndicatorView;
enum class BorderType;
enum class UIGestureRecognizerState;

class ImageViewController : public UIViewController,
                            public ImageViewerEntry,
                            public LibraryViewerScreen,
                            public ImgContainerViewDelegate,
                            public UIDocumentPickerDelegate {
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

    ImageViewController();
    ~ImageViewController() override;

    // Outlets.
    UILabel* titleLabel() const { return titleLabel_; }
    UILabel* dateLabel() const { return dateLabel_; }
    UIView* titleView() const { return titleView_; }
    ImgContainerView* containerView() const { return containerView_; }
    UIToolbar* toolbar() const { return toolbar_; }
    UIBarButtonItem* previousButton() const { return previousButton_; }
    UIBarButtonItem* nextButton() const { return nextButton_; }
    UIBarButtonItem* playButton() const { return playButton_; }
    UIBarButtonItem* infoButton() const { return infoButton_; }
    UIBarButtonItem* locationButton() const { return locationButton_; }
    UIBarButtonItem* searchSimilarButton() const { return searchSimilarButton_; }
    UIBarButtonItem* searchNearbyButton() const { return searchNearbyButton_; }
    UIActivityIndicatorView* activityIndicator() const { return activityIndicator_; }
    UIBarButtonItem* showInMapButton() const { return showInMapButton_; }
    UIBarButtonItem* gotoMapButton() const { return gotoMapButton_; }
    UIBarButtonItem* deleteImageButton() const { return deleteImageButton_; }
    UIBarButtonItem* favoritesButton() const { return favoritesButton_; }
    UIBarButtonItem* addToAlbumButton() const { return addToAlbumButton_; }
    UIBarButtonItem* exportButton() const { return exportButton_; }
    UIBarButtonItem* historyBackButton() const { return historyBackButton_; }
    UIBarButtonItem* historyFwdButton() const { return historyFwdButton_; }
    UIBarButtonItem* showHistoryOverlayButton() const { return showHistoryOverlayButton_; }
    UIBarButtonItem* showMoreOverlayButton() const { return showMoreOverlayButton_; }
    UIBarButtonItem* slideshowButton() const { return slideshowButton_; }
    ViewerOverlays* overlays() const { return overlays_; }
    PlayButtonView* playButtonView() const { return playButtonView_; }
    UIVisualEffectView* livePhotoBadgeView() const { return livePhotoBadgeView_; }

    // The model.
    const std::vector<Collection>& collections() const { return collections_; }
    std::optional<qint64> currentCollectionIndex() const { return currentCollectionIndex_; }
    std::optional<PHAsset> currentlyViewedAsset() const { return currentlyViewedAsset_; }
    bool hasGotoMapButton() const { return hasGotoMapButton_; }
    double playViewAlpha() const { return playViewAlpha_; }

    // ImageViewerEntry.
    void setInitialAsset(const PHAsset& asset) override { initialAsset_ = asset; }
    const std::optional<PHAsset>& initialAsset() const { return initialAsset_; }
    void setInitialCollectionIdentifier(const QString& identifier) override {
        initialCollectionIdentifier_ = identifier;
    }
    void setInitialTitle(const QString& title) override { initialTitle_ = title; }

    // LibraryViewerScreen.
    QVector<PHAsset> photos() const override { return photos_; }
    std::optional<qint64> currentPhotoIndex() const override { return currentPhotoIndex_; }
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
    void updateDisplay();
    void repositionImageViews(bool keepCenterView);
    void updateShowInMapButton();
    void makeImageView(qint64 index, ImgViewProtocol* view, BorderType slot);
    void applyBarsVisibility(bool hide);
    // The actions.
    void previousPhoto();
    void nextPhoto();
    void zoom(bool animated, double factor, const QPointF& point);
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
    void removeCurrentPhoto(const PHAsset& asset);
    ViewerLibraryEditing* libraryEditing();
    // In the more overlay only where the machine has a camera.
    UIBarButtonItem* cameraButton() const { return cameraButton_; }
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
    ViewerExport* viewerExport() const { return export_; }
    // UIDocumentPickerDelegate: the chooser moves the file itself; a
    // cancelled one empties the export folder.
    void documentPickerDidPickDocumentsAt(UIDocumentPickerViewController&,
                                          const QVector<QUrl>&) override {}
    void documentPickerWasCancelled(UIDocumentPickerViewController& picker) override;

    // Searches, the filter and the heart (ViewerSearches, ViewerFavorites).
    static inline const QString searchSimilarSegue = QStringLiteral("searchSimilar");
    static inline const QString filterSegue = QStringLiteral("Filter");
    // The similar and nearby buttons: the sender decides the kind of search.
    void searchImages(QObject* sender);
    // The filter button: the collection filter, without its go-to-map button.
    void showFilter(QObject* sender);
    // The heart: toggles the favourite mark of the shown photo.
    void changeFavorite(QObject* sender);
    // Starts over on `asset` as if opened on it, its collection chosen
    // afresh: a search above this viewer's result grid shows its query here.
    void showQueryImage(const PHAsset& asset);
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
    void showInitialAsset(const PHAsset& asset);
    void buildToolbar();
    void setCenterFrameAnimated(bool animated, const QRectF& frame);
    ViewerSources sources() const;
    MapScreenServices* mapScreen() const;
    bool currentCollectionIsEditable() const;
    void applyViewerMode();
    void placeCenterProgressView();
    void buildPlayViewAndBadge();
    void setUpExport();
    void applyButtonImages(bool isFavorite);
    // "Map" back to the map, or the settings when the map lies directly below.
    void updateGotoMapButton();

    UILabel* titleLabel_ = nullptr;
    UILabel* dateLabel_ = nullptr;
    UIView* titleView_ = nullptr;
    ImgContainerView* containerView_ = nullptr;
    UIToolbar* toolbar_ = nullptr;
    UIWidgetView* toolbarHost_ = nullptr;
    UIBarButtonItem* previousButton_ = nullptr;
    UIBarButtonItem* nextButton_ = nullptr;
    UIBarButtonItem* playButton_ = nullptr;
    UIBarButtonItem* infoButton_ = nullptr;
    UIBarButtonItem* locationButton_ = nullptr;
    UIBarButtonItem* searchSimilarButton_ = nullptr;
    UIBarButtonItem* searchNearbyButton_ = nullptr;
    UIActivityIndicatorView* activityIndicator_ = nullptr;
    UIBarButtonItem* showInMapButton_ = nullptr;
    UIBarButtonItem* gotoMapButton_ = nullptr;
    UIBarButtonItem* deleteImageButton_ = nullptr;
    UIBarButtonItem* favoritesButton_ = nullptr;
    UIBarButtonItem* addToAlbumButton_ = nullptr;
    UIBarButtonItem* exportButton_ = nullptr;
    UIBarButtonItem* historyBackButton_ = nullptr;
    UIBarButtonItem* historyFwdButton_ = nullptr;
    UIBarButtonItem* showHistoryOverlayButton_ = nullptr;
    UIBarButtonItem* showMoreOverlayButton_ = nullptr;
    UIBarButtonItem* filterButton_ = nullptr;
    UIBarButtonItem* cameraButton_ = nullptr;
    UIBarButtonItem* slideshowButton_ = nullptr;
    UIBarButtonItem* resetZoomButton_ = nullptr;
    UIBarButtonItem* helpButton_ = nullptr;
    ViewerOverlays* overlays_ = nullptr;
    PlayButtonView* playButtonView_ = nullptr;
    UIVisualEffectView* livePhotoBadgeView_ = nullptr;
    std::vector<UIBarButtonItem*> toolbarSpaces_;

    std::shared_ptr<ImageInfoStorage> store_ = std::make_shared<ImageInfoStorage>();
    AppDelegate* appDelegate_ = nullptr;
    std::vector<Collection> collections_;
    std::optional<qint64> currentCollectionIndex_;
    std::optional<QString> initialCollectionIdentifier_;
    std::optional<QString> initialTitle_;
    QVector<PHAsset> photos_;
    std::optional<qint64> currentPhotoIndex_;
    std::optional<PHAsset> currentlyViewedAsset_;
    double toolBarCurrentHeight_ = 0;
    double toolBarAdditionalHeight_ = 0;
    QSizeF laidOutContainerSize_;
    bool refitWholeImage_ = true;
    QColor barTint_ = Qt::black;
    bool isFavoriteShown_ = false;
    double playViewAlpha_ = 0.8;
    bool hasGotoMapButton_ = true;
    ViewerExport* export_ = nullptr;
    std::optional<PHAsset> initialAsset_;
    NotificationCenter::ObserverToken wheelObserver_;
    ViewerLibraryEditing* libraryEditing_ = nullptr;
};

}  // namespace vorla
