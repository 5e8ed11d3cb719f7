#pragma once
// The viewer's bars and the buttons in them: the navigation bar's title (the
// collection's title over the photo's date) and its go-to-map button, the
// main toolbar at the page's bottom, and the two overlays above it
// (ViewerOverlays) with their buttons. Built once, when the page loads, with
// every button off but those that always act; the screen gives the buttons
// their actions and applies what its display works out (DisplayButtons).
//
// The buttons carry their drawn icons in the bars' tint (tintedNamedImage),
// or their titles where an icon is missing; the heart is filled or outlined.
// The go-to-map button leads to the map, or shows the gear and leads to the
// settings when the map lies directly below the viewer.
//
// The items are children of the owner given; the views and bars belong to
// the page's view tree. Main thread only.

#include "viewer/ViewerDisplay.h"

#include <QColor>
#include <QRectF>

#include <vector>

class QObject;

namespace vorla {

class UIBarButtonItem;
class UILabel;
class UINavigationItem;
class UIToolbar;
class UIView;
class UIWidgetView;
class ViewerOverlays;

class ViewerBars {
  public:
    // Builds the bars into `page` and `item` (the screen's navigation item);
    // the items are children of `owner`.
    ViewerBars(UIView* page, UINavigationItem& item, QObject* owner);

    // The navigation bar.
    UIView* titleView = nullptr;
    UILabel* titleLabel = nullptr;
    UILabel* dateLabel = nullptr;
    UIBarButtonItem* gotoMapButton = nullptr;
    // The main toolbar, in its host view at the page's bottom.
    UIToolbar* toolbar = nullptr;
    UIWidgetView* toolbarHost = nullptr;
    UIBarButtonItem* showHistoryOverlayButton = nullptr;
    UIBarButtonItem* previousButton = nullptr;
    UIBarButtonItem* nextButton = nullptr;
    UIBarButtonItem* playButton = nullptr;
    UIBarButtonItem* infoButton = nullptr;
    UIBarButtonItem* locationButton = nullptr;
    UIBarButtonItem* showInMapButton = nullptr;
    UIBarButtonItem* searchSimilarButton = nullptr;
    UIBarButtonItem* searchNearbyButton = nullptr;
    UIBarButtonItem* showMoreOverlayButton = nullptr;
    // The fixed spaces of the main toolbar (toolbarSpacing).
    std::vector<UIBarButtonItem*> toolbarSpaces;
    // The history overlay's buttons.
    UIBarButtonItem* historyBackButton = nullptr;
    UIBarButtonItem* historyFwdButton = nullptr;
    // The more overlay's first row.
    UIBarButtonItem* favoritesButton = nullptr;
    UIBarButtonItem* addToAlbumButton = nullptr;
    UIBarButtonItem* exportButton = nullptr;
    UIBarButtonItem* deleteImageButton = nullptr;
    // Its second row; the camera only where the machine has one
    // (removeCameraButton).
    UIBarButtonItem* filterButton = nullptr;
    UIBarButtonItem* cameraButton = nullptr;
    UIBarButtonItem* slideshowButton = nullptr;
    UIBarButtonItem* resetZoomButton = nullptr;
    UIBarButtonItem* helpButton = nullptr;
    // Both overlays, a child of `owner`.
    ViewerOverlays* overlays = nullptr;

    // The buttons that follow the shown photo, and the heart; the
    // show-in-map button is left to the screen.
    void apply(const DisplayButtons& buttons);
    // Every icon drawn in `tint`; on the black background the history
    // pictures show in their own colours instead.
    void setTint(const QColor& tint, bool blackBackground);
    const QColor& tint() const { return tint_; }
    // The heart's title and icon: filled ("Unfavorite") or outlined.
    void setFavorite(bool isFavorite);
    // The go-to-map button leads to the map (its title "Map"), or to the
    // settings (the gear in the tint).
    void setGotoMapLeadsToMap(bool toMap);
    bool gotoMapLeadsToMap() const { return gotoMapLeadsToMap_; }
    // The fixed spaces for a screen `width` points wide.
    void updateToolbarSpacing(double width);
    // The main toolbar across the bottom of `bounds`; its height.
    double layoutToolbar(const QRectF& bounds);
    // The camera leaves the more overlay.
    void removeCameraButton();

  private:
    void applyImages();
    void applyHeart();

    bool gotoMapLeadsToMap_ = true;
    bool isFavorite_ = false;
    bool blackBackground_ = false;
    QColor tint_ = Qt::black;
};

}  // namespace vorla
