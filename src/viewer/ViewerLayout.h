#pragma once
// The viewer's bar measures. Pure functions; any thread.

namespace vorla {

// The bars' and the title's fades take this long, in seconds.
inline constexpr double barsFadeDuration = 0.3;

// The main toolbar is never taller than this.
inline constexpr double maxToolbarHeight = 44;

// The fixed spaces of the main toolbar for a screen `width` points wide:
// 35 above 375, 30 above 320, else 20.
double toolbarSpacing(double width);

// The main toolbar's height for its natural height.
double toolbarHeight(double intrinsicHeight);

// What the image views read as the toolbar's height: its height while it is
// fully shown, 0 while it is hidden or fading.
double toolbarCurrentHeight(double height, double toolbarAlpha);

// Where an overlay of `overlayHeight` stands above the main toolbar of
// height `toolbar` in a view `viewHeight` high whose safe area ends
// `bottomInset` above its bottom: its lower edge on the toolbar's top.
double overlayY(double viewHeight, double overlayHeight, double toolbar, double bottomInset);
// The history overlay centred over its button's centre x.
double historyOverlayX(double buttonCentreX, double overlayWidth, double rightInset);
// The more overlay with its pointer 4 points left of its button's centre.
double moreOverlayX(double buttonCentreX, double anchorX, double rightInset);

// Overlays keep this far from the page's sides.
inline constexpr double overlayMargin = 4;
// Where an overlay `width` wide stands in a page `pageWidth` wide: at
// `preferredX` where it fits, else moved just inside the page (at its left
// side when it is wider than the page); its pointer (its anchor's x, in the
// overlay) points at the page's `targetX`, kept on the bubble's straight
// lower edge beside its rounded corners (`cornerRoom` from either end).
struct OverlayPlacement {
    double x = 0;
    double anchorX = 0;
};
OverlayPlacement placeOverlay(double preferredX, double width, double targetX, double pageWidth,
                              double cornerRoom);

}  // namespace vorla
