// The view tree: geometry, autoresizing, layout passes, order, hit tests and
// conversions through tilted layers, drawing (masks, clipping behind the eye),
// window membership.
#include "platform/system/PlaneGeometry.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewport.h"

#include "TestSupport.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace vorla {
namespace {

// Both helper calls put their step in front of what t already holds, so a point is first zoomed,
// then tilted about the x axis, then divided by w = 1 - 0.002 * z, which puts the eye 500 points
// from the screen. For a plane point y below the centre, w is 1 - 0.002 * zoom * y * sin(tilt).
// The horizon and eye-plane numbers in the tests below rest on this order.
CATransform3D mapTransform(double zoom, double tiltDegrees) {
    CATransform3D t = CATransform3DIdentity;
    t.m34 = -0.002;
    t = CATransform3DRotate(t, radians(tiltDegrees), 1, 0, 0);
    return CATransform3DScale(t, zoom, zoom, 1);
}

// Compares each side by itself, so a failure names the one that is off. The tolerance absorbs
// rounding where a frame comes out of divisions or a transform; tests with exact values use
// EXPECT_EQ instead.
void expectRect(const QRectF& actual, const QRectF& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

TEST(UIViewGeometry, FrameBoundsAndCenterFollowEachOther) {
    UIView view(QRectF(10, 20, 100, 50));
    EXPECT_EQ(view.bounds(), QRectF(0, 0, 100, 50));
    EXPECT_EQ(view.center(), QPointF(60, 45));
    // Setting the centre keeps the size, so the frame's origin becomes the centre minus half the
    // size: 0 - 100 / 2 = -50 and 0 - 50 / 2 = -25.
    view.setCenter(QPointF(0, 0));
    EXPECT_EQ(view.frame(), QRectF(-50, -25, 100, 50));
    // The bounds' origin scrolls the content; the frame stays.
    view.setBounds(QRectF(5, 5, 100, 50));
    EXPECT_EQ(view.frame(), QRectF(-50, -25, 100, 50));
    // A new frame changes the bounds' size but keeps their scrolled origin of (5, 5). It also
    // moves the centre to (20, 15), which the scaled case below starts from.
    view.setFrame(QRectF(0, 0, 40, 30));
    EXPECT_EQ(view.bounds(), QRectF(5, 5, 40, 30));
    // A scaled layer: the frame is the transformed box.
    view.layer()->setTransform(CATransform3DMakeScale(2, 2, 1));
    // The layer scales about the centre (20, 15), which stays put: 40 x 30 becomes 80 x 60, and
    // the origin is 20 - 40 = -20 and 15 - 30 = -15.
    expectRect(view.frame(), QRectF(-20, -15, 80, 60));
}

TEST(UIViewGeometry, NonFiniteValuesAreRefused) {
    UIView view(QRectF(0, 0, 10, 10));
    double nan = std::nan("");
    // A setter must drop the whole value when one part of it is not finite. If setCenter below
    // kept its finite y of 1, for instance, the frame's y would move from 0 to -4 and the check at
    // the end would catch it.
    view.setFrame(QRectF(nan, 0, 10, 10));
    view.setCenter(QPointF(INFINITY, 1));
    view.setBounds(QRectF(0, 0, nan, 1));
    view.setAlpha(nan);
    view.layer()->setTransform(CATransform3DMakeScale(nan, 1, 1));
    EXPECT_EQ(view.frame(), QRectF(0, 0, 10, 10));
    EXPECT_EQ(view.alpha(), 1);
    EXPECT_TRUE(CATransform3DIsIdentity(view.layer()->transform()));
}

// One resize of the superview: the subview's mask, the superview's new size, and the frame the
// subview must have afterwards. The subview's starting frame is the same for all cases and is set
// in the test body.
struct MaskCase {
    unsigned mask;
    QSizeF newSuperSize;
    QRectF expected;
};

class Autoresizing : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Autoresizing, FollowsTheProportionalRule) {
    // Superview 200 x 100; subview at (20, 10) sized 100 x 40: margins left
    // 20, right 80, top 10, bottom 50.
    UIView super(QRectF(0, 0, 200, 100));
    auto* sub = new UIView(QRectF(20, 10, 100, 40));
    sub->setAutoresizingMask(GetParam().mask);
    super.addSubview(sub);
    // The mask and the parent must be in place before this resize, since it is the resize that
    // adjusts the subview. The frame is read straight afterwards, so autoresizing may not wait for
    // a layout pass.
    super.setFrame(QRectF(QPointF(0, 0), GetParam().newSuperSize));
    expectRect(sub->frame(), GetParam().expected);
}

// The change in each direction is shared among the flexible parts by their old lengths. With mask
// 47 and a height going from 100 to 70, the loss of 30 is split 10:50 between the margins, so y
// goes from 10 to 5. Going from 63 to 47 drops the bit for a flexible height (16), and from 47 to
// 45 the one for a flexible width (2).
INSTANTIATE_TEST_SUITE_P(
    Masks, Autoresizing,
    ::testing::Values(
        // 63: everything scales with the superview.
        MaskCase{63, QSizeF(400, 200), QRectF(40, 20, 200, 80)},
        MaskCase{63, QSizeF(100, 50), QRectF(10, 5, 50, 20)},
        // 47: margins and width flexible, height fixed. x shares 200 as
        // 20:100:80; y shares 100 as 10:50 between the margins.
        MaskCase{47, QSizeF(400, 200), QRectF(40, 10 + 100 * 10.0 / 60, 200, 40)},
        MaskCase{47, QSizeF(100, 70), QRectF(10, 10 - 30 * 10.0 / 60, 50, 40)},
        // 45: only the margins, the size stays.
        MaskCase{45, QSizeF(400, 200), QRectF(20 + 200 * 0.2, 10 + 100 * 10.0 / 60, 100, 40)},
        MaskCase{45, QSizeF(150, 80), QRectF(20 - 50 * 0.2, 10 - 20 * 10.0 / 60, 100, 40)},
        // No mask: nothing moves.
        MaskCase{0, QSizeF(400, 200), QRectF(20, 10, 100, 40)}),
    [](const ::testing::TestParamInfo<MaskCase>& info) {
        // Builds names such as mask47_to400x200. GoogleTest needs them unique and free of
        // punctuation, so two cases with the same mask must differ in the whole-number part of
        // their size.
        return "mask" + std::to_string(info.param.mask) + "_to" +
               std::to_string(int(info.param.newSuperSize.width())) + "x" +
               std::to_string(int(info.param.newSuperSize.height()));
    });

TEST(UIViewAutoresizing, FlexiblePartsOfZeroLengthShareEqually) {
    // With no old lengths there is no proportion to share by, and dividing by their sum would give
    // NaN. The 90 points are split in equal thirds instead: 30 before, 30 for the length, 30
    // after.
    UIAutoresizedSpan span = autoresizeSpan(0, 0, 0, 90, true, true, true);
    EXPECT_DOUBLE_EQ(span.origin, 30);
    EXPECT_DOUBLE_EQ(span.length, 30);
    UIView super(QRectF(0, 0, 100, 100));
    // This switch on the superview overrides the subviews' masks. Were it on, mask 63 would
    // stretch the subview to 300 x 300.
    super.setAutoresizesSubviews(false);
    auto* sub = new UIView(QRectF(0, 0, 100, 100));
    sub->setAutoresizingMask(63);
    super.addSubview(sub);
    super.setFrame(QRectF(0, 0, 300, 300));
    EXPECT_EQ(sub->frame(), QRectF(0, 0, 100, 100));
}

// Counts its layout passes and lets a test act inside one. The count goes up before the callback
// runs, so the callback already sees the current pass included.
class CountingView : public UIView {
  public:
    using UIView::UIView;
    void layoutSubviews() override {
        ++layouts;
        if (onLayout)
            onLayout();
    }
    int layouts = 0;
    // Runs inside layoutSubviews and may be empty. The tests' callbacks capture locals by
    // reference, so those must still exist whenever a layout can run.
    std::function<void()> onLayout;
};

TEST(UIViewLayout, RequestsCoalesceIntoOnePassTopDown) {
    CountingView parent(QRectF(0, 0, 100, 100));
    auto* child = new CountingView(QRectF(0, 0, 50, 50));
    parent.addSubview(child);
    std::vector<std::string> order;
    parent.onLayout = [&] { order.push_back("parent"); };
    child->onLayout = [&] { order.push_back("child"); };
    parent.setNeedsLayout();
    parent.setNeedsLayout();
    child->setNeedsLayout();
    // Asking for layout only marks the views; nothing may run inside setNeedsLayout itself. The
    // three requests are then met by a single later pass.
    EXPECT_EQ(parent.layouts, 0);
    // Waits for exactly one layout of each view. A count that went past 1 would never satisfy the
    // condition, so a pass per request shows up as a timeout.
    ASSERT_TRUE(test::waitUntil([&] { return parent.layouts == 1 && child->layouts == 1; }));
    EXPECT_EQ(order, (std::vector<std::string>{"parent", "child"}));
    // A size change asks for layout of the view and its superview;
    // layoutIfNeeded runs it at once.
    child->setFrame(QRectF(0, 0, 60, 60));
    EXPECT_TRUE(child->needsLayout());
    // Called on the child, yet the parent's count rises to 2 as well: the resize marked the
    // superview too, and the call must start from there so that the parent is laid out before the
    // child.
    child->layoutIfNeeded();
    EXPECT_EQ(parent.layouts, 2);
    EXPECT_EQ(child->layouts, 2);
    // Moving does not.
    child->setCenter(QPointF(70, 70));
    // The flag was cleared by the pass just run, and a new centre leaves the size alone, so it
    // must still be clear.
    EXPECT_FALSE(child->needsLayout());
}

TEST(UIViewLayout, LayoutMayResizeSubviewsInTheSamePass) {
    CountingView parent(QRectF(0, 0, 100, 100));
    auto* child = new CountingView(QRectF(0, 0, 10, 10));
    parent.addSubview(child);
    // Settles the layout still due from building the tree, so that the child's count taken below
    // is a firm base.
    parent.layoutIfNeeded();
    // Resizing the child here asks for its layout while the parent's pass is under way. That pass
    // must pick the request up on its way down: the child is laid out once more, neither left for
    // a later pass nor done twice.
    parent.onLayout = [&] { child->setFrame(parent.bounds()); };
    int childBefore = child->layouts;
    parent.setFrame(QRectF(0, 0, 200, 200));
    parent.layoutIfNeeded();
    EXPECT_EQ(child->frame(), QRectF(0, 0, 200, 200));
    EXPECT_EQ(child->layouts, childBefore + 1);
}

TEST(UIViewTree, OrderAndOwnership) {
    auto parent = std::make_unique<UIView>(QRectF(0, 0, 100, 100));
    auto* a = new UIView;
    auto* b = new UIView;
    auto* c = new UIView;
    parent->addSubview(a);
    parent->addSubview(b);
    // The list runs from back to front, so index 0 is the rearmost place and addSubview appends at
    // the front.
    parent->insertSubview(c, 0);
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{c, a, b}));
    parent->bringSubviewToFront(c);
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{a, b, c}));
    // The view is already a subview here, so this and the next insert must move it. A second entry
    // for the same pointer would make the list longer than the three views expected.
    parent->insertSubviewBelow(c, a);
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{c, a, b}));
    parent->insertSubviewAbove(c, a);
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{a, c, b}));
    parent->exchangeSubviews(0, 2);
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{b, c, a}));
    // A view cannot go into its own subtree.
    a->addSubview(parent.get());
    EXPECT_EQ(parent->superview(), nullptr);
    // Moving to another superview; removing hands the view over.
    auto other = std::make_unique<UIView>();
    // Adding to a new superview takes the view out of the old one first, so it never has two
    // owners.
    other->addSubview(b);
    EXPECT_EQ(b->superview(), other.get());
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{c, a}));
    // From the removal on, the tree no longer deletes this view and the caller must. The pointer
    // is wrapped just before that, so it is freed when the test ends.
    std::unique_ptr<UIView> removed(a);
    a->removeFromSuperview();
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{c}));
    // Deleting a subview detaches it.
    delete c;
    EXPECT_TRUE(parent->subviews().empty());
}

// A shown viewport (400 x 400 unless told) whose root has a black background.
struct Screen {
    // The window must be exposed before a test renders or counts paints. The check is an EXPECT
    // because GoogleTest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    explicit Screen(QSize size = QSize(400, 400)) : viewport(UIViewport::Kind::raster) {
        viewport.resize(size);
        viewport.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&viewport));
        viewport.rootView()->setBackgroundColor(Qt::black);
    }
    // RGB32 has no alpha of its own, so pixels read back as opaque and compare equal to plain Qt
    // colours. Tests look pixels up by view coordinates, which fits a grab at a device pixel ratio
    // of 1.
    QImage render() { return viewport.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    UIViewport viewport;
};

TEST(UIViewDrawing, SiblingsStackByLayerZThenOrder) {
    Screen screen;
    UIView* root = screen.viewport.rootView();
    auto* red = new UIView(QRectF(100, 100, 200, 200));
    red->setBackgroundColor(Qt::red);
    auto* green = new UIView(QRectF(100, 100, 200, 200));
    green->setBackgroundColor(Qt::green);
    root->addSubview(red);
    root->addSubview(green);
    EXPECT_EQ(screen.render().pixelColor(200, 200), QColor(Qt::green));
    // A higher z beats the order in the subview list: red was added first but now covers green.
    // The hit test below must agree with what is drawn, or touches would go to a covered view.
    red->layer()->setZPosition(1);
    EXPECT_EQ(screen.render().pixelColor(200, 200), QColor(Qt::red));
    EXPECT_EQ(root->hitTest(QPointF(200, 200), nullptr), red);
    red->layer()->setZPosition(0);
    root->bringSubviewToFront(red);
    EXPECT_EQ(screen.render().pixelColor(200, 200), QColor(Qt::red));
    root->sendSubviewToBack(red);
    EXPECT_EQ(screen.render().pixelColor(200, 200), QColor(Qt::green));
}

TEST(UIViewDrawing, EvenOddMaskShowsOnlyTheRing) {
    Screen screen;
    auto* panel = new UIView(QRectF(0, 0, 400, 400));
    panel->setBackgroundColor(Qt::blue);
    auto* inner = new UIView(QRectF(0, 0, 400, 400));
    inner->setBackgroundColor(Qt::yellow);
    panel->addSubview(inner);
    CAShapeLayer mask;
    mask.path.addRect(QRectF(0, 0, 400, 400));
    mask.path.addRect(QRectF(100, 100, 200, 200));
    // The point (200, 200) lies in both rectangles, an even count, so it is outside the mask.
    // Under the winding rule the two rectangles, drawn in the same direction, would add up and
    // fill the hole.
    mask.fillRule = Qt::OddEvenFill;
    panel->layer()->setMask(mask);
    screen.viewport.rootView()->addSubview(panel);
    QImage image = screen.render();
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::yellow));   // the ring, subview included
    EXPECT_EQ(image.pixelColor(200, 200), QColor(Qt::black));  // the hole shows what is behind
}

TEST(UIViewDrawing, ClipsToBoundsClipsSubviews) {
    Screen screen;
    auto* box = new UIView(QRectF(100, 100, 100, 100));
    auto* big = new UIView(QRectF(-50, -50, 300, 300));
    big->setBackgroundColor(Qt::red);
    box->addSubview(big);
    screen.viewport.rootView()->addSubview(box);
    // The big view covers 50 to 350 on screen, so (80, 80) is inside it but outside the box, which
    // starts at 100. It shows until the box clips. The box has no background, so afterwards the
    // root's black is seen there.
    EXPECT_EQ(screen.render().pixelColor(80, 80), QColor(Qt::red));
    box->setClipsToBounds(true);
    QImage image = screen.render();
    EXPECT_EQ(image.pixelColor(80, 80), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(150, 150), QColor(Qt::red));
}

TEST(UIViewDrawing, NoMirroredPixelAcrossTheEyePlane) {
    // A tall plane, tilted 50 degrees at zoom 2: its rows below y = 326 (from
    // the centre) lie behind the eye. They are blue; nothing blue may show.
    // The plane's centre is 450 points down, so its horizon (420 points above
    // the centre) is on screen.
    Screen screen(QSize(400, 600));
    QImage contents(400, 1000, QImage::Format_ARGB32_Premultiplied);
    contents.fill(Qt::red);
    {
        QPainter painter(&contents);
        painter.fillRect(0, 500, 400, 300, Qt::green);
        painter.fillRect(0, 800, 400, 200, Qt::blue);
    }
    auto* plane = new UIView(QRectF(0, 0, 400, 1000));
    plane->setCenter(QPointF(200, 450));
    plane->layer()->setContents(contents);
    // Nearest filtering keeps the three colours pure, so the exact comparisons with red and green
    // below can count pixels. The rows near the bottom edge of the screen lie about 86 points
    // below the plane's centre, well within the green band.
    plane->layer()->setMagnificationFilter(CALayerContentsFilter::nearest);
    plane->layer()->setMinificationFilter(CALayerContentsFilter::nearest);
    plane->layer()->setTransform(mapTransform(2, 50));
    screen.viewport.rootView()->addSubview(plane);
    QImage image = screen.render();
    int red = 0;
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // An ASSERT, so the test stops at the first bad pixel instead of reporting thousands.
            // The loose thresholds also catch a blue that is slightly blended.
            ASSERT_FALSE(c.blue() > 128 && c.red() < 64 && c.green() < 64) << x << "," << y;
            red += c == QColor(Qt::red);
            green += c == QColor(Qt::green);
        }
    }
    // Without these counts an empty picture would pass the search for blue.
    EXPECT_GT(red, 1000);
    EXPECT_GT(green, 1000);
    // Above the horizon only the background shows.
    double horizon = 450 - std::cos(radians(50)) / (0.002 * std::sin(radians(50)));
    ASSERT_GT(horizon, 2);
    EXPECT_EQ(image.pixelColor(200, int(horizon) - 2), QColor(Qt::black));
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
  public:
    // Watches from outside through an event filter. Returning false below passes the event on, so
    // the widget still paints as usual.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

TEST(UIViewDrawing, APlaneReachingBehindTheEyeRepaintsWhenMovedOrRedrawn) {
    // A wide plane tilted as in the previous test, whose far rows lie behind
    // the eye: its bounds map to a device rectangle beyond the int range,
    // where a plain item update gets lost.
    Screen screen(QSize(400, 600));
    auto* plane = new UIView(QRectF(0, 0, 2400, 1000));
    plane->setCenter(QPointF(200, 450));
    plane->setBackgroundColor(Qt::red);
    plane->layer()->setTransform(mapTransform(2, 50));
    screen.viewport.rootView()->addSubview(plane);
    // Makes sure the set-up really reaches the case: with a rectangle that fits in an int, the
    // rest would pass without testing anything special.
    ASSERT_GT(plane->sceneTransform().mapRect(plane->bounds()).right(),
              double(std::numeric_limits<int>::max()));
    PaintCounter counter(screen.viewport.viewport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));

    QImage contents(40, 100, QImage::Format_ARGB32_Premultiplied);
    contents.fill(Qt::green);
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // The changes build on each other in this order. The flat one must stay last, because it takes
    // away the tilt that makes the others hard.
    const Change changes[] = {
        {"pan",
         [&] {
             // The translation goes in front of the map transform, so it shifts the plane by (30,
             // 20) in its own coordinates, before zoom and tilt.
             plane->layer()->setTransform(CATransform3DTranslate(mapTransform(2, 50), 30, 20, 0));
         }},
        {"contents", [&] { plane->layer()->setContents(contents); }},
        {"background", [&] { plane->setBackgroundColor(Qt::yellow); }},
        {"display", [&] { plane->setNeedsDisplay(); }},
        {"flat again", [&] { plane->layer()->setTransform(CATransform3DIdentity); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Lets repaints left over from the previous change happen before the count is reset;
        // otherwise a late one would be credited to this change.
        QCoreApplication::processEvents();
        counter.paints = 0;
        change.apply();
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
    }
}

TEST(UIViewHitTest, FindsTheSubviewThroughA50DegreeTilt) {
    UIView rootView(QRectF(0, 0, 400, 600));
    UIView* root = &rootView;
    auto* plane = new UIView(QRectF(0, 0, 800, 800));
    plane->setCenter(QPointF(200, 450));
    plane->layer()->setTransform(mapTransform(2, 50));
    auto* target = new UIView(QRectF(380, 300, 40, 40));
    plane->addSubview(target);
    root->addSubview(plane);
    // Where the target's middle (400, 320), 80 above the plane's centre,
    // shows on screen.
    double a = radians(50);
    // The forward projection of a point 80 above the centre: -160 * cos / (1 + 0.32 * sin) is
    // about -82.6, so the target's middle shows near y = 367.4. Its x is the plane's centre, so it
    // stays at 200.
    double y = 2 * -80 * std::cos(a) / (1 - 0.002 * 2 * -80 * std::sin(a));
    QPointF onScreen(200, 450 + y);
    EXPECT_EQ(root->hitTest(onScreen, nullptr), target);
    // A null view stands for the top of the tree, here the root's coordinates. Undoing the tilt
    // must give (20, 20), the middle of the 40 x 40 target, and the way back must return the
    // starting point.
    QPointF local = target->convertPointFromView(onScreen, nullptr);
    EXPECT_NEAR(local.x(), 20, 1e-9);
    EXPECT_NEAR(local.y(), 20, 1e-9);
    QPointF back = target->convertPointToView(local, root);
    EXPECT_NEAR(back.x(), onScreen.x(), 1e-9);
    EXPECT_NEAR(back.y(), onScreen.y(), 1e-9);
    // Above the horizon the plane has no point: the root is hit, and the
    // conversion has no answer.
    double horizon = 450 - std::cos(a) / (0.002 * std::sin(a));
    ASSERT_GT(horizon, 5);
    EXPECT_EQ(root->hitTest(QPointF(200, horizon - 5), nullptr), root);
    // NaN is how a conversion says that no point of the plane lies under the screen point. Callers
    // must test for it before using the result.
    EXPECT_TRUE(std::isnan(plane->convertPointFromView(QPointF(200, horizon - 5), nullptr).x()));
}

TEST(UIViewHitTest, SkipsHiddenTransparentAndNonInteractiveViews) {
    UIView root(QRectF(0, 0, 100, 100));
    auto* back = new UIView(QRectF(0, 0, 100, 100));
    auto* front = new UIView(QRectF(0, 0, 100, 100));
    auto* inner = new UIView(QRectF(10, 10, 20, 20));
    front->addSubview(inner);
    root.addSubview(back);
    root.addSubview(front);
    EXPECT_EQ(root.hitTest(QPointF(15, 15), nullptr), inner);
    EXPECT_EQ(root.hitTest(QPointF(50, 50), nullptr), front);
    // Hiding a view takes its whole subtree out of the search, so inner is not found either and
    // the touch falls through to back.
    front->setHidden(true);
    EXPECT_EQ(root.hitTest(QPointF(15, 15), nullptr), back);
    front->setHidden(false);
    front->setAlpha(0.005);
    EXPECT_EQ(root.hitTest(QPointF(15, 15), nullptr), back);
    // At this alpha the view can be hit again, so the next miss is due to the interaction flag
    // alone. The later hit on front, still at 0.02, confirms that the limit lies between 0.005 and
    // 0.02.
    front->setAlpha(0.02);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root.hitTest(QPointF(15, 15), nullptr), back);
    // Image views and labels take no touches: the view below gets them.
    front->setUserInteractionEnabled(true);
    auto* image = new UIImageView(QRectF(40, 40, 20, 20));
    front->addSubview(image);
    EXPECT_EQ(root.hitTest(QPointF(45, 45), nullptr), front);
    // A subview outside its superview's bounds is not hit.
    auto* outside = new UIView(QRectF(150, 0, 20, 20));
    front->addSubview(outside);
    // The point is outside the root's own 100 x 100 bounds as well, so there is no view to fall
    // back on and the answer is null.
    EXPECT_EQ(root.hitTest(QPointF(155, 5), nullptr), nullptr);
}

TEST(UIViewWindow, OnlyInAShownViewport) {
    ApplicationWindow window;
    auto* viewport = new UIViewport(UIViewport::Kind::raster);
    window.setCentralWidget(viewport);
    auto* view = new UIView(QRectF(0, 0, 10, 10));
    UIView loose;
    viewport->rootView()->addSubview(view);
    // Being in a viewport's tree is not enough: the window is reported once the viewport is shown
    // and goes back to null as soon as it is hidden.
    EXPECT_EQ(view->window(), nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(view->window(), static_cast<UIWindow*>(&window));
    EXPECT_EQ(view->viewport(), viewport);
    EXPECT_EQ(loose.window(), nullptr);
    viewport->hide();
    EXPECT_EQ(view->window(), nullptr);
    // The root view follows the viewport's size.
    viewport->show();
    window.resize(500, 300);
    // The resize may reach the viewport and its root view only after events have run, so the sizes
    // are polled rather than compared at once.
    ASSERT_TRUE(test::waitUntil(
        [&] { return viewport->rootView()->bounds().width() == viewport->width(); }));
}

TEST(UIViewContentMode, ContentRectsByMode) {
    QRectF bounds(0, 0, 200, 100);
    QSizeF size(50, 50);
    EXPECT_EQ(contentRectForMode(UIViewContentMode::scaleToFill, size, bounds), bounds);
    // Fit takes the smaller of the ratios 200 / 50 = 4 and 100 / 50 = 2, giving 100 x 100 centred
    // at x = 50. Fill takes the larger, giving 200 x 200, which sticks out by 50 above and below;
    // hence the negative y.
    EXPECT_EQ(contentRectForMode(UIViewContentMode::scaleAspectFit, size, bounds),
              QRectF(50, 0, 100, 100));
    EXPECT_EQ(contentRectForMode(UIViewContentMode::scaleAspectFill, size, bounds),
              QRectF(0, -50, 200, 200));
    EXPECT_EQ(contentRectForMode(UIViewContentMode::center, size, bounds), QRectF(75, 25, 50, 50));
    EXPECT_EQ(contentRectForMode(UIViewContentMode::bottomRight, size, bounds),
              QRectF(150, 50, 50, 50));
}

TEST(UIViewContents, StretchedWithNearestOrLinearFiltering) {
    Screen screen;
    QImage checker(2, 1, QImage::Format_ARGB32_Premultiplied);
    checker.setPixelColor(0, 0, Qt::white);
    checker.setPixelColor(1, 0, Qt::black);
    auto* view = new UIView(QRectF(0, 0, 400, 400));
    view->layer()->setContents(checker);
    view->layer()->setMagnificationFilter(CALayerContentsFilter::nearest);
    screen.viewport.rootView()->addSubview(view);
    QImage nearest = screen.render();
    // Each source pixel is stretched to 200 points, so the colours meet at x = 200. Nearest
    // filtering must switch there without a blend, which is why the samples sit right beside it.
    EXPECT_EQ(nearest.pixelColor(199, 10), QColor(Qt::white));
    EXPECT_EQ(nearest.pixelColor(201, 10), QColor(Qt::black));
    view->layer()->setMagnificationFilter(CALayerContentsFilter::linear);
    QImage linear = screen.render();
    int middle = qGray(linear.pixel(200, 10));
    // Linear filtering gives a grey about halfway between white and black at the seam. The wide
    // range leaves room for rounding and sampling offsets but still rules out either pure colour.
    EXPECT_GT(middle, 60);
    EXPECT_LT(middle, 200);
}

}  // namespace
}  // namespace vorla
