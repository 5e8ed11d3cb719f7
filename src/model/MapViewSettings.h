#pragma once
// The map's application-wide drawing values, read by the map view, the image
// views and the collection filter. Safe from any thread.
//
// - The user settings (isDarkMapMode, fillHoles, adjustHorizon,
//   limitTiltAngle, drawBackground, smoothBackground, isHighResolution) are
//   each read once, on first use, from the standard user defaults; a stored
//   value counts only when its key is present, otherwise the default stands.
//   isHighResolution is read again whenever a map view is made
//   (reloadHighResolution). Their keys are rows of model/Settings.h. The
//   setters are for the settings screen, which writes the keys itself; they
//   change only the value in memory.
// - imageCacheEnabled is not stored: true at start, set by the settings screen.
// - drawingScale, the scale of every map drawing context and cached
//   thumbnail, is the main screen's scale on first use; every map view
//   creation limits it to [minDrawingScale, maxDrawingScale]
//   (applyDrawingScaleLimits), so it is 2 from the first map view on.
// - The resolution-dependent sizes (in points) hold the normal set until
//   applyResolutionSettings picks the set that isHighResolution names.

#include <QSizeF>

namespace vorla {

struct MapResolutionSizes {
    QSizeF defaultImageSize;   // cell image size of a new view; base of the cache widths
    double defaultBorder = 0;  // gap between the cells of a new view
    double initialZoom = 0;    // zoom of a new view; least zoom of a reset
    double highZoom = 0;       // upper end (excluded) of the normalized zoom band
    double lowZoom = 0;        // lower end of that band
    double maxImageSize = 0;   // largest displayed cell width
    double minImageSize = 0;   // smallest cache width; factor of the smallest displayed width
    double normalizeBlockingFactor = 0;  // screens of pan before input is blocked
    double maxCacheImageWidth = 0;       // widest thumbnail cache

    static MapResolutionSizes normal();
    static MapResolutionSizes highResolution();
    friend bool operator==(const MapResolutionSizes&, const MapResolutionSizes&) = default;
};

namespace MapViewSettings {

inline constexpr double minDrawingScale = 2.0;
inline constexpr double maxDrawingScale = 2.0;
// Displayed cell width from which the tilt fades out (full at half of it).
inline constexpr double tiltFlatteningSize = 375.0;

// "mapMode" equal to 1; true when absent. Black map and opaque contexts.
bool isDarkMapMode();
void setDarkMapMode(bool dark);
// "fillHoles"; true when absent. Filler copies are drawn and selectable.
bool fillHoles();
void setFillHoles(bool fill);
// Not "adjustHorizonDisabled"; true when absent. Horizon adjustment, tilt limit 50.
bool adjustHorizon();
void setAdjustHorizon(bool adjust);
// "limitTiltAngle"; false when absent. Without the horizon adjustment: limit 40, not 60.
bool limitTiltAngle();
void setLimitTiltAngle(bool limit);
// "drawBackground"; true when absent. The mini-map is drawn and placed.
bool drawBackground();
void setDrawBackground(bool draw);
// "smoothBackground"; false when absent. Linear magnification of the mini-map.
bool smoothBackground();
void setSmoothBackground(bool smooth);
// "highResolution"; false when absent.
bool isHighResolution();
void setHighResolution(bool high);
// Reads "highResolution" again (false when absent).
void reloadHighResolution();

bool imageCacheEnabled();
void setImageCacheEnabled(bool enabled);

double drawingScale();
// drawingScale = the main screen's scale limited to [min, max]DrawingScale.
void applyDrawingScaleLimits();

// The size set now in force.
MapResolutionSizes sizes();
// Sets every size from isHighResolution.
void applyResolutionSettings();

}  // namespace MapViewSettings

// The main screen's scale (device pixels per point); 1 without a screen.
double mainScreenScale();

}  // namespace vorla
