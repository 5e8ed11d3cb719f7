#pragma once
// The thumbnail grid of one album, year or search collection, or of a
// similar-image or nearby search. The filter and the viewer open it through
// CollectionGridEntry; the change analysis refreshes it through
// LibraryGridScreen. It keeps the screen's names and hands its work to the
// pieces it owns: GridLayout (geometry and texts), GridPhotoLoading (what a
// collection shows), GridThumbnails (requests and pre-caching), GridSelection
// (the selection and its rules), GridSelectionMode (the bars of the selection
// mode), GridSearch (the searches), GridAlbumEditing (adding the selection
// to an album, removing and deleting it, asking the grid as its
// GridEditingScreen) and GridExport (the export of the selection).
//
// The grid is made with the application delegate it reads and changes (the
// storyboard's factory hands it in); without one it shows nothing of the
// library's records and changes nothing. The delegate outlives the grid.
//
// Keys while the grid is on top: Escape leaves selection mode, Ctrl+A and
// Ctrl+Shift+A select all and none, Delete is the delete button while it is
// enabled, Ctrl+Home and Ctrl+End scroll to the first and the last photo.
// A click opens the viewer, or in selection mode selects; Shift+click there
// selects from the last clicked photo on.
//
// Main thread only.

#include "grid/GridAlbumEditing.h"
#include "grid/GridExport.h"
#include "grid/GridSearch.h"
#include "grid/GridSelection.h"
#include "grid/GridSelectionMode.h"
#include "grid/GridThumbnails.h"
#include "grid/ImageViewCell.h"
#include "library/LibraryChangeScreens.h"
#include "model/ScreenEntries.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIViewController.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class AppDelegate;
class UIBarButtonItem;
class UIToolbar;

class CollectionViewController : public UIViewController,
                                 public CollectionGridEntry,
                                 public LibraryGridScreen,
                                 public GridEditingScreen,
                                 public ImageCellGrid,
                                 public UICollectionViewDataSource,
                                 public UICollectionViewDelegateFlowLayout {
  public:
    using NearbyImageInfo = vorla::NearbyImageInfo;
    static inline const QString storyboardIdentifier = QStringLiteral("CollectionViewController");
    static inline const QString unwindToMapSegue = QStringLiteral("unwindToMap");

    explicit CollectionViewController(AppDelegate* appDelegate);
    ~CollectionViewController() override;
    AppDelegate* appDelegate() const override { return appDelegate_; }

    // CollectionGridEntry.
    void setCollectionInfo(std::shared_ptr<CollectionInfo> info) override;
    void setSmartCollectionInfo(std::shared_ptr<SmartCollectionInfo> info) override;
    void setYearInfo(std::shared_ptr<YearInfo> info) override;
    void setShowSimilarImages(bool show) override { showSimilarImages_ = show; }
    bool searchNearby() const override { return searchNearby_; }
    void setSearchNearby(bool nearby) override { searchNearby_ = nearby; }
    QVector<PHAsset> initialAssets() const override { return initialAssets_; }
    void setInitialAssets(const QVector<PHAsset>& assets) override { initialAssets_ = assets; }
    QObject* imageViewController() const override { return imageViewController_; }
    void setImageViewController(QObject* viewer) override { imageViewController_ = viewer; }
    void runImageSearch() override;
    qsizetype photoCount() const override { return photos_.size(); }
    void scrollToFirstPhoto() override;

    // LibraryGridScreen.
    std::shared_ptr<CollectionInfo> collectionInfo() const override { return collectionInfo_; }
    std::shared_ptr<YearInfo> yearInfo() const override { return yearInfo_; }
    std::shared_ptr<SmartCollectionInfo> smartCollectionInfo() const override {
        return smartCollectionInfo_;
    }
    bool showSimilarImages() const override { return showSimilarImages_; }
    void reloadCollection() override;
    void reloadSimilarImages() override;
    void reloadCollectionView() override;

    // The screen's state, for its pieces and tests.
    const QVector<PHAsset>& photos() const { return photos_; }
    const std::vector<NearbyImageInfo>& nearbyImageInfos() const { return nearbyImageInfos_; }
    const GridSelection& selection() const { return selection_; }
    // Sets the selection before the view loads (a search grid opened from a
    // selection opens in selection mode).
    void setSelectedPhotos(const QVector<PHAsset>& assets) { selection_.set(assets); }
    bool isSelectingItems() const { return selectionMode_.isSelecting(); }
    QString collectionIdentifier() const { return collectionIdentifier_; }
    std::optional<QString> collectionTitle() const { return collectionTitle_; }
    double cellWidth() const { return cellWidth_; }
    double cellBorder() const { return cellBorder_; }
    const GridThumbnails& thumbnails() const { return thumbnails_; }
    UICollectionView* collectionView() const { return collectionView_; }
    UIToolbar* toolbar() const { return selectionMode_.toolbar(); }
    UIBarButtonItem* selectButton() const { return selectionMode_.selectButton(); }
    UIBarButtonItem* exportButton() const { return selectionMode_.exportButton(); }
    UIBarButtonItem* addToButton() const { return selectionMode_.addToButton(); }
    UIBarButtonItem* deleteButton() const { return selectionMode_.deleteButton(); }
    UIBarButtonItem* searchButton() const { return selectionMode_.searchButton(); }

    // Selection mode and the toolbar.
    void toggleSelectionMode();
    void updateSelectionMode();
    void updateSelectionTitle();
    void updateToolbar();
    void updateToolbarButtons();
    bool canDeleteSelectedAssets() const override;
    void selectAllItems();
    void deselectAllItems();
    QString selectionText(SelectionTextKind kind) const override { return selection_.text(kind); }
    // Ends selection mode as its operations do when they are done.
    void leaveSelectionMode() override;
    // Drops the selected photos from the list after they were removed or
    // deleted, and empties the selection.
    void dropSelectedPhotos() override;
    // Stops a running export (every selection change and operation does).
    void stopExport() override;

    // Add to Album, Remove from Album and Delete.
    void addToAlbum() { albumEditing_.addToAlbum(); }
    void deleteImages(QObject* sender) { albumEditing_.deleteImages(sender); }
    GridAlbumEditing& albumEditing() { return albumEditing_; }

    // A click on a cell (`shift`: Shift held).
    void imageSelected(ImageViewCell& cell) override;
    void imageSelected(ImageViewCell& cell, bool shift);
    void searchSimilar();
    void scrollToTop();
    void scrollToBottom();
    void scrollCameraRollToEnd(bool animated);
    void computeCellLayout(double width, double height);
    void loadCollectionPhotos();
    void startCachingThumbnails();

    // Export of the selection (GridExport does the work).
    void exportImages();
    void cancelExport() { exporter_.cancelExport(); }
    void cancelImageDataRequest() { exporter_.cancelImageDataRequest(); }
    void showActivityView(bool show) { exporter_.showActivityView(show); }
    bool abortExport() const { return exporter_.abortExport(); }
    GridExport& exporter() { return exporter_; }

    // UIViewController.
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillTransitionToSize(const QSizeF& size,
                                  UIViewControllerTransitionCoordinator& coordinator) override;
    void traitCollectionDidChange(const UITraitCollection& previous) override;
    std::vector<UIKeyCommand> keyCommands() const override;

    // The collection view's data source and flow layout.
    qint64 numberOfItemsInSection(UICollectionView& collectionView, qint64 section) override;
    UICollectionViewCell* cellForItemAt(UICollectionView& collectionView,
                                        const IndexPath& indexPath) override;
    QSizeF sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&, const IndexPath&) override;
    double minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                          qint64) override;
    double minimumInteritemSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                               qint64) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;

  private:
    // GridEditingScreen's rest.
    QVector<PHAsset> selectedAssets() const override { return selection_.inOrderOf(photos_); }
    std::optional<PHAssetCollection> shownAlbum() const override;
    UIViewController* instantiateDialog(const QString& identifier) override;
    void presentModally(UIViewController* controller) override { present(controller, true); }
    void anchorSheetAtToolbar(UIAlertController& sheet) override;

    ImageViewCell* configureCell(UICollectionView& collectionView, const IndexPath& indexPath);
    void updateColors();
    void applyContents(const QVector<PHAsset>& photos);
    void storeSearchResultAndRefresh();

    AppDelegate* const appDelegate_;
    UICollectionView* collectionView_ = nullptr;
    bool allowSimilaritySearch_ = true;
    bool showSimilarImages_ = false;
    bool searchNearby_ = false;
    std::vector<NearbyImageInfo> nearbyImageInfos_;
    std::shared_ptr<CollectionInfo> collectionInfo_;
    std::shared_ptr<SmartCollectionInfo> smartCollectionInfo_;
    std::shared_ptr<YearInfo> yearInfo_;
    QString collectionIdentifier_;
    std::optional<QString> collectionTitle_;
    bool isCameraRoll_ = false;
    double targetCellWidth_ = 100;
    QVector<PHAsset> photos_;
    GridSelection selection_;
    double cellWidth_ = 0;
    double cellBorder_ = 0;
    bool initialLoad_ = true;
    bool initialAppearance_ = true;
    QVector<PHAsset> initialAssets_;
    QPointer<QObject> imageViewController_;
    GridThumbnails thumbnails_;
    long long columns_ = 1;
    GridSelectionMode selectionMode_;
    GridAlbumEditing albumEditing_;
    GridExport exporter_;
};

}  // namespace vorla
