// The scroll view: clamping under insets, wheel notches and pixel deltas
// offered innermost first, drags with fling and rubber band, a press in the
// content moved 9 or 11 points, controls that track drags, the indicators,
// and the keys.
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/internal/ScrollIndicator.h"
#include "platform/ui/internal/ScrollMotion.h"

#include "ListTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorla {
namespace {

using test::ShownViewport;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ScrollViewOffsets, LimitsAndClampingUnderInsets) {
    struct Case {
        QSizeF content;
        QMarginsF inset;
        QPointF asked;
        QPointF min;
        QPointF max;
        QPointF clamped;
    };
    const Case cases[] = {
        // Content taller than the view: from 0 to content - view.
        {{400, 1000}, {}, {0, 700}, {0, 0}, {0, 600}, {0, 600}},
        // Insets widen the range on both ends.
        {{400, 1000}, {0, 64, 0, 44}, {0, -100}, {0, -64}, {0, 644}, {0, -64}},
        {{400, 1000}, {0, 64, 0, 44}, {0, 900}, {0, -64}, {0, 644}, {0, 644}},
        // Shorter content sits at the top inset and cannot move.
        {{400, 100}, {0, 20, 0, 0}, {0, 50}, {0, -20}, {0, -20}, {0, -20}},
        // Wider content scrolls sideways; NaN counts as the minimum.
        {{900, 400}, {10, 0, 10, 0}, {nan, 0}, {-10, 0}, {510, 0}, {-10, 0}},
    };
    for (const Case& c : cases) {
        UIScrollView view(QRectF(0, 0, 400, 400));
        view.setContentSize(c.content);
        view.setContentInset(c.inset);
        EXPECT_EQ(view.minimumContentOffset(), c.min);
        EXPECT_EQ(view.maximumContentOffset(), c.max);
        EXPECT_EQ(view.clampedContentOffset(c.asked), c.clamped);
    }
}

TEST(ScrollViewOffsets, BadSizesCountAsZeroAndShrinkingContentPullsTheOffsetIn) {
    UIScrollView view(QRectF(0, 0, 400, 400));
    view.setContentSize(QSizeF(-5, nan));
    EXPECT_EQ(view.contentSize(), QSizeF(0, 0));
    view.setContentInset(QMarginsF(nan, -3, 0, 0));
    EXPECT_EQ(view.contentInset(), QMarginsF());

    view.setContentSize(QSizeF(400, 2000));
    view.setContentOffset(QPointF(0, 1500));
    EXPECT_EQ(view.contentOffset(), QPointF(0, 1500));  // code is taken as given
    view.setContentOffset(QPointF(0, nan));
    EXPECT_EQ(view.contentOffset(), QPointF(0, 1500));
    view.setContentSize(QSizeF(400, 1000));
    EXPECT_EQ(view.contentOffset(), QPointF(0, 600));
    view.setFrame(QRectF(0, 0, 400, 800));  // a taller view: less to scroll
    EXPECT_EQ(view.contentOffset(), QPointF(0, 200));
}

TEST(ScrollMotionArithmetic, RubberBandAndFlingDistance) {
    using internal::rubberBand;
    EXPECT_EQ(rubberBand(0, 400), 0);
    EXPECT_LT(rubberBand(100, 400), 100);
    EXPECT_GT(rubberBand(100, 400), 40);
    EXPECT_LT(rubberBand(1e9, 400), 400);
    EXPECT_EQ(rubberBand(-100, 400), -rubberBand(100, 400));
    EXPECT_NEAR(internal::rubberBandInverse(rubberBand(123, 400), 400), 123, 1e-9);
    // v0 / -ln(0.998), less the stop speed's share: about 500 points a
    // second of speed.
    EXPECT_NEAR(internal::flingDistance(1000), (1 - 0.01) / -std::log(0.998), 1e-9);
    EXPECT_EQ(internal::flingDistance(-1000), -internal::flingDistance(1000));
    EXPECT_EQ(internal::flingDistance(5), 0);
}

// A view that writes down the wheel events it takes, as the map view does.
class WheelTaker : public UIView {
  public:
    using UIView::UIView;
    bool scrollWheel(const QWheelEvent&) override {
        ++taken;
        return true;
    }
    int taken = 0;
};

// A control that moves itself when dragged (a slider's thumb).
class DragControl : public UIControl {
  public:
    using UIControl::UIControl;
    bool tracksDrags() const override { return true; }
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override {
        ++moves;
        UIControl::touchesMoved(touches, event);
    }
    int moves = 0;
};

class ScrollInput : public ShownViewport {
  protected:
    void SetUp() override {
        ShownViewport::SetUp();
        scroll = new UIScrollView(QRectF(0, 0, 400, 400));
        scroll->setContentSize(QSizeF(400, 4000));
        root()->addSubview(scroll);
    }
    double y() const { return scroll->contentOffset().y(); }
    // Drags from `from` by `by` in `steps` moves of 10 ms each.
    void drag(QPointF from, QPointF by, int steps = 5) {
        press(from);
        for (int i = 1; i <= steps; ++i) {
            tick(0.010);
            move(from + by * (double(i) / steps));
        }
        release(from + by);
    }
    double notch() const { return QApplication::wheelScrollLines() * UIScrollView::lineStep; }

    UIScrollView* scroll = nullptr;
};

TEST_F(ScrollInput, NotchesGlideAndAddUpPixelDeltasMoveAtOnce) {
    EXPECT_TRUE(wheel({200, 200}, {0, -120}));
    EXPECT_EQ(y(), 0);  // it glides
    run(64);
    EXPECT_GT(y(), 0);
    EXPECT_LT(y(), notch());
    EXPECT_TRUE(wheel({200, 200}, {0, -120}));  // adds to the glide's target
    run(300);
    EXPECT_DOUBLE_EQ(y(), 2 * notch());

    EXPECT_TRUE(wheel({200, 200}, {}, {0, -30}));
    EXPECT_DOUBLE_EQ(y(), 2 * notch() + 30);
    EXPECT_TRUE(wheel({200, 200}, {}, {0, 500}));  // clamped at the top
    EXPECT_EQ(y(), 0);
}

TEST_F(ScrollInput, WheelGoesInnermostFirstAndOnAtAnEdge) {
    auto* inner = new UIScrollView(QRectF(0, 0, 400, 200));
    inner->setContentSize(QSizeF(400, 300));
    scroll->addSubview(inner);
    auto* map = new WheelTaker(QRectF(0, 300, 400, 100));
    scroll->addSubview(map);

    EXPECT_TRUE(wheel({200, 100}, {}, {0, -60}));
    EXPECT_EQ(inner->contentOffset().y(), 60);
    EXPECT_EQ(y(), 0);
    EXPECT_TRUE(wheel({200, 100}, {}, {0, -60}));  // 40 left in the inner view
    EXPECT_EQ(inner->contentOffset().y(), 100);
    EXPECT_TRUE(wheel({200, 100}, {}, {0, -60}));  // the inner view is at its end
    EXPECT_EQ(inner->contentOffset().y(), 100);
    EXPECT_EQ(y(), 60);

    // The map view takes its wheel; the scroll view around it stays.
    scroll->setContentOffset(QPointF(0, 0));
    EXPECT_TRUE(wheel({200, 350}, {0, -120}));
    EXPECT_EQ(map->taken, 1);
    run(300);
    EXPECT_EQ(y(), 0);

    // Up at the top: no view can move, the event is left to the widgets.
    EXPECT_FALSE(wheel({200, 250}, {0, 120}));
    // Ctrl+wheel belongs to the screens.
    EXPECT_FALSE(wheel({200, 250}, {0, -120}, {}, Qt::ControlModifier));
    run(300);
    EXPECT_EQ(y(), 0);
}

TEST_F(ScrollInput, DragFollowsOneToOneThenFlingsAndStops) {
    press({200, 300});
    tick(0.010);
    move({200, 280});
    tick(0.010);
    move({200, 200});
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(y(), 100);
    // Held still before letting go: no fling.
    tick(0.3);
    release({200, 200});
    run(100);
    EXPECT_EQ(y(), 100);

    // 100 points in 50 ms: 2000 points a second.
    drag({200, 300}, {0, -100});
    double released = y();
    EXPECT_EQ(released, 200);
    EXPECT_TRUE(scroll->isDecelerating());
    run(4000);
    EXPECT_FALSE(scroll->isDecelerating());
    double glide = y() - released;
    EXPECT_NEAR(glide, internal::flingDistance(2000), 0.15 * internal::flingDistance(2000));
}

TEST_F(ScrollInput, PressStopsAFling) {
    drag({200, 300}, {0, -100});
    run(100);
    double at = y();
    EXPECT_TRUE(scroll->isDecelerating());
    press({200, 200});
    EXPECT_FALSE(scroll->isDecelerating());
    run(500);
    EXPECT_EQ(y(), at);
    release({200, 200});
}

TEST_F(ScrollInput, RubberBandPastTheEdgesAndBackIn) {
    press({200, 100});
    tick(0.010);
    move({200, 150});
    tick(0.010);
    move({200, 200});
    EXPECT_LT(y(), -30);
    EXPECT_GT(y(), -100);  // the band gives less than the finger
    EXPECT_DOUBLE_EQ(y(), internal::rubberBand(-100, 400));
    tick(0.3);
    release({200, 200});
    run(1000);
    EXPECT_EQ(y(), 0);

    // A fast fling near the end runs past it and comes back to it.
    scroll->setContentOffset(QPointF(0, 3500));
    drag({200, 350}, {0, -300}, 3);
    double furthest = 0;
    for (int i = 0; i < 60; ++i) {
        run(16);
        furthest = std::max(furthest, y());
    }
    EXPECT_GT(furthest, 3600);
    EXPECT_EQ(y(), 3600);

    scroll->setBounces(false);
    scroll->setContentOffset(QPointF(0, 0));
    press({200, 100});
    move({200, 200});
    EXPECT_EQ(y(), 0);
    release({200, 200});
}

TEST_F(ScrollInput, APressInTheContentMovedNineOrElevenPoints) {
    struct Case {
        int moved;
        int clicks;
        double offset;
    };
    for (Case c : {Case{9, 1, 0}, Case{11, 0, 11}}) {
        SCOPED_TRACE(c.moved);
        auto* button = new UIButton(UIButtonType::system, QRectF(100, 100, 200, 100));
        scroll->addSubview(button);
        int clicks = 0;
        button->addAction(UIControlEvents::touchUpInside, [&](QObject*) { ++clicks; });
        scroll->setContentOffset(QPointF(0, 0));
        press({200, 150});
        tick(0.3);
        move({200, 150.0 - c.moved});
        tick(0.3);
        release({200, 150.0 - c.moved});
        run(100);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(y(), c.offset);
        delete button;
    }
}

TEST_F(ScrollInput, ADragOnAControlThatTracksDragsMovesTheControl) {
    auto* control = new DragControl(QRectF(100, 100, 200, 50));
    scroll->addSubview(control);
    drag({200, 120}, {0, -60});
    EXPECT_EQ(y(), 0);
    EXPECT_EQ(control->moves, 5);
    // An ordinary control scrolls.
    auto* plain = new UIControl(QRectF(100, 200, 200, 50));
    scroll->addSubview(plain);
    drag({200, 220}, {0, -60});
    EXPECT_EQ(y(), 60);
}

TEST_F(ScrollInput, IndicatorShowsItCanBeDraggedAndAPressBesideItPages) {
    auto* indicator = static_cast<internal::ScrollIndicator*>(scroll->verticalScrollIndicator());
    EXPECT_EQ(indicator->alpha(), 0);
    EXPECT_TRUE(scroll->horizontalScrollIndicator()->isHidden());  // nothing to scroll sideways
    wheel({200, 200}, {}, {0, -1});
    EXPECT_EQ(indicator->alpha(), 1);
    // The thumb: a tenth of the track for a tenth of the content.
    QRectF thumb = indicator->thumbRect();
    EXPECT_NEAR(thumb.height(), indicator->bounds().height() / 10, 1);

    QPointF grab = indicator->convertPointToView(thumb.center(), nullptr);  // in the viewport
    press(grab);
    tick(0.016);
    move(grab + QPointF(0, 50));
    release(grab + QPointF(0, 50));
    double travel = indicator->bounds().height() - thumb.height();
    EXPECT_NEAR(y(), 1 + 50 * 3600 / travel, 1);

    // A press below the thumb pages down.
    double before = y();
    QPointF below = indicator->convertPointToView(
        QPointF(indicator->bounds().width() / 2, indicator->bounds().height() - 3), nullptr);
    click(below);
    run(300);
    EXPECT_DOUBLE_EQ(y(), before + 400 - UIScrollView::lineStep);
}

TEST_F(ScrollInput, KeysGoToTheScrollViewUsedLast) {
    EXPECT_FALSE(key(Qt::Key_Down));  // none used yet
    wheel({200, 200}, {}, {0, -10});
    EXPECT_TRUE(key(Qt::Key_Down));
    run(300);
    EXPECT_EQ(y(), 10 + UIScrollView::lineStep);
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        double expected;
    };
    const Case cases[] = {
        {Qt::Key_PageDown, {}, 50 + 360},
        {Qt::Key_Space, Qt::ShiftModifier, 50},
        {Qt::Key_Space, {}, 50 + 360},
        {Qt::Key_End, {}, 3600},
        {Qt::Key_Home, {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(key(c.key, c.mods));
        run(300);
        EXPECT_EQ(y(), c.expected) << c.key;
    }
    EXPECT_FALSE(key(Qt::Key_Up));                       // at the top already
    EXPECT_FALSE(key(Qt::Key_Down, Qt::ShiftModifier));  // the screens' zoom
    scroll->setHidden(true);
    EXPECT_FALSE(key(Qt::Key_Down));
}

}  // namespace
}  // namespace vorla
