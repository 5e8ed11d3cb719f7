#pragma once
// The bars of the grid's selection mode: the select button in the navigation
// bar, the navigation title that counts the selection, the "Select All" /
// "Deselect All" item on the left, and the toolbar at the bottom with the
// operations on the selection, which fades in and out with the mode.
//
// - build: makes the select button (the screen's right item, "Select") and
//   the toolbar (export, add, search and a 30-point space when the grid
//   offers the search, a flexible space, delete), hidden, in `view`. The
//   screen sets the items' targets; the mode only switches the select
//   button's and the left item's.
// - applyModeToSelectButton: "Cancel" in the bold system font in the mode,
//   the text of the key "Select-Selection" in the regular one outside it, at
//   the point size of the button's normal title font (17 without one).
// - updateTitle: outside the mode the collection's title and no left item;
//   in it the selection's title and the left item, which is replaced only
//   when its title has to change ("Deselect All" when every photo is
//   selected, 0 of 0 included).
// - updateToolbar: the toolbar is min(44, its intrinsic height) high; it
//   fades in over 0.3 s on entering the mode (the collection view's insets
//   make room for it) and out over 0.3 s on leaving it, then hides, unless
//   the mode came back meanwhile.
//
// Owned by its screen and used on the main thread only.

#include "grid/GridSelection.h"

#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace vorla {

class UIBarButtonItem;
class UICollectionView;
class UIToolbar;
class UIView;
class UIViewController;
class UIWidgetView;

class GridSelectionMode {
  public:
    struct Actions {
        std::function<void()> toggleMode;
        std::function<void()> selectAll;
        std::function<void()> deselectAll;
    };

    GridSelectionMode(UIViewController& screen, Actions actions);

    void build(UIView& view, bool allowSimilaritySearch);

    bool isSelecting() const { return selecting_; }
    void setSelecting(bool selecting) { selecting_ = selecting; }

    void applyModeToSelectButton();
    void updateTitle(const GridSelection& selection, qsizetype photoCount,
                     const std::optional<QString>& collectionTitle);
    void setButtonStates(const GridToolbarButtons& buttons);
    // The toolbar's height, its fade and the collection view's insets.
    void updateToolbar(UICollectionView* collectionView, const QRectF& bounds);
    // Keeps the toolbar at the bottom of `bounds`.
    void layoutToolbar(const QRectF& bounds);

    UIBarButtonItem* selectButton() const { return selectButton_; }
    UIToolbar* toolbar() const { return toolbar_; }
    UIWidgetView* toolbarHost() const { return toolbarHost_; }
    UIBarButtonItem* exportButton() const { return exportButton_; }
    UIBarButtonItem* addToButton() const { return addToButton_; }
    UIBarButtonItem* deleteButton() const { return deleteButton_; }
    UIBarButtonItem* searchButton() const { return searchButton_; }
    UIBarButtonItem* leftButton() const { return leftButton_; }
    double toolbarHeight() const { return toolbarHeight_; }
    bool isToolbarVisible() const { return toolbarVisible_; }

  private:
    QPointer<UIViewController> screen_;
    Actions actions_;
    bool selecting_ = false;
    UIBarButtonItem* selectButton_ = nullptr;
    UIToolbar* toolbar_ = nullptr;
    UIWidgetView* toolbarHost_ = nullptr;
    UIBarButtonItem* exportButton_ = nullptr;
    UIBarButtonItem* addToButton_ = nullptr;
    UIBarButtonItem* deleteButton_ = nullptr;
    UIBarButtonItem* searchButton_ = nullptr;
    UIBarButtonItem* leftButton_ = nullptr;
    double toolbarHeight_ = 44;
    bool toolbarVisible_ = false;
};

}  // namespace vorla
