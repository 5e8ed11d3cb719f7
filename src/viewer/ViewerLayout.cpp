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

}  // namespace vorla

namespace vorla {

double overlayY(double viewHeight, double overlayHeight, double toolbar, double bottomInset) {
    return viewHeight - overlayHeight - toolbar - bottomInset;
}

double historyOverlayX(double buttonCentreX, double overlayWidth, double rightInset) {
    return buttonCentreX - overlayWidth / 2 + rightInset;
}

double moreOverlayX(double buttonCentreX, double anchorX, double rightInset) {
    return buttonCentreX - 4 - anchorX + rightInset;
}

}  // namespace vorla
