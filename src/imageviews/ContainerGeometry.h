#pragma once
// The image container's geometry as free functions over plain rectangles:
// fitting the centre image, placing the neighbours and the progress
// indicator, the steps of a drag, a pinch and a double tap, and the
// thresholds that decide whether a gesture browses.
//
// Rules that hold for every function here:
// - Rectangles are frames in the container's coordinates, in points; the
//   container fills its parent from the origin, so its frame and bounds agree.
// - A zoom is min(frame width / image width, frame height / image height),
//   with the image's size in pixels; an image size with a side of 0 or less
//   has zoom 0, so nothing divides by zero.
// - An empty container (not laid out yet) or an empty frame never yields NaN.

#include "imageviews/BorderType.h"
#include "imageviews/BrowseMode.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vorla::ContainerGeometry {

// The resizing masks the container gives the centre view (the platform's
// flexible left margin 1, width 2, right margin 4, top margin 8, height 16,
// bottom margin 32).
inline constexpr unsigned fittedCenterMask = 47;  // margins and width
inline constexpr unsigned zoomedCenterMask = 45;  // the four margins
inline constexpr unsigned allFlexibleMask = 63;

inline constexpr double exitOnShrinkFactor = 0.6;
inline constexpr double tapTolerance = 6;         // points on each axis
inline constexpr double neighbourGap = 20;        // points between the views
inline constexpr double maximumFlickSpeed = 800;  // points per second
inline constexpr double minimumFlickSpeed = 50;
inline constexpr double browseFlickSpeed = 200;
inline constexpr double swipeDownSpeed = 200;
inline constexpr double byExtentMinimumWidthRatio = 0.6;
// How far apart (in points) two edges or sizes may lie and still count as
// the same: a pinch back to the fitted size or a settled pan leaves frames
// off by rounding (1e-13 and the like), and the view tree keeps such a size
// when it is set again. Comparisons of the centre view's frame with the
// container's (containment, alignment, fitting, the full-screen step) use it.
inline constexpr double edgeTolerance = 1e-6;

double zoomOf(QSizeF frame, QSizeF imageSize);

// True when `outer` contains `inner` entirely, edges included (within
// edgeTolerance).
bool containsRect(const QRectF& outer, const QRectF& inner);

// `rect` shortened to the image's aspect ratio `imgRatio` (width / height)
// without becoming narrower or lower than the container.
QRectF fitImageSize(const QRectF& rect, double imgRatio, QSizeF container);

struct FittedFrame {
    QRectF frame;
    unsigned autoresizingMask = fittedCenterMask;
};

// The frame the centre view takes when asked to cover `rect`: its zoom held
// to `maxZoom` (scaled about the container's middle), fitted to the image's
// aspect ratio, never smaller than the container and leaving no strip of the
// container uncovered; with the mask that goes with it.
FittedFrame fittedCenterFrame(const QRectF& rect, QSizeF imgSize, double imgRatio,
                              const QRectF& container, double maxZoom);

struct CenterAlignment {
    bool left = false;  // nothing more to pan towards that side
    bool right = false;
    bool top = false;
    bool bottom = false;
};
CenterAlignment centerAlignment(const QRectF& center, const QRectF& container);

// `rect` shortened to `ratio` and centred in it; `rect` itself when `ratio`
// is 0 or less or `rect` is empty.
QRectF fitRatioInto(const QRectF& rect, double ratio);

// The centre a neighbour of size `ownSize` takes beside the centre view: 20
// points beyond its edge, level with the container's middle (left, right), or
// above or below it (top, bottom) shifted by the gap between a zoomed centre
// image's edge and the container's edge. `none` gives the centre view's own.
QPointF neighbourCenter(BorderType type, QSizeF ownSize, const QRectF& centerFrame,
                        const QRectF& container);

// Where a view's progress indicator of side `side` goes: at the lower right
// corner of the image inside the view's `bounds`; for the centre view
// (`centerOrigin` its frame's origin in the container) kept inside the
// container's safe area and above the viewer's toolbars.
QPointF progressViewCenter(const QRectF& bounds, double imgRatio, double side);
QPointF centerProgressViewCenter(const QRectF& bounds, double imgRatio, double side,
                                 QPointF centerOrigin, const QRectF& safeArea,
                                 double toolbarHeights);

// Drag resistance at the vertical edges: `dy` scaled down the further the
// image has been pulled away from the container's top or bottom, to a tenth.
double verticalDragFactor(double dy, double containerHeight, const QRectF& center);

// The frame scaled by `k` about `pivot`: the image point under the pivot stays.
QRectF scaledAbout(const QRectF& frame, QPointF pivot, double k);
// Ratio of two finger distances, each taken as at least 1 point.
double pinchScale(double previousDistance, double distance);
// The neighbours' alpha while a pinch has shrunk the centre to `ratio` of
// the container's width; nothing when they stay opaque.
std::optional<double> neighbourAlphaForRatio(double ratio);

// The target frame of a double tap at `touch`: when the image is not
// enlarged, zoomed to `touchZoom` about the touch and moved so that the
// touched point comes to the container's middle; otherwise the container.
QRectF doubleTapTarget(const QRectF& center, const QRectF& container, QSizeF imgSize,
                       double touchZoom, QPointF touch);

// A flick's speed as the end of a drag uses it: damped to 0.8, at most 800
// points per second, 0 below 50, the sign kept.
double releaseSpeed(double speed);
// How long the glide after a drag lasts: 0.2 s at 800 points per second.
double glideDuration(double speedX, double speedY);
// The browse a released drag asks for.
BrowseMode releaseBrowseMode(double speedX, const CenterAlignment& alignment);

struct ExtentChoice {
    // The centre is below 0.6 of the container's width: no browse, and a
    // running slideshow goes on.
    bool tooSmall = false;
    BorderType target = BorderType::none;
};
struct NeighbourFrame {
    bool hasImage = false;
    QRectF frame;
};
// The neighbour a slow drag has brought furthest into the container, moved
// by `dx` more, if it reaches half of the main screen's width.
ExtentChoice chooseByExtent(const QRectF& center, const QRectF& container,
                            const NeighbourFrame& left, const NeighbourFrame& right, double dx,
                            QSizeF mainScreen);

// The frames at the end of a sliding browse: every view moved by `offset`;
// a neighbour with an image that still overlaps the container pushed just
// outside it, and the offset of the top and bottom views corrected when
// exactly one side neighbour was pushed.
struct SlotFrames {
    QRectF center, left, right, top, bottom;
};
struct SlotImages {
    bool left = false, right = false, top = false, bottom = false;
};
SlotFrames browseAnimationFrames(const SlotFrames& frames, const SlotImages& images, QPointF offset,
                                 const QRectF& container);

}  // namespace vorla::ContainerGeometry
