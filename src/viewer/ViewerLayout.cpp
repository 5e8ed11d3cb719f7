#include "viewer/ViewerLayout.h"

#include <algorithm>

namespace vorla {

double toolbarSpacing(double width) {
    if (width > 375)
        return 35;
    if (width > 320)
        return 30;
    return 20;
}

double toolbarHeight(double intrinsicHeight) {
    return std::min(intrinsicHeight, maxToolbarHeight);
}

double toolbarCurrentHeight(double height, double toolbarAlpha) {
    // Exactly 1: a bar that is fading is not counted.
    return toolbarAlpha == 1.0 ? height : 0;
}

double overlayY(double viewHeight, double overlayHeight, double toolbar, double bottomInset) {
    return viewHeight - overlayHeight - toolbar - bottomInset;
}

double historyOverlayX(double buttonCentreX, double overlayWidth, double rightInset) {
    return buttonCentreX - overlayWidth / 2 + rightInset;
}

double moreOverlayX(double buttonCentreX, double anchorX, double rightInset) {
    return buttonCentreX - 4 - anchorX + rightInset;
}

OverlayPlacement placeOverlay(double preferredX, double width, double targetX, double pageWidth,
                              double cornerRoom) {
    OverlayPlacement placed;
    // The right side first, so that an overlay wider than the page keeps
    // its left part (where its first buttons are) in view.
    placed.x = std::max(overlayMargin, std::min(preferredX, pageWidth - width - overlayMargin));
    placed.anchorX = std::clamp(targetX - placed.x, std::min(cornerRoom, width / 2),
                                std::max(width - cornerRoom, width / 2));
    return placed;
}

}  // namespace vorla
