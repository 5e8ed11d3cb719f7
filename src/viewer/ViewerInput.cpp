/*
 * Turns wheel and pointer input into zoom values and steps through the viewed images. In the
 * history, nextIndex is one past the shown entry, so a step back looks at nextIndex - 2 and a step
 * forward at nextIndex.
 */
#include "viewer/ViewerInput.h"

#include <algorithm>
#include <cmath>

namespace vorla {

// Steps up and down do not cancel out: a delta of 10 gives 1.125 and one of -10 gives 0.875,
// together about 0.984.
std::optional<double> wheelZoomFactor(double deltaY) {
    const double factor = deltaY / wheelDeltaPerZoomStep + 1;
    if (!std::isfinite(factor) || factor <= 0)
        return std::nullopt;
    return factor;
}

std::optional<QRectF> zoomedFrame(const QRectF& frame, const QSizeF& imgSize, double maxZoom,
                                  double factor, const QPointF& point) {
    if (!std::isfinite(factor) || factor <= 0 || imgSize.width() <= 0 || imgSize.height() <= 0 ||
        frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    const double current =
        std::min(frame.width() / imgSize.width(), frame.height() / imgSize.height());
    // A 400 x 300 frame at 0, 0 for a 4000 x 3000 image has a current zoom of 0.1. With maxZoom 1
    // and factor 1.2, g is 1.2; around the point 100, 100 the frame moves to -20, -20 and grows to
    // 480 x 360, and the point is still a quarter of the way across.
    const double g = std::min(maxZoom / current, factor);
    return QRectF(frame.x() - (point.x() - frame.x()) * (g - 1),
                  frame.y() - (point.y() - frame.y()) * (g - 1), frame.width() * g,
                  frame.height() * g);
}

std::optional<QPointF> zoomCentreFromHover(const QPointF& location) {
    if (location.x() > 0 || location.y() > 0)
        return location;
    return std::nullopt;
}

namespace {

void removeEntry(History<QString>& history, long long index) {
    history.items.erase(history.items.begin() + index);
    // Without this, removing the last entry could leave nextIndex beyond the end.
    history.nextIndex = std::min(history.nextIndex, history.count());
}

}  // namespace

// For A, B, C, D with D shown, nextIndex is 4. If C has no image it is removed, nextIndex becomes
// 3, which is still D, and B is tried next; when B has one, nextIndex ends at 2.
std::optional<QString> historyBackStep(History<QString>& history,
                                       const std::function<bool(const QString&)>& hasImage) {
    long long i = history.nextIndex - 2;
    while (i >= 0 && i < history.count()) {
        history.nextIndex = i + 1;
        const QString item = history.items[static_cast<std::size_t>(i)];
        if (hasImage(item))
            return item;
        removeEntry(history, i);
        i = history.nextIndex - 2;
    }
    return std::nullopt;
}

std::optional<QString> historyForwardStep(History<QString>& history,
                                          const std::function<bool(const QString&)>& hasImage) {
    long long n = history.nextIndex;
    while (n >= 0 && n < history.count()) {
        history.nextIndex = n + 1;
        const QString item = history.items[static_cast<std::size_t>(n)];
        if (hasImage(item))
            return item;
        removeEntry(history, n);
        // The entry that moved into the freed place is tried next.
        if (history.nextIndex - 2 >= 0 && history.nextIndex - 2 < history.count())
            --history.nextIndex;
        n = history.nextIndex;
    }
    return std::nullopt;
}

}  // namespace vorla
