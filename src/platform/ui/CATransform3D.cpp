/*
 * Builds, combines, inverts and blends 4 x 4 layer transforms, and maps points and rectangles
 * through the 3 x 3 projection that flat content needs. Code that loops over elements copies the
 * named fields into a row-major array and back. The incremental builders make a single-step matrix
 * and multiply it onto the left of the given one. Interpolation splits both matrices into parts,
 * mixes the parts and multiplies them together again, so the two halves of that process must agree
 * on factor order and signs. Failure shows as NaN points, an unchanged matrix or a fallback
 * rectangle.
 */
#include "platform/ui/CATransform3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorla {

namespace {

using Matrix = double[4][4];

void toArray(const CATransform3D& t, Matrix m) {
    const double values[16] = {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
                               t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
    // Row-major order: index 6 lands in m[1][2], which is m23. fromArray must list the elements in
    // the same order, or a round trip would scramble the matrix.
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = values[i];
}

CATransform3D fromArray(const Matrix m) {
    return {m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
            m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]};
}

QPointF notAPoint() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
}

}  // namespace

CATransform3D CATransform3DMakeTranslation(double tx, double ty, double tz) {
    CATransform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

CATransform3D CATransform3DMakeScale(double sx, double sy, double sz) {
    CATransform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

CATransform3D CATransform3DMakeRotation(double angle, double x, double y, double z) {
    double length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction, and dividing by an infinite or NaN length would spoil the
    // matrix, so both cases give the identity.
    if (length == 0 || !std::isfinite(length))
        return CATransform3DIdentity;
    x /= length;
    y /= length;
    z /= length;
    double c = std::cos(angle);
    double s = std::sin(angle);
    double k = 1 - c;
    CATransform3D t;
    // Rodrigues' formula with the sine signs arranged for row vectors. A quarter turn about (0, 0,
    // 1) has c = 0, s = 1 and k = 1, so m12 = 1 and m21 = -1, and the point (1, 0) goes to (0, 1).
    t.m11 = x * x * k + c;
    t.m12 = x * y * k + z * s;
    t.m13 = x * z * k - y * s;
    t.m21 = x * y * k - z * s;
    t.m22 = y * y * k + c;
    t.m23 = y * z * k + x * s;
    t.m31 = x * z * k + y * s;
    t.m32 = y * z * k - x * s;
    t.m33 = z * z * k + c;
    return t;
}

CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b) {
    Matrix ma, mb, mr;
    toArray(a, ma);
    toArray(b, mb);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += ma[r][k] * mb[k][c];
            mr[r][c] = sum;
        }
    }
    return fromArray(mr);
}

CATransform3D CATransform3DTranslate(const CATransform3D& t, double tx, double ty, double tz) {
    // The new step is the left factor. With t a scale by 2 and tx = 10, m41 becomes 20, because
    // the offset is scaled along with the content.
    return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}

CATransform3D CATransform3DScale(const CATransform3D& t, double sx, double sy, double sz) {
    return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}

CATransform3D CATransform3DRotate(const CATransform3D& t, double angle, double x, double y,
                                  double z) {
    double length = std::sqrt(x * x + y * y + z * z);
    // Tested here as well as in the builder so that t comes back exactly; a product with the
    // identity could turn an infinite element into NaN through 0 times infinity.
    if (length == 0 || !std::isfinite(length))
        return t;
    return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), t);
}

CATransform3D CATransform3DInvert(const CATransform3D& t) {
    // Gauss-Jordan elimination with partial pivoting on [M | I].
    Matrix m, inv;
    toArray(t, m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            inv[r][c] = r == c ? 1 : 0;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // Taking the largest entry left in the column avoids dividing by a needlessly small
        // number, which would magnify rounding errors.
        for (int r = col + 1; r < 4; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col]))
                pivot = r;
        // Without a usable pivot the matrix counts as singular. The argument goes back, not the
        // half-reduced m, and the caller gets no separate sign of failure.
        if (std::abs(m[pivot][col]) < 1e-300)
            return t;
        if (pivot != col) {
            for (int c = 0; c < 4; ++c) {
                std::swap(m[col][c], m[pivot][c]);
                // Every row operation is applied to both halves: inv ends up as the inverse
                // because it receives the same steps that turn m into the identity.
                std::swap(inv[col][c], inv[pivot][c]);
            }
        }
        double scale = 1 / m[col][col];
        for (int c = 0; c < 4; ++c) {
            m[col][c] *= scale;
            inv[col][c] *= scale;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col || m[r][col] == 0)
                continue;
            // Copied before the loop, because the pass with c == col overwrites m[r][col].
            double factor = m[r][col];
            for (int c = 0; c < 4; ++c) {
                m[r][c] -= factor * m[col][c];
                inv[r][c] -= factor * inv[col][c];
            }
        }
    }
    return fromArray(inv);
}

bool CATransform3DIsIdentity(const CATransform3D& t) {
    // An exact comparison: a transform that rounding has left a hair away from the identity gives
    // false.
    return t == CATransform3DIdentity;
}

bool CATransform3DIsFinite(const CATransform3D& t) {
    Matrix m;
    toArray(t, m);
    for (const auto& row : m)
        for (double value : row)
            if (!std::isfinite(value))
                return false;
    return true;
}

QTransform CATransform3DToQTransform(const CATransform3D& t) {
    // The third row drops out because the content has z = 0, and the third column because the
    // resulting z plays no part in a flat image.
    return QTransform(t.m11, t.m12, t.m14, t.m21, t.m22, t.m24, t.m41, t.m42, t.m44);
}

QPointF CATransform3DMapPoint(const CATransform3D& t, QPointF point) {
    double x = point.x();
    double y = point.y();
    double w = x * t.m14 + y * t.m24 + t.m44;
    // Negated so that a NaN w is rejected too; a plain w <= 0 would let it through.
    if (!(w > 0))
        return notAPoint();
    return {(x * t.m11 + y * t.m21 + t.m41) / w, (x * t.m12 + y * t.m22 + t.m42) / w};
}

QPointF mapProjectivePoint(const QTransform& transform, QPointF point) {
    double x = point.x();
    double y = point.y();
    double w = x * transform.m13() + y * transform.m23() + transform.m33();
    if (!(w > 0))
        return notAPoint();
    return {(x * transform.m11() + y * transform.m21() + transform.m31()) / w,
            (x * transform.m12() + y * transform.m22() + transform.m32()) / w};
}

QRectF boundsInFrontOfEye(const QRectF& bounds, const QTransform& transform, double deviceLimit) {
    if (transform.type() != QTransform::TxProject || !bounds.isValid() || !(deviceLimit > 0))
        return bounds;
    const QPointF corners[] = {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(),
                               bounds.bottomRight()};
    // The numerators are affine, so their largest size over the rectangle is
    // at a corner; a point whose w is at least that over the limit maps
    // within the limit.
    double numerator = 0;
    // w is affine as well, so its smallest value over the rectangle is also found at a corner.
    double lowestW = std::numeric_limits<double>::infinity();
    for (const QPointF& p : corners) {
        const double x = p.x() * transform.m11() + p.y() * transform.m21() + transform.m31();
        const double y = p.x() * transform.m12() + p.y() * transform.m22() + transform.m32();
        numerator = std::max({numerator, std::abs(x), std::abs(y)});
        lowestW =
            std::min(lowestW, p.x() * transform.m13() + p.y() * transform.m23() + transform.m33());
    }
    // With a numerator of 1000 and a limit of 1e8, w must reach 0.00001. The floor of 1e-12 keeps
    // the bound above zero when the numerators are zero.
    const double minimumW = std::max(numerator / deviceLimit, 1e-12);
    if (!std::isfinite(numerator) || !std::isfinite(lowestW))
        return bounds;
    if (lowestW >= minimumW)
        return bounds;
    const double m13 = transform.m13();
    const double m23 = transform.m23();
    const double m33 = transform.m33();
    // w = m13 x + m23 y + m33 >= minimumW along one axis only.
    QRectF kept = bounds;
    if (m13 == 0 && m23 != 0) {
        // Solves w = minimumW for y. With m23 = -0.002, m33 = 1 and minimumW = 0.00001 the cut is
        // y = 499.995; w falls as y grows, so the bottom edge moves up to it. A positive m23 moves
        // the top edge instead.
        const double cut = (minimumW - m33) / m23;
        if (m23 > 0)
            kept.setTop(std::max(bounds.top(), cut));
        else
            kept.setBottom(std::min(bounds.bottom(), cut));
    } else if (m23 == 0 && m13 != 0) {
        const double cut = (minimumW - m33) / m13;
        if (m13 > 0)
            kept.setLeft(std::max(bounds.left(), cut));
        else
            kept.setRight(std::min(bounds.right(), cut));
    } else if (m13 == 0 && m23 == 0) {
        // Here w equals m33 everywhere, so the rectangle is kept or dropped as a whole.
        return m33 >= minimumW ? bounds : QRectF();
    } else {
        return bounds;
    }
    // A cut beyond the opposite edge leaves a zero or negative size, which means that no part of
    // the rectangle is far enough in front.
    if (!(kept.width() > 0) || !(kept.height() > 0))
        return QRectF();
    return kept;
}

QPointF unmapProjectivePoint(const QTransform& transform, QPointF point) {
    bool invertible = false;
    QTransform inverse = transform.inverted(&invertible);
    if (!invertible)
        return notAPoint();
    // (x, y, 1) M = w (X, Y, 1), so (X, Y, 1) M^-1 = (x, y, 1) / w: the third
    // component is 1 / w, positive exactly when the preimage lies in front of
    // the eye.
    double x = point.x();
    double y = point.y();
    double h = x * inverse.m13() + y * inverse.m23() + inverse.m33();
    if (!(h > 0))
        return notAPoint();
    return {(x * inverse.m11() + y * inverse.m21() + inverse.m31()) / h,
            (x * inverse.m12() + y * inverse.m22() + inverse.m32()) / h};
}

}  // namespace vorla

namespace vorla {

namespace {

// The parts of a matrix that are interpolated separately. The defaults describe the identity, and
// decompose relies on them for perspective, which it fills in only when the fourth column calls
// for it.
struct Decomposed {
    double w = 1;  // the homogeneous scale (m44), kept so that a round trip is exact
    double perspective[4] = {0, 0, 0, 1};
    double translate[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    double skew[3] = {0, 0, 0};
    double quaternion[4] = {0, 0, 0, 1};
};

double determinant3(const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

double length3(const double v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double dot3(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The classic decomposition of a 4 x 4 matrix in the row-vector convention
// (translation in the fourth row, perspective in the fourth column).
bool decompose(const CATransform3D& transform, Decomposed& out) {
    Matrix m;
    toArray(transform, m);
    if (m[3][3] == 0)
        return false;
    out.w = m[3][3];
    // After this m[3][3] is 1, so matrices that differ only by a common factor give the same parts
    // apart from w.
    for (auto& row : m)
        for (double& value : row)
            value /= out.w;
    // The upper 3 x 3 part must be invertible.
    double upper[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            upper[i][j] = m[i][j];
    // A flattened matrix, such as one with a zero scale, has no unique rotation, so it is refused.
    // The threshold applies after the division by w.
    if (std::abs(determinant3(upper)) < 1e-12)
        return false;
    if (m[0][3] != 0 || m[1][3] != 0 || m[2][3] != 0) {
        // M = A Q with A the matrix without its perspective column (fourth
        // column (0, 0, 0, 1)); the perspective vector p solves A p = the
        // fourth column of M.
        Matrix a;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                a[i][j] = j < 3 ? m[i][j] : (i == 3 ? 1 : 0);
        Matrix inverse;
        // The inversion returns a singular matrix unchanged, which would give a wrong perspective
        // here; the determinant test above has to come first.
        toArray(CATransform3DInvert(fromArray(a)), inverse);
        for (int i = 0; i < 4; ++i) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += inverse[i][k] * m[k][3];
            out.perspective[i] = sum;
        }
    }
    for (int i = 0; i < 3; ++i)
        out.translate[i] = m[3][i];
    double row[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            row[i][j] = m[i][j];
    auto normalize = [](double v[3], double length) {
        if (length == 0)
            return;
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    };
    auto combine = [](double a[3], const double b[3], double bScale) {
        for (int i = 0; i < 3; ++i)
            a[i] += b[i] * bScale;
    };
    out.scale[0] = length3(row[0]);
    normalize(row[0], out.scale[0]);
    // Gram-Schmidt: each row loses its share along the earlier rows before it is measured. Rows
    // (1, 0, 0) and (2, 4, 0) give a dot product of 2, a remainder of (0, 4, 0) and a scale of 4.
    // The skew is then divided by that scale to 0.5, because recompose applies the scale outside
    // the skew: 4 * (0.5 * row 0 + row 1) is (2, 4, 0) again.
    out.skew[0] = dot3(row[0], row[1]);
    combine(row[1], row[0], -out.skew[0]);
    out.scale[1] = length3(row[1]);
    normalize(row[1], out.scale[1]);
    if (out.scale[1] != 0)
        out.skew[0] /= out.scale[1];
    out.skew[1] = dot3(row[0], row[2]);
    combine(row[2], row[0], -out.skew[1]);
    out.skew[2] = dot3(row[1], row[2]);
    combine(row[2], row[1], -out.skew[2]);
    out.scale[2] = length3(row[2]);
    normalize(row[2], out.scale[2]);
    if (out.scale[2] != 0) {
        out.skew[1] /= out.scale[2];
        out.skew[2] /= out.scale[2];
    }
    double cross[3] = {row[1][1] * row[2][2] - row[1][2] * row[2][1],
                       row[1][2] * row[2][0] - row[1][0] * row[2][2],
                       row[1][0] * row[2][1] - row[1][1] * row[2][0]};
    // A negative triple product means the rows mirror, which no quaternion can express. Negating
    // scales and rows together leaves their product unchanged. A scale of (-1, 1, 1) becomes the
    // scale (-1, -1, -1) with a half turn about x.
    if (dot3(row[0], cross) < 0) {
        for (int i = 0; i < 3; ++i) {
            out.scale[i] = -out.scale[i];
            for (int j = 0; j < 3; ++j)
                row[i][j] = -row[i][j];
        }
    }
    double* q = out.quaternion;
    // The diagonal gives only the size of each component. Rounding can push a sum slightly below
    // zero, and the clamp keeps the square root from returning NaN.
    q[0] = 0.5 * std::sqrt(std::max(1 + row[0][0] - row[1][1] - row[2][2], 0.0));
    q[1] = 0.5 * std::sqrt(std::max(1 - row[0][0] + row[1][1] - row[2][2], 0.0));
    q[2] = 0.5 * std::sqrt(std::max(1 - row[0][0] - row[1][1] + row[2][2], 0.0));
    q[3] = 0.5 * std::sqrt(std::max(1 + row[0][0] + row[1][1] + row[2][2], 0.0));
    // The signs come from the off-diagonal pairs, with q[3] taken as non-negative. In recompose
    // r[1][2] - r[2][1] is 4 * x * w, so x is negative when row[2][1] is the larger.
    if (row[2][1] > row[1][2])
        q[0] = -q[0];
    if (row[0][2] > row[2][0])
        q[1] = -q[1];
    if (row[1][0] > row[0][1])
        q[2] = -q[2];
    return true;
}

// The inverse of `decompose`: M = A Q, where A = [[diag(scale) L R, 0],
// [translate, 1]] (L the unit lower-triangular skew, R the rotation's rows)
// and Q = [[I, perspective(0..2)^T], [0, perspective(3)]].
CATransform3D recompose(const Decomposed& d) {
    double x = d.quaternion[0], y = d.quaternion[1], z = d.quaternion[2], w = d.quaternion[3];
    // Rows of the rotation: the transpose of the column-vector matrix.
    double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                      {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                      {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    double l[3][3] = {{1, 0, 0}, {d.skew[0], 1, 0}, {d.skew[1], d.skew[2], 1}};
    Matrix a = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += l[i][k] * r[k][j];
            // Row i of A is the scale times the skewed rotation rows, so scale[i] multiplies the
            // whole sum. This is why decompose stores its skews already divided by the scale.
            a[i][j] = d.scale[i] * sum;
        }
    }
    for (int j = 0; j < 3; ++j)
        a[3][j] = d.translate[j];
    a[3][3] = 1;
    Matrix m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = a[i][j];
        double sum = 0;
        // Only the fourth column differs from A: it is A times the perspective vector. With the
        // default (0, 0, 0, 1) it comes out as (0, 0, 0, 1).
        for (int k = 0; k < 4; ++k)
            sum += a[i][k] * d.perspective[k];
        m[i][3] = sum;
    }
    for (auto& row : m)
        for (double& value : row)
            value *= d.w;
    return fromArray(m);
}

}  // namespace

CATransform3D CATransform3DInterpolate(const CATransform3D& from, const CATransform3D& to,
                                       double t) {
    // The end points skip the round trip, so an animation starts and finishes on exactly the given
    // matrices, and a fraction outside 0 to 1 is clamped.
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    Decomposed a, b;
    if (!decompose(from, a) || !decompose(to, b))
        return t < 0.5 ? from : to;
    Decomposed r;
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    r.w = mix(a.w, b.w);
    for (int i = 0; i < 4; ++i)
        r.perspective[i] = mix(a.perspective[i], b.perspective[i]);
    for (int i = 0; i < 3; ++i) {
        r.translate[i] = mix(a.translate[i], b.translate[i]);
        r.scale[i] = mix(a.scale[i], b.scale[i]);
        r.skew[i] = mix(a.skew[i], b.skew[i]);
    }
    // Spherical interpolation of the rotations, along the shorter arc.
    double qb[4] = {b.quaternion[0], b.quaternion[1], b.quaternion[2], b.quaternion[3]};
    double product = 0;
    for (int i = 0; i < 4; ++i)
        product += a.quaternion[i] * qb[i];
    // q and -q are the same rotation. Negating one end when the dot product is negative picks the
    // shorter way round.
    if (product < 0) {
        product = -product;
        for (double& v : qb)
            v = -v;
    }
    // Rounding can lift the product of two unit quaternions just above 1, where acos returns NaN.
    product = std::min(product, 1.0);
    // For nearly equal rotations sin(theta) approaches zero and the weights below would divide by
    // it; a straight mix is indistinguishable at that distance.
    if (product > 1 - 1e-12) {
        for (int i = 0; i < 4; ++i)
            r.quaternion[i] = mix(a.quaternion[i], qb[i]);
    } else {
        double theta = std::acos(product);
        // For rotations 90 degrees apart theta is 45 degrees, and at t = 0.5 both weights are
        // sin(22.5) / sin(45), about 0.541, which keeps the result at unit length.
        double wa = std::sin((1 - t) * theta) / std::sin(theta);
        double wb = std::sin(t * theta) / std::sin(theta);
        for (int i = 0; i < 4; ++i)
            r.quaternion[i] = a.quaternion[i] * wa + qb[i] * wb;
    }
    return recompose(r);
}

}  // namespace vorla
