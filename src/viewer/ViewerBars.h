#pragma once
// The viewer's bars and the buttons in them: the navigation bar's title (the
// collection's title over the photo's date) and its go-to-map button, the
// main toolbar at the page's bottom, and the two overlays above it
// (ViewerOverlays) with their buttons. Built once, when the page loads, with
// every button off but those that always act; the views are the bars' own,
// and the screen changes them only through the steps below: what to show
// for the collection and the photo, which buttons are enabled (from its
// display's DisplayButtons and the history), the colour scheme, whether the
// bars are shown, and their layout. The screen gives each button its action.
//
// The buttons carry their drawn icons in the bars' tint (tintedNamedImage),
// or their titles where an icon is missing; the heart is filled or outlined.
// The go-to-map button leads to the map, or shows the gear and leads to the
// settings when the map lies directly below the viewer.
//
// The items are children of the owner given; the views and bars belong to
// the page's view tree. Main thread only.

#include "model/History.h"
#include "viewer/ViewerDisplay.h"

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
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

    // The buttons, for their actions.
    enum class Button {
        gotoMap,
        showHistoryOverlay,
        historyBack,
        historyFwd,
        previous,
        next,
        play,
        info,
        location,
        showInMap,
        searchSimilar,
        searchNearby,
        showMoreOverlay,
        favorites,
        addToAlbum,
        exportImage,
        deleteImage,
        filter,
        camera,
        slideshow,
        resetZoom,
        help,
    };
    // What a press of `button` does; it gets the button as its sender.
    void setAction(Button button, std::function<void(QObject*)> action);
    // The nearby search's button, which a search tells from the similar one.
    const QObject* searchNearbyButton() const;
    // Both overlays, a child of `owner`.
    ViewerOverlays& overlays() const { return *views_.overlays; }

    // The title: a collection's title without its leading date; the
    // navigation item's title follows it.
    void showTitle(const QString& title);
    // The date of the shown photo; a photo without one keeps the date shown.
    void showDate(const std::optional<QDateTime>& date);
    // Title and date, hidden while no collection is known, fade in.
    void fadeInTitleAndDate();
    // No collection: the title, the navigation title and the date are empty.
    void clearTitleAndDate();
    // ... and hidden, until they fade in again.
    void hideTitleAndDate();
    // The collection has no photo any more.
    void showEmptyCollection();
    // What the title and the date show.
    QString title() const;
    QString date() const;

    // The buttons that follow the shown photo, and the heart; with nothing
    // shown the show-in-map button goes off too, which the screen otherwise
    // sets (setShowInMapEnabled).
    void apply(const DisplayButtons& buttons);
    void setShowInMapEnabled(bool enabled);
    // Back and forward as far as `history` steps.
    void applyHistory(const History<QString>& history);
    // A press of the previous (-1) or the next (+1) button: it is off until
    // the display shows the photo it leads to.
    void disableBrowseButton(qint64 step);
    // The heart's title and icon: filled ("Unfavorite") or outlined.
    void setFavorite(bool isFavorite);
    // The go-to-map button leads to the map (its title "Map"), enabled while
    // `mapCanShow`, or to the settings (the gear in the tint), always enabled.
    void setGotoMap(bool toMap, bool mapCanShow);
    bool gotoMapLeadsToMap() const { return gotoMapLeadsToMap_; }
    // The camera leaves the more overlay.
    void removeCameraButton();

    // The scheme's colours: the labels, the overlays and the toolbar's style
    // and background, and every icon drawn in `tint`; on the black background
    // the history pictures show in their own colours instead.
    void applyScheme(const ViewerScheme& scheme, const QColor& tint);
    const QColor& tint() const { return tint_; }

    // The toolbar and the overlays shown or hidden. The toolbar keeps the
    // state (its alpha), also while the viewer is left: it is the viewer's
    // one answer to whether its bars are hidden, which the navigation bar,
    // the play symbol and the badge follow.
    void setHidden(bool hidden);
    bool areHidden() const;
    // The fixed spaces for a screen `width` points wide.
    void updateToolbarSpacing(double width);
    // The main toolbar across the bottom of the page's `bounds` (its spaces
    // for a screen `screenWidth` wide) and the overlays above their buttons;
    // the toolbar's height the image views keep clear (0 while hidden).
    double layout(const QRectF& bounds, double screenWidth);
    // Where a sheet anchored at the toolbar points, in the page's `bounds`:
    // its right end, just above it.
    QRectF sheetAnchor(const QRectF& bounds) const;

    // The views, reached by the screen's tests through its test seam.
    struct Views {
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
        ViewerOverlays* overlays = nullptr;
    };

  private:
    friend struct ViewerTestAccess;

    UIBarButtonItem* button(Button which) const;
    void applyImages();
    void applyHeart();

    Views views_;
    UIView* page_ = nullptr;
    UINavigationItem* item_ = nullptr;
    bool gotoMapLeadsToMap_ = true;
    bool isFavorite_ = false;
    bool blackBackground_ = false;
    QColor tint_ = Qt::black;
};

}  // namespace vorla
