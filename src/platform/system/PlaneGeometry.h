#pragma once
// The small rules of plane geometry that the views, the map and the
// geographic map share: an angle's conversion between degrees and radians,
// and whether a point or a rectangle has only finite coordinates (a mapping
// through a perspective or an inverse may give NaN or an infinity, which must
// not reach a view's geometry). Plain values; safe on any thread.

#include <QPointF>
#include <QRectF>

#include <cmath>
#include <numbers>

namespace vorla {

// Degrees / 180 x pi, in this order, as the map's tilt is specified.
constexpr double radians(double degrees) {
    return degrees / 180.0 * std::numbers::pi;
}

constexpr double degrees(double radians) {
    return radians / std::numbers::pi * 180.0;
}

inline bool isFinite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

inline bool isFinite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

}  // namespace vorla
