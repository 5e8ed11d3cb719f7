// A layer's repeated contents against the image of all its copies made out
// and shown as contents: pixel for pixel on the raster viewport, flat and
// tilted, magnified and minified, with nearest and linear filtering, opaque
// and with transparent pixels, from a phase; the copies drawn in blocks
// (where rows are not used) close to it; the copied regions themselves.
#include "platform/system/PlaneGeometry.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/internal/RepeatedContents.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "FrameContent.h"

namespace vorla {
namespace {

// Cells of distinct colours, so a pixel taken from the wrong copy or cell
// shows; transparent cells on a diagonal for the images with alpha.
QImage cells(QSize size, bool opaque) {
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb colour =
                qRgb((x * 53 + y * 7) & 0xff, (y * 41 + x * 3) & 0xff, (x * y * 11 + 90) & 0xff);
            image.setPixel(x, y, !opaque && (x + y) % 5 == 0 ? 0u : colour);
        }
    }
    return image;
}

// The old way: the copies laid out in one image.
QImage tiled(const QImage& image, CALayerContentsRepeat repeat) {
    QImage out(repeat.size, image.format());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y,
                         image.pixel((x + repeat.phase.x()) % image.width(),
                                     (y + repeat.phase.y()) % image.height()));
    return out;
}

struct RepeatCase {
    const char* name;
    double scale;  // points of the view per pixel of the repeat
    double tilt;   // degrees about the horizontal axis, with perspective
    QPointF offset;
    bool smooth;
    bool opaque;
    QSize image;
    CALayerContentsRepeat repeat;
    bool leftColumnOff = false;
};

class RepeatedContents : public ::testing::TestWithParam<RepeatCase> {
  protected:
    void SetUp() override {
        viewport.resize(640, 480);
        viewport.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
        viewport.rootView()->setBackgroundColor(QColor(40, 90, 160));
        view = new UIView;
        viewport.rootView()->addSubview(view);
    }

    void place(const RepeatCase& c) {
        view->setBounds(QRectF(QPointF(0, 0), QSizeF(c.repeat.size)));
        view->setCenter(QPointF(320, 260));
        CATransform3D t = CATransform3DIdentity;
        if (c.tilt != 0) {
            t.m34 = -1.0 / 500;
            t = CATransform3DRotate(t, radians(c.tilt), 1, 0, 0);
        }
        t = CATransform3DScale(t, c.scale, c.scale, 1);
        view->layer()->setTransform(CATransform3DTranslate(t, c.offset.x(), c.offset.y(), 0));
        const CALayerContentsFilter filter =
            c.smooth ? CALayerContentsFilter::linear : CALayerContentsFilter::nearest;
        view->layer()->setMagnificationFilter(filter);
        view->layer()->setMinificationFilter(filter);
    }

    QImage render() { return viewport.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    UIViewport viewport{UIViewport::Kind::raster};
    UIView* view = nullptr;
};

TEST_P(RepeatedContents, ShowTheVeryPixelsOfAllTheCopiesMadeOut) {
    const RepeatCase& c = GetParam();
    place(c);
    const QImage image = cells(c.image, c.opaque);
    view->layer()->setContents(tiled(image, c.repeat));
    const QImage expected = render();
    view->layer()->setRepeatedContents(image, c.repeat);
    EXPECT_EQ(view->layer()->contents().size(), c.image);
    const QImage actual = render();
    ASSERT_EQ(actual.size(), expected.size());
    // The copies are on the screen, and not only the background.
    const QRgb background = qRgb(40, 90, 160);
    int shown = 0;
    for (int y = 0; y < actual.height(); y += 4)
        for (int x = 0; x < actual.width(); x += 4)
            shown += actual.pixel(x, y) != background;
    EXPECT_GT(shown, 100);
    if (c.leftColumnOff) {
        // Flat and filtered, the engine's one call and its rows round the
        // device's first column apart by a level at most.
        EXPECT_LE(test::differingPixels(actual, expected), actual.height());
        for (int y = 0; y < actual.height(); ++y) {
            EXPECT_EQ(actual.copy(1, y, actual.width() - 1, 1),
                      expected.copy(1, y, actual.width() - 1, 1));
            const QRgb a = actual.pixel(0, y);
            const QRgb e = expected.pixel(0, y);
            EXPECT_LE(std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                std::abs(qBlue(a) - qBlue(e))}),
                      1);
        }
    } else {
        EXPECT_EQ(test::differingPixels(actual, expected), 0);
    }
    // Plain contents again end the repeat.
    view->layer()->setContents(image);
    EXPECT_FALSE(view->layer()->contentsRepeat());
}

const CALayerContentsRepeat mapLike{QSize(127, 97), QPoint(0, 0)};
const CALayerContentsRepeat band{QSize(61, 43), QPoint(11, 5)};

INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedContents,
    ::testing::Values(
        RepeatCase{"FlatNearest", 9, 0, {-13.5, 7.25}, false, true, {23, 17}, mapLike},
        RepeatCase{"FlatLinear", 9, 0, {-13.5, 7.25}, true, true, {23, 17}, mapLike, true},
        RepeatCase{"FlatAtItsSize", 1, 0, {0, 0}, false, true, {23, 17}, band},
        RepeatCase{"FlatMinified", 0.6, 0, {3.3, -2.1}, true, true, {23, 17}, mapLike},
        RepeatCase{"TiltedNearest", 8, 25, {-20, 15}, false, true, {23, 17}, mapLike},
        RepeatCase{"TiltedLinear", 8, 25, {-20, 15}, true, true, {23, 17}, mapLike},
        RepeatCase{"SteepNearest", 6, 60, {4.5, 30}, false, true, {23, 17}, mapLike},
        RepeatCase{"SteepLinear", 6, 60, {4.5, 30}, true, true, {23, 17}, mapLike},
        RepeatCase{"SteepMinified", 1.3, 55, {0, 0}, true, true, {23, 17}, mapLike},
        RepeatCase{"BandFromAPhase", 7, 40, {-3, 2}, false, true, {23, 17}, band},
        RepeatCase{"BandFromAPhaseLinear", 7, 40, {-3, 2}, true, true, {23, 17}, band},
        RepeatCase{"TransparentCells", 8, 40, {-20, 15}, true, false, {23, 17}, mapLike},
        RepeatCase{"OnePixel", 12, 30, {0, 0}, false, true, {1, 1}, band},
        RepeatCase{"LargerThanTheRepeat", 8, 30, {0, 0}, true, true, {80, 60}, band}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

TEST(RepeatedContentsRegion, CopiesWrapFromThePhaseOnEverySide) {
    const QImage image = cells({5, 3}, false);
    const CALayerContentsRepeat repeat{QSize(12, 8), QPoint(2, 1)};
    const QImage whole = tiled(image, repeat);
    // Inside, and reaching past the repeat's top left (a margin of copies).
    const QImage inside = internal::repeatedRegion(image, repeat.phase, QRect(3, 2, 7, 5));
    ASSERT_EQ(inside.size(), QSize(7, 5));
    EXPECT_EQ(inside.format(), image.format());
    EXPECT_EQ(inside, whole.copy(3, 2, 7, 5));
    const QImage before = internal::repeatedRegion(image, repeat.phase, QRect(-1, -1, 3, 3));
    EXPECT_EQ(before.pixel(0, 0), image.pixel(1, 0));  // (2 - 1, 1 - 1)
    EXPECT_EQ(before.pixel(2, 2), image.pixel(3, 2));
    EXPECT_TRUE(internal::repeatedRegion(image, repeat.phase, QRect()).isNull());
    EXPECT_TRUE(internal::repeatedRegion(QImage(), repeat.phase, QRect(0, 0, 2, 2)).isNull());
}

TEST(RepeatedContentsLayer, PhasesAreTakenModuloTheImageAndEmptyRepeatsShowNothing) {
    UIView view(QRectF(0, 0, 50, 50));
    const QImage image = cells({5, 3}, true);
    view.layer()->setRepeatedContents(image, {QSize(20, 20), QPoint(-1, 7)});
    ASSERT_TRUE(view.layer()->contentsRepeat());
    EXPECT_EQ(view.layer()->contentsRepeat()->phase, QPoint(4, 1));
    view.layer()->setRepeatedContents(QImage(), {QSize(20, 20), QPoint(3, 3)});
    EXPECT_EQ(view.layer()->contentsRepeat()->size, QSize(0, 0));
    EXPECT_EQ(view.layer()->contentsRepeat()->phase, QPoint(0, 0));
}

// Where rows are not used, the copies are drawn in blocks: the engine's one
// call per block may pick a neighbouring pixel on a cell's edge, never
// another copy, and filtering finds the neighbouring copy across a block's
// edge.
TEST_F(RepeatedContents, InBlocksWithoutRowsTheyLookTheSame) {
    qputenv("VORLA_PERSPECTIVE_ROWS", "0");
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "linear" : "nearest");
        const RepeatCase c{"", 8, 35, {-20, 15}, smooth, true, {23, 17}, mapLike};
        place(c);
        const QImage image = cells(c.image, true);
        view->layer()->setContents(tiled(image, c.repeat));
        const QImage expected = render();
        view->layer()->setRepeatedContents(image, c.repeat);
        const QImage actual = render();
        long total = 0;
        for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                const QRgb a = actual.pixel(x, y);
                const QRgb e = expected.pixel(x, y);
                total += std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                   std::abs(qBlue(a) - qBlue(e))});
            }
        }
        EXPECT_LT(test::differingPixels(actual, expected), actual.width() * actual.height() / 100);
        EXPECT_LT(double(total) / (actual.width() * actual.height()), 0.5);
    }
    qunsetenv("VORLA_PERSPECTIVE_ROWS");
}

}  // namespace
}  // namespace vorla
