// The layer transform: builders in the platform's composition order, the
// reduction to a projective QTransform, the tilted map plane against the map
// screen's own projection formulas, and points behind the eye or above the
// horizon.
#include "platform/system/PlaneGeometry.h"
#include "platform/ui/CATransform3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vorla {
namespace {

constexpr double pi = std::numbers::pi;

// The 4 x 4 matrix applied to (x, y, 0, 1) in full, for comparison.
struct Homogeneous {
    double x, y, z, w;
};

Homogeneous fullMap(const CATransform3D& t, double x, double y) {
    return {x * t.m11 + y * t.m21 + t.m41, x * t.m12 + y * t.m22 + t.m42,
            x * t.m13 + y * t.m23 + t.m43, x * t.m14 + y * t.m24 + t.m44};
}

// What the map view builds: identity with m34 = -0.002, rotated about x by
// the tilt, then scaled by the zoom.
CATransform3D mapTransform(double zoom, double tiltDegrees) {
    CATransform3D t = CATransform3DIdentity;
    t.m34 = -0.002;
    t = CATransform3DRotate(t, radians(tiltDegrees), 1, 0, 0);
    return CATransform3DScale(t, zoom, zoom, 1);
}

// The map screen's projection from a view point (measured from the centre)
// back to the map plane.
QPointF mapScreenProjection(double px, double py, double zoom, double tiltDegrees) {
    double a = radians(tiltDegrees);
    double k = -0.002 * std::sin(a);
    double ey = py / ((std::cos(a) - py * k) * zoom);
    double ex = px * (1 / zoom + k * ey);
    return {ex, ey};
}

TEST(CATransform3D, RotationAboutXHasThePlatformsSigns) {
    double a = 0.3;
    CATransform3D r = CATransform3DMakeRotation(a, 1, 0, 0);
    EXPECT_DOUBLE_EQ(r.m22, std::cos(a));
    EXPECT_DOUBLE_EQ(r.m33, std::cos(a));
    EXPECT_DOUBLE_EQ(r.m23, std::sin(a));
    EXPECT_DOUBLE_EQ(r.m32, -std::sin(a));
    EXPECT_DOUBLE_EQ(r.m11, 1);
    // About z, a quarter turn takes the x axis to y.
    CATransform3D z = CATransform3DMakeRotation(pi / 2, 0, 0, 1);
    QPointF p = CATransform3DMapPoint(z, QPointF(1, 0));
    EXPECT_NEAR(p.x(), 0, 1e-12);
    EXPECT_NEAR(p.y(), 1, 1e-12);
    // A zero axis leaves the matrix alone.
    EXPECT_EQ(CATransform3DRotate(mapTransform(2, 30), 1, 0, 0, 0), mapTransform(2, 30));
}

TEST(CATransform3D, NewStepsApplyToAPointFirst) {
    // Scale then translate: the translation is applied first, then scaled.
    CATransform3D t = CATransform3DTranslate(CATransform3DMakeScale(2, 3, 1), 10, 20, 0);
    QPointF p = CATransform3DMapPoint(t, QPointF(1, 1));
    EXPECT_DOUBLE_EQ(p.x(), (1 + 10) * 2);
    EXPECT_DOUBLE_EQ(p.y(), (1 + 20) * 3);
    // Concat(a, b) applies a first.
    CATransform3D a = CATransform3DMakeTranslation(5, 0, 0);
    CATransform3D b = CATransform3DMakeScale(10, 10, 1);
    EXPECT_DOUBLE_EQ(CATransform3DMapPoint(CATransform3DConcat(a, b), QPointF(1, 0)).x(), 60);
    EXPECT_DOUBLE_EQ(CATransform3DMapPoint(CATransform3DConcat(b, a), QPointF(1, 0)).x(), 15);
}

TEST(CATransform3D, InverseUndoesAndASingularMatrixStays) {
    CATransform3D t = CATransform3DTranslate(mapTransform(1.7, 42), 12, -7, -0.01);
    CATransform3D product = CATransform3DConcat(t, CATransform3DInvert(t));
    const double* values = &product.m11;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(values[i], (i % 5 == 0) ? 1 : 0, 1e-12) << i;
    CATransform3D singular = CATransform3DMakeScale(0, 1, 1);
    EXPECT_EQ(CATransform3DInvert(singular), singular);
    EXPECT_TRUE(CATransform3DIsIdentity(CATransform3DIdentity));
    EXPECT_FALSE(CATransform3DIsIdentity(t));
}

TEST(CATransform3D, ReductionMatchesTheFullMatrixFrom0To60Degrees) {
    for (double tilt = 0; tilt <= 60; tilt += 5) {
        // The mini-map's kind of matrix: a z translation and a cell scale
        // before the map transform and its pan.
        CATransform3D map = CATransform3DTranslate(mapTransform(2, tilt), 30, -40, 0);
        CATransform3D mini =
            CATransform3DTranslate(CATransform3DScale(map, 42, 42, 1), 3, 2, -0.01);
        for (const CATransform3D& t : {map, mini}) {
            QTransform reduced = CATransform3DToQTransform(t);
            for (double x = -400; x <= 400; x += 100) {
                for (double y = -300; y <= 120; y += 60) {
                    double scale = &t == &mini ? 1.0 / 42 : 1.0;
                    Homogeneous h = fullMap(t, x * scale, y * scale);
                    if (h.w <= 0)
                        continue;
                    QPointF r = mapProjectivePoint(reduced, QPointF(x * scale, y * scale));
                    EXPECT_NEAR(r.x(), h.x / h.w, 1e-9) << tilt << " " << x << " " << y;
                    EXPECT_NEAR(r.y(), h.y / h.w, 1e-9) << tilt << " " << x << " " << y;
                }
            }
        }
    }
}

TEST(CATransform3D, TiltedMapPointShowsWhereTheFormulaSays) {
    for (double tilt : {0.0, 25.0, 50.0, 60.0}) {
        double a = radians(tilt);
        CATransform3D t = mapTransform(2, tilt);
        for (double y : {-300.0, -50.0, 0.0, 40.0, 120.0}) {
            QPointF p = CATransform3DMapPoint(t, QPointF(10, y));
            double expected = 2 * y * std::cos(a) / (1 - 0.002 * 2 * y * std::sin(a));
            EXPECT_NEAR(p.y(), expected, 1e-9) << tilt << " " << y;
        }
    }
}

TEST(CATransform3D, ScreenProjectionIsTheExactInverseBelowTheHorizon) {
    for (double tilt : {0.0, 10.0, 25.0, 40.0, 50.0, 60.0}) {
        for (double zoom : {0.5, 2.0, 4.5}) {
            QTransform reduced = CATransform3DToQTransform(mapTransform(zoom, tilt));
            double a = radians(tilt);
            // The horizon on screen: y = -cot(a) / 0.002.
            double horizon = tilt == 0 ? -1e9 : -std::cos(a) / (0.002 * std::sin(a));
            for (double px : {-700.0, -20.0, 0.0, 333.0}) {
                for (double py : {-480.0, -200.0, -1.0, 0.0, 250.0, 540.0}) {
                    QPointF viaMatrix = unmapProjectivePoint(reduced, QPointF(px, py));
                    if (py <= horizon) {
                        EXPECT_TRUE(std::isnan(viaMatrix.x()) && std::isnan(viaMatrix.y()))
                            << tilt << " " << zoom << " " << py;
                        continue;
                    }
                    QPointF viaFormula = mapScreenProjection(px, py, zoom, tilt);
                    EXPECT_NEAR(viaMatrix.x(), viaFormula.x(),
                                1e-9 * (1 + std::abs(viaFormula.x())));
                    EXPECT_NEAR(viaMatrix.y(), viaFormula.y(),
                                1e-9 * (1 + std::abs(viaFormula.y())));
                    // And back to the screen.
                    QPointF back = mapProjectivePoint(reduced, viaMatrix);
                    EXPECT_NEAR(back.x(), px, 1e-9 * (1 + std::abs(px)));
                    EXPECT_NEAR(back.y(), py, 1e-9 * (1 + std::abs(py)));
                }
            }
        }
    }
}

TEST(CATransform3D, PointsBehindTheEyeHaveNoImage) {
    // At zoom 2 and 50 degrees the plane reaches the eye at y = 1 / (0.004 sin a).
    CATransform3D t = mapTransform(2, 50);
    double eye = 1 / (0.004 * std::sin(radians(50)));
    EXPECT_TRUE(std::isfinite(CATransform3DMapPoint(t, QPointF(0, eye - 1)).y()));
    EXPECT_TRUE(std::isnan(CATransform3DMapPoint(t, QPointF(0, eye + 1)).y()));
    EXPECT_TRUE(std::isnan(mapProjectivePoint(CATransform3DToQTransform(t), QPointF(5, eye)).x()));
    // A matrix that cannot be inverted has no preimages.
    QTransform flat(1, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_TRUE(std::isnan(unmapProjectivePoint(flat, QPointF(1, 1)).x()));
    EXPECT_FALSE(CATransform3DIsFinite(CATransform3DMakeTranslation(std::nan(""), 0, 0)));
}

// A large tilted map reaches past the eye plane: its bounds are cut where it
// would leave the int range of device pixels, so that Qt's rounding of the
// mapped bounds still gives a rectangle on the screen and the view is drawn.
TEST(CATransform3D, BoundsAreCutToThePartInFrontOfTheEye) {
    const QRectF window(0, 0, 2478, 1554);
    // As a view's item: bounds centred on its centre (720, 450), then the layer.
    const auto placed = [&](const CATransform3D& layer) {
        return QTransform::fromTranslate(-window.center().x(), -window.center().y()) *
               CATransform3DToQTransform(layer) * QTransform::fromTranslate(720, 450);
    };
    // Behind the eye from y = 1 / (0.004 sin 25) below the centre.
    const double eye = window.center().y() + 1 / (0.004 * std::sin(radians(25)));
    CATransform3D aboutY = CATransform3DIdentity;
    aboutY.m34 = -0.002;
    aboutY = CATransform3DScale(CATransform3DRotate(aboutY, radians(25), 0, 1, 0), 2, 2, 1);
    const CATransform3D both = CATransform3DRotate(mapTransform(2, 25), radians(10), 0, 1, 0);
    struct Case {
        const char* name;
        QRectF bounds;
        QTransform transform;
        QRectF expected;  // within a point; null: empty
    };
    const Case cases[] = {
        {"flat, kept", window, placed(mapTransform(2, 0)), window},
        {"slightly tilted, kept", window, placed(mapTransform(1, 10)), window},
        {"tilted past the eye, cut below", window, placed(mapTransform(2, 25)),
         QRectF(0, 0, window.width(), eye)},
        {"all of it behind the eye", QRectF(0, eye + 10, 100, 100), placed(mapTransform(2, 25)),
         QRectF()},
        {"tilted about y, cut at the side", window, placed(aboutY),
         QRectF(QPointF(window.center().x() - 1 / (0.004 * std::sin(radians(25))), 0),
                window.bottomRight())},
        {"tilted about both axes, kept", window, placed(both), window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF kept = boundsInFrontOfEye(c.bounds, c.transform);
        if (c.expected.isNull()) {
            EXPECT_TRUE(kept.isEmpty());
            continue;
        }
        EXPECT_NEAR(kept.left(), c.expected.left(), 1);
        EXPECT_NEAR(kept.top(), c.expected.top(), 1);
        EXPECT_NEAR(kept.right(), c.expected.right(), 1);
        EXPECT_NEAR(kept.bottom(), c.expected.bottom(), 1);
        if (kept != c.bounds) {
            // What is kept maps to a device rectangle that meets the screen.
            EXPECT_TRUE(
                c.transform.mapRect(kept).toAlignedRect().intersects(QRect(0, 0, 1440, 900)));
        }
    }
}

}  // namespace
}  // namespace vorla
