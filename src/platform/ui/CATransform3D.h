#pragma once
// The layer transform: a 4 x 4 matrix of doubles in the row-vector convention.
// A point (x, y, z) is the row (x, y, z, 1) multiplied from the left; the
// translation is the fourth row (m41, m42, m43) and the perspective term of a
// layer seen from the front is m34 (for example -1 / eye distance).
//
// The builders compose the way the platform's do: `CATransform3DTranslate(t,
// ...)`, `CATransform3DScale(t, ...)` and `CATransform3DRotate(t, ...)` return
// the new step followed by `t`, so the new step is applied to a point first.
// `CATransform3DConcat(a, b)` applies `a` first, then `b`.
//
// Layer content lies in the plane z = 0 and is flattened into its superlayer,
// so for drawing and hit testing the matrix reduces exactly to the projective
// 3 x 3 transform QTransform(m11, m12, m14, m21, m22, m24, m41, m42, m44)
// (`CATransform3DToQTransform`). A z translation inside the matrix is already
// in its fourth row and so in the reduction; draw order never comes from z.
//
// Points behind the eye (homogeneous w <= 0) have no image: the mapping helpers
// below return NaN coordinates for them, and for points that have no preimage.
// Callers that map points must check (`isfinite`) before using the result.
//
// Plain values; safe on any thread.

#include <QPointF>
#include <QTransform>

namespace vorla {

struct CATransform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    bool operator==(const CATransform3D&) const = default;
};

inline constexpr CATransform3D CATransform3DIdentity{};

CATransform3D CATransform3DMakeTranslation(double tx, double ty, double tz);
CATransform3D CATransform3DMakeScale(double sx, double sy, double sz);
// Rotation by `angle` radians about the axis (x, y, z), counter-clockwise when
// the axis points at the viewer. About (1, 0, 0): m22 = m33 = cos, m23 = sin,
// m32 = -sin. A zero axis gives the identity.
CATransform3D CATransform3DMakeRotation(double angle, double x, double y, double z);

CATransform3D CATransform3DTranslate(const CATransform3D& t, double tx, double ty, double tz);
CATransform3D CATransform3DScale(const CATransform3D& t, double sx, double sy, double sz);
CATransform3D CATransform3DRotate(const CATransform3D& t, double angle, double x, double y,
                                  double z);
CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b);
// The inverse; a matrix that cannot be inverted is returned unchanged.
CATransform3D CATransform3DInvert(const CATransform3D& t);

bool CATransform3DIsIdentity(const CATransform3D& t);
// True when every element is finite.
bool CATransform3DIsFinite(const CATransform3D& t);

// The transform a fraction `t` (0 to 1) of the way from `from` to `to`, as an
// animation shows it: both are decomposed into perspective, translation,
// rotation (a quaternion), skew and scale, which are interpolated (the
// rotation along the shorter arc) and composed again. A matrix that cannot be
// decomposed switches from `from` to `to` at the half-way point.
CATransform3D CATransform3DInterpolate(const CATransform3D& from, const CATransform3D& to,
                                       double t);

// The reduction for content at z = 0 (see above).
QTransform CATransform3DToQTransform(const CATransform3D& t);

// The point (x, y, 0) through the full matrix, divided by w; NaN when w <= 0.
QPointF CATransform3DMapPoint(const CATransform3D& t, QPointF point);

// A point through a projective transform, divided by w; NaN when w <= 0 (the
// point lies behind the eye).
QPointF mapProjectivePoint(const QTransform& transform, QPointF point);
// The point that `transform` maps onto `point`; NaN when there is none in front
// of the eye (above the horizon of a tilted plane) or the transform cannot be
// inverted.
QPointF unmapProjectivePoint(const QTransform& transform, QPointF point);

// The part of `bounds` that `transform` maps to within `deviceLimit` of the
// origin along both axes, as far as it can be told by one cut along an axis:
// `bounds` itself when all of it lies well in front of the eye (every affine
// transform); the rows (or columns) in front of the eye plane for a plane
// tilted about one of its axes, cut where the image's coordinates would pass
// `deviceLimit`; an empty rectangle when nothing of it lies in front; and
// `bounds` uncut for a perspective along both axes at once. What is cut
// lies at least `deviceLimit` away, far off any screen.
QRectF boundsInFrontOfEye(const QRectF& bounds, const QTransform& transform,
                          double deviceLimit = 1e8);

}  // namespace vorla
