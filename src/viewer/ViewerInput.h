#pragma once
// The viewer's input arithmetic: the zoom of the centre image (buttons, keys
// and the Ctrl+wheel), the wheel's zoom factor, and the walk through the
// history of viewed images. Pure functions; any thread.

#include "model/History.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace vorla {

// The zoom of the Up and Down keys and of the zoom buttons.
inline constexpr double keyZoomFactor = 1.2;
// One wheel notch reports a delta of 10; it zooms by 1.125.
inline constexpr double wheelDeltaPerZoomStep = 80;

// The factor of a Ctrl+wheel zoom for the notification's deltaY; none when
// it would be 0 or less (a delta of -80 or beyond), which would flip or
// collapse the image.
std::optional<double> wheelZoomFactor(double deltaY);

// The centre image's frame zoomed by `factor` around `point`, which stays
// where it is: a zoom in stops at `maxZoom` (frame size over the requested
// pixel size `imgSize`), a zoom out is not limited here. None for a factor
// of 0 or less, a non-finite one, an empty frame or an empty `imgSize`.
std::optional<QRectF> zoomedFrame(const QRectF& frame, const QSizeF& imgSize, double maxZoom,
                                  double factor, const QPointF& point);

// The pointer position the wheel zooms around: a hover location with x or
// y above 0; none for one at or left of and above the origin (what the
// hover reports while the pointer is outside).
std::optional<QPointF> zoomCentreFromHover(const QPointF& location);

// A step back or forward through `history`: entries for which `hasImage` is
// false (their image left the library) are removed on the way. Answers the
// identifier to show with history.nextIndex already on it; none when no
// entry with an image remains in that direction (the shown image stays).
std::optional<QString> historyBackStep(History<QString>& history,
                                       const std::function<bool(const QString&)>& hasImage);
std::optional<QString> historyForwardStep(History<QString>& history,
                                          const std::function<bool(const QString&)>& hasImage);

// Whether the history buttons can step.
inline bool canStepBack(const History<QString>& history) {
    return history.nextIndex > 1;
}
inline bool canStepForward(const History<QString>& history) {
    return history.nextIndex < history.count();
}

}  // namespace vorla
