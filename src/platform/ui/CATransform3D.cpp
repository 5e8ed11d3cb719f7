#include "platform/ui/CATransform3D.h"

#include <cmath>
#include <limits>

namespace vorla {

namespace {

using Matrix = double[4][4];

void toArray(const CATransform3D& t, Matrix m) {
    const double values[16] = {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
                               t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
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
    if (length == 0 || !std::isfinite(length))
        return CATransform3DIdentity;
    x /= length;
    y /= length;
    z /= length;
    double c = std::cos(angle);
    double s = std::sin(angle);
    double k = 1 - c;
    CATransform3D t;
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
    return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}

CATransform3D CATransform3DScale(const CATransform3D& t, double sx, double sy, double sz) {
    return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}

CATransform3D CATransform3DRotate(const CATransform3D& t, double angle, double x, double y,
                                  double z) {
    double length = std::sqrt(x * x + y * y + z * z);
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
        for (int r = col + 1; r < 4; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col]))
                pivot = r;
        if (std::abs(m[pivot][col]) < 1e-300)
            return t;
        if (pivot != col) {
            for (int c = 0; c < 4; ++c) {
                std::swap(m[col][c], m[pivot][c]);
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
    return t == CATransform3DIdentity;
}

bool CATransform3DEqualToTransform(const CATransform3D& a, const CATransform3D& b) {
    return a == b;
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
    return QTransform(t.m11, t.m12, t.m14, t.m21, t.m22, t.m24, t.m41, t.m42, t.m44);
}

QPointF CATransform3DMapPoint(const CATransform3D& t, QPointF point) {
    double x = point.x();
    double y = point.y();
    double w = x * t.m14 + y * t.m24 + t.m44;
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
