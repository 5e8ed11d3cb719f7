#pragma once
// The traits a screen is drawn with: the interface style (light or dark), the
// idiom and the display scale. The desktop's style is dark when its palette's
// window colour is dark (lightness below half); views and controllers may
// override the style (0 unspecified: inherit, 1 light, 2 dark).
//
// Plain values; `current()` on the main thread.

#include "platform/ui/UIScreen.h"

namespace vorla {

enum class UIUserInterfaceStyle { unspecified = 0, light = 1, dark = 2 };

struct UITraitCollection {
    UIUserInterfaceStyle userInterfaceStyle = UIUserInterfaceStyle::light;
    UIUserInterfaceIdiom userInterfaceIdiom = UIUserInterfaceIdiom::pad;
    double displayScale = 1;

    bool operator==(const UITraitCollection&) const = default;

    // The desktop's traits now.
    static UITraitCollection current();
    // Light or dark from a window colour.
    static UIUserInterfaceStyle styleForWindowColor(const QColor& colour);
};

}  // namespace vorla
