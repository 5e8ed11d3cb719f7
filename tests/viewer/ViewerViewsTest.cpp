// The bubble of the overlays, the play symbol, the colour schemes and the
// overlays' places above the toolbar.

#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "viewer/AnchorView.h"
#include "viewer/ViewerDisplay.h"
#include "viewer/ViewerLayout.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace vorla::test {
namespace {

// The path's corner points (the ends of its straight pieces), in order.
std::vector<QPointF> corners(const QPainterPath& path) {
    // Curve elements and their control points are left out, so a rounded corner adds no point of
    // its own and the list holds just where straight pieces begin or end.
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement || e.type == QPainterPath::LineToElement)
            points.emplace_back(e.x, e.y);
    }
    return points;
}

// An absolute tolerance of 1e-9 absorbs floating-point error in computed points while still
// telling apart tips that differ by a quarter, such as 99 and 99.25.
bool has(const std::vector<QPointF>& points, QPointF p) {
    for (const QPointF& q : points)
        if (std::abs(q.x() - p.x()) < 1e-9 && std::abs(q.y() - p.y()) < 1e-9)
            return true;
    return false;
}

TEST(Bubble, PointerOnTheNearestSideWithItsTipOnePointFromTheAnchor) {
    const QRectF r(0, 0, 200, 100);
    const QPainterPath top = bubblePath(r, {100, 0}, 8, 5, 0.5);
    const auto points = corners(top);
    // With 8 as the pointer's height, the tip lies at 0 + 1 = 1 and its base at 1 + 8 = 9,
    // reaching 8 to each side of x = 100.
    EXPECT_TRUE(has(points, {100, 1}));
    EXPECT_TRUE(has(points, {92, 9}));
    EXPECT_TRUE(has(points, {108, 9}));
    const QRectF box = top.boundingRect();
    EXPECT_DOUBLE_EQ(box.top(), 1);
    EXPECT_NEAR(box.bottom(), 99.5, 1e-9);
    // The body: 9 to 99.5 (the inner height 99.5 minus 9).
    EXPECT_FALSE(top.contains(QPointF(20, 8)));
    // At y = 10 the point is just below the body's top edge at 9. The next point is above that
    // edge but inside the pointer, which at y = 5 spans x from 96 to 104.
    EXPECT_TRUE(top.contains(QPointF(20, 10)));
    EXPECT_TRUE(top.contains(QPointF(100, 5)));

    struct Case {
        const char* name;
        QRectF rect;
        QPointF anchor;
        QPointF tip;
    };
    // The bottom tip is 100 - 1 + 0.25 = 99.25 and the right one 200 - 1 + 0.25 = 199.25. In the
    // square the anchor is 50 from all four sides, so the expected tip at 51 fixes top as the
    // winner of a tie.
    const std::vector<Case> cases = {
        {"(0, 0): top wins the tie with left", r, {0, 0}, {0, 1}},
        {"a square's centre: top", QRectF(0, 0, 100, 100), {50, 50}, {50, 51}},
        // Bottom and right bodies start at the inset edge: their tips lie
        // half a line further out.
        {"bottom", r, {60, 100}, {60, 99.25}},
        {"left", r, {0, 50}, {1, 50}},
        {"right", r, {200, 50}, {199.25, 50}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(has(corners(bubblePath(c.rect, c.anchor, 8, 5, 0.5)), c.tip)) << c.name;
    // Not a number: the body alone, inset by half the line.
    for (QPointF anchor : {QPointF(std::nan(""), 10), QPointF(10, std::nan(""))}) {
        // Either coordinate alone being NaN is enough to drop the pointer. The inset of 0.25 on
        // both sides leaves a width of 200 - 0.5 = 199.5.
        const QPainterPath none = bubblePath(r, anchor, 8, 5, 0.5);
        EXPECT_EQ(none.boundingRect(), QRectF(0.25, 0.25, 199.5, 99.5));
    }

    // Clockwise on screen: the signed area (y down) is positive.
    double area = 0;
    // The shoelace sum below is twice the signed area; the factor does not matter because just the
    // sign is checked.
    const QPolygonF polygon = top.toFillPolygon();
    for (int i = 0; i + 1 < polygon.size(); ++i)
        area += polygon[i].x() * polygon[i + 1].y() - polygon[i + 1].x() * polygon[i].y();
    EXPECT_GT(area, 0);

    // The view's own path uses its values.
    AnchorView view(QRectF(0, 0, 200, 100));
    // The anchor has to be set before the path is asked for. Equality with the path above ties the
    // view's own sizes to 8, 5 and 0.5.
    view.setAnchorPoint({100, 0});
    EXPECT_EQ(view.bubblePath(view.bounds()), top);
}

TEST(PlayButton, TriangleInsideAWhiteDisc) {
    const QPolygonF triangle = playTriangle({70, 70});
    // An assertion rather than an expectation, because the indexing below would read past the end
    // of a shorter polygon.
    ASSERT_EQ(triangle.size(), 3);
    EXPECT_EQ(triangle[0], QPointF(24, 17));
    EXPECT_EQ(triangle[1], QPointF(55, 35));
    EXPECT_EQ(triangle[2], QPointF(24, 53));
    PlayButtonView view(QRectF(0, 0, 70, 70));
    QImage image(70, 70, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without this fill the alpha check at the corner
    // would mean nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.draw(painter, QRectF(0, 0, 70, 70));
    painter.end();
    // (35, 5) is 30 from the centre and above the triangle, whose top is at 17. (35, 35) is inside
    // the triangle, and (1, 1) is about 48 from the centre, beyond a disc that fits the view.
    EXPECT_EQ(image.pixelColor(35, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(35, 35), QColor(Qt::gray));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
}

TEST(ViewerSchemes, ModesUnderLightAndDarkStyles) {
    struct Case {
        long long mode;
        bool dark;
        long long effective;
        bool black, overrideDark, transparent;
    };
    // Under a dark style modes 0, 1 and 2 all end as mode 1 without an override. The override
    // appears just for mode 1 under a light style, and the transparent toolbar just for mode 2
    // there.
    const std::vector<Case> cases = {
        {0, false, 0, false, false, false}, {1, false, 1, true, true, false},
        {2, false, 2, true, false, true},   {0, true, 1, true, false, false},
        {1, true, 1, true, false, false},   {2, true, 1, true, false, false},
    };
    for (const Case& c : cases) {
        const ViewerScheme s = viewerScheme(c.mode, c.dark);
        EXPECT_EQ(s.effectiveMode, c.effective) << c.mode << c.dark;
        EXPECT_EQ(s.blackBackground, c.black) << c.mode << c.dark;
        EXPECT_EQ(s.overrideDark, c.overrideDark) << c.mode << c.dark;
        EXPECT_EQ(s.transparentToolbar, c.transparent) << c.mode << c.dark;
        EXPECT_EQ(s.background, c.black ? QColor(Qt::black) : QColor(Qt::white));
        EXPECT_EQ(s.text, c.black ? QColor(Qt::white) : QColor(Qt::black));
    }
}

TEST(ViewerSchemes, AStoredModeOutsideTheRangeGivesTheDefault) {
    // A default of 1 makes the fallback distinguishable from a plain 0 when -1 and 4 are rejected.
    ViewerSettings::setDefaultImageViewerMode(1);
    for (long long stored : {-1LL, 4LL}) {
        Settings::imageViewerMode.set(stored);
        EXPECT_EQ(imageViewerMode(), 1) << stored;
    }
    Settings::imageViewerMode.set(2);
    EXPECT_EQ(imageViewerMode(), 2);
    // The default is shared state, so it must not stay at 1 for later tests. The checks above are
    // expectations, which do not return early, so this line is reached even when one fails.
    ViewerSettings::setDefaultImageViewerMode(0);
}

TEST(ViewerSchemes, ButtonImagesTakeTheTintAndKeepTheirShape) {
    // The four pixels are clear, opaque, half opaque and clear, which covers both ends of the
    // alpha range and a soft edge.
    QImage shape(4, 1, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    shape.setPixelColor(1, 0, QColor(0, 0, 0));
    shape.setPixelColor(2, 0, QColor(0, 0, 0, 128));
    const QImage tinted = tintedTemplate(shape, QColor(255, 255, 255));
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(tinted.pixelColor(1, 0), QColor(255, 255, 255));
    EXPECT_NEAR(tinted.pixelColor(2, 0).alpha(), 128, 1);
    EXPECT_TRUE(tintedTemplate(QImage(), Qt::white).isNull());
}

TEST(ViewerLayout, OverlaysStandOnTheToolbarUnderTheirButtons) {
    // 1000 - 76 - 44 = 880 and 1000 - 76 - 20 = 904. Horizontally, 300 - 220 / 2 = 190 centres one
    // overlay, while 456 + 440 = 896 ends the other 4 before 900.
    EXPECT_EQ(overlayY(1000, 76, 44, 0), 880);
    EXPECT_EQ(overlayY(1000, 76, 0, 20), 904);
    EXPECT_EQ(historyOverlayX(300, 220, 0), 190);
    EXPECT_EQ(moreOverlayX(900, 440, 0), 456);
}

TEST(ViewerLayout, AnOverlayStaysInsideThePageWithItsPointerAtItsButton) {
    struct Row {
        const char* name;
        double preferredX, width, targetX, pageWidth;
        double x, anchorX;
    };
    // The left edge is held between 4 and pageWidth - width - 4, with 4 winning when the page is
    // too narrow. The pointer is targetX - x, held 14 from either side: at the right edge x is
    // 1000 - 220 - 4 = 776, and 996 - 776 = 220 is cut to 206.
    const Row rows[] = {
        {"fits: where asked, pointer in the middle", 190, 220, 300, 1000, 190, 110},
        {"a button at the left edge", -84, 220, 26, 1000, 4, 22},
        {"a button at the right edge", 900, 220, 996, 1000, 776, 206},
        {"a pointer kept beside the corner", -110, 220, 0, 1000, 4, 14},
        {"the more overlay at the right", 2360, 240, 2540, 2560, 2316, 224},
        {"wider than the page keeps its left side", -40, 480, 200, 400, 4, 196},
        {"exactly as wide as the page with margins", 10, 392, 200, 400, 4, 196},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const OverlayPlacement placed =
            placeOverlay(row.preferredX, row.width, row.targetX, row.pageWidth, 14);
        EXPECT_DOUBLE_EQ(placed.x, row.x);
        EXPECT_DOUBLE_EQ(placed.anchorX, row.anchorX);
    }
}

}  // namespace
}  // namespace vorla::test
