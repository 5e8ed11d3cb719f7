#pragma once
// The one place of the bar rules: what each screen sets of its navigation
// controller's bar, of its navigation item's large title and of the window
// each time it appears. Every screen shares the one bar, so a screen sets
// every part of it that it shows, from its own values, and never relies on
// the screen before it having left the bar some way.
//
// The rules are plain values (`BarLook`), one function per kind of screen;
// `applyBarStyle` puts a look on the bar in viewWillAppear and
// `applyWindowColour` the window's colour in viewDidAppear. Main thread
// only.

#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITraitCollection.h"

#include <QColor>

#include <optional>

namespace vorla {

class AppDelegate;
class UIViewController;

// What a screen sets of the navigation bar and of its own navigation item.
// Every screen's bar has the default bar style and the standard background
// and hairline; the dark bars come from the override.
struct BarLook {
    // The bar's own light or dark override (unspecified: the desktop's).
    UIUserInterfaceStyle overrideStyle = UIUserInterfaceStyle::unspecified;
    // The items' tint; invalid: the screen view's tint colour.
    QColor tint;
    bool hidden = false;
    // Absent: left as the bar and the item have them.
    std::optional<bool> prefersLargeTitles;
    std::optional<UINavigationItemLargeTitleDisplayMode> largeTitleDisplayMode;

    bool operator==(const BarLook&) const = default;
};

// The settings, privacy, notice, filter and geographic-map screens: the
// standard bar that follows the desktop's style, in the screen's tint. With
// `largeTitle` the bar prefers large titles and the screen's item shows its
// own in that mode (the settings always, the filter and the geographic map
// never); without it, large titles stay as they are (privacy, notice).
BarLook standardBarLook(
    std::optional<UINavigationItemLargeTitleDisplayMode> largeTitle = std::nullopt);

// The map: no bar; the screens above it find large titles preferred and a
// plain override.
BarLook mapBarLook();

// The grid. `darkGrid`: a search result shown while the viewer is dark
// (mode 1); `darkStyle`: the desktop's style is dark. Its items are white
// on a dark grid or desktop, the view's tint otherwise; the bar turns dark
// for a dark grid on a light desktop. Its toolbar takes the same tint
// (`tintOn`).
BarLook gridBarLook(bool darkGrid, bool darkStyle);

// The viewer with the viewer mode `mode` (0 light, 1 dark, 2 black image
// background): white items in mode 1 or on a dark desktop, a dark bar in
// mode 1 on a light desktop; hidden while the viewer's own bars are; never a
// large title of its own.
BarLook viewerBarLook(long long mode, bool darkStyle, bool barsHidden);
// The window behind the viewer: black unless the mode is 0 (the setting
// itself, not the desktop's style).
QColor viewerWindowColour(long long mode);

// The items' tint that `look` gives on `screen`.
QColor tintOn(const BarLook& look, UIViewController& screen);

// In viewWillAppear: puts `look` on the screen's navigation item and, while
// the screen (or the container it lies in) is the top of its navigation
// controller, on the bar (hidden or shown, animated as asked): a screen
// below the top, told of a new desktop style, leaves the top's bar alone.
void applyBarStyle(UIViewController& screen, const BarLook& look, bool animated = false);

// In viewDidAppear: the application's window takes `colour` (nothing
// without the screen's application delegate or its window).
void applyWindowColour(const AppDelegate* delegate, const QColor& colour);
void whiteWindow(const AppDelegate* delegate);

}  // namespace vorla
