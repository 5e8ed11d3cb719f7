// Raw touches and recognisers, driven by QTest mouse and touch events and
// synthesised touchpad gestures on a shown viewport: state sequences, tap
// against pan at 9 and 11 points, the pan's translation on a tilted view reset
// on every event, disabling mid-pan, long press, pinch, exclusivity, tap
// counts.
#include "platform/ui/MediaTime.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIHoverGestureRecognizer.h"
#include "platform/ui/UILongPressGestureRecognizer.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewport.h"

#include "TestSupport.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace vorla {
namespace {

using States = std::vector<UIGestureRecognizerState>;
// Short names for the states, so that the expected sequences below read as plain lists.
constexpr auto possible = UIGestureRecognizerState::possible;
constexpr auto began = UIGestureRecognizerState::began;
constexpr auto changed = UIGestureRecognizerState::changed;
constexpr auto ended = UIGestureRecognizerState::ended;
constexpr auto cancelled = UIGestureRecognizerState::cancelled;

// A view that writes down its raw touches.
class TouchView : public UIView {
  public:
    using UIView::UIView;
    // The overrides only record and don't call the base class. The number after the name is how
    // many touches came in that call, so two fingers moving together give "moved2".
    void touchesBegan(const UITouchSet& touches, UIEvent*) override { note("began", touches); }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override { note("moved", touches); }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override { note("ended", touches); }
    void touchesCancelled(const UITouchSet& touches, UIEvent*) override {
        note("cancelled", touches);
    }
    void note(const std::string& what, const UITouchSet& touches) {
        calls.push_back(what + std::to_string(touches.size()));
        if (!touches.empty()) {
            // Only the first touch is recorded, with its location in this view's own coordinates.
            // An empty set would add to calls alone, so the three lists share indexes only while
            // every call brings a touch.
            tapCounts.push_back(touches.front()->tapCount());
            locations.push_back(touches.front()->locationInView(this));
        }
    }
    std::vector<std::string> calls;
    std::vector<int> tapCounts;
    std::vector<QPointF> locations;
};

// Shows a viewport filled by one recording view. Tests send input through press, move and release,
// then compare the raw calls in target with the recogniser states gathered in states.
class Touches : public ::testing::Test {
  protected:
    void SetUp() override {
        viewport.resize(600, 600);
        viewport.show();
        // Input is sent only once the window is on screen. If it never appears, the fatal failure
        // leaves SetUp before target is made, and the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
        // The view starts at the origin and fills the viewport, so a point sent to the surface is
        // the same point in target.
        target = new TouchView(QRectF(0, 0, 600, 600));
        viewport.rootView()->addSubview(target);
    }
    QWidget* surface() { return viewport.viewport(); }
    void press(QPoint p) { QTest::mousePress(surface(), Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(surface(), p); }
    void release(QPoint p) { QTest::mouseRelease(surface(), Qt::LeftButton, {}, p); }
    // Attaches a recogniser to the given view, or to target when none is given, and returns it
    // with its concrete type so that the test can still configure it.
    template <class R>
    R* add(std::unique_ptr<R> recognizer, UIView* view = nullptr) {
        R* raw = recognizer.release();
        // The state is read during the call, because a recogniser is back at possible once the
        // touch is over. All recognisers added here write to the same list, so a test with several
        // sees their calls mixed.
        raw->addTarget([this](UIGestureRecognizer* r) { states.push_back(r->state()); });
        (view != nullptr ? view : target)->addGestureRecognizer(raw);
        return raw;
    }

    UIViewport viewport{UIViewport::Kind::raster};
    TouchView* target = nullptr;
    States states;
};

TEST_F(Touches, MouseIsOneTouchWithPhasesAndLocations) {
    press({100, 100});
    move({120, 110});
    release({130, 115});
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began1", "moved1", "ended1"}));
    EXPECT_EQ(target->locations.back(), QPointF(130, 115));
}

// Quick taps at one place count up, and a tap elsewhere starts again at one.
TEST_F(Touches, TapCountsOneTwoThreeThenAgainOne) {
    for (int i = 0; i < 3; ++i) {
        press({200, 200});
        release({200, 200});
    }
    press({400, 400});  // far away: a new count
    release({400, 400});
    // Inside this test the name hides the state constant. The list keeps the tap count of each
    // touch as it began, leaving out the entries for its end.
    std::vector<int> began;
    for (std::size_t i = 0; i < target->calls.size(); ++i)
        if (target->calls[i] == "began1")
            began.push_back(target->tapCounts[i]);
    EXPECT_EQ(began, (std::vector<int>{1, 2, 3, 1}));
}

// Touches take their timestamps from the replaceable clock at the moment they arrive. The time
// moves from 1000 to 1234.5 after the view is in place, so a value read earlier would show.
TEST_F(Touches, MediaTimeCanBeReplacedAndTimestampsFollowIt) {
    double now = 1000;
    setMediaTimeSourceForTesting([&] { return now; });
    struct Stamp : UIView {
        using UIView::UIView;
        void touchesBegan(const UITouchSet& t, UIEvent*) override {
            stamp = t.front()->timestamp();
        }
        double stamp = 0;
    };
    auto* view = new Stamp(QRectF(0, 0, 50, 50));
    // Added after target and therefore above it, this small view receives the press at (10, 10).
    viewport.rootView()->addSubview(view);
    now = 1234.5;
    press({10, 10});
    release({10, 10});
    // The source refers to the local variable now, so it has to be taken out before the test
    // returns. An empty function brings back the default clock, which the last check reads.
    setMediaTimeSourceForTesting({});
    EXPECT_EQ(view->stamp, 1234.5);
    EXPECT_GT(mediaTime(), 0);
}

// How far the finger travels, in points, and whether that should still count as a tap.
struct TapPanCase {
    int distance;
    bool tapExpected;
};

class TapAgainstPan : public Touches, public ::testing::WithParamInterface<TapPanCase> {};

// A tap and a pan watch the same touch, and the distance decides which one is recognised; the
// other must stay silent.
TEST_P(TapAgainstPan, TenPointsDecide) {
    int tapped = 0;
    int panBegan = 0;
    // The handler counts only the ended state, since a call for another state is not a completed
    // tap.
    auto* tap = add(std::make_unique<UITapGestureRecognizer>(
        [&](UIGestureRecognizer* r) { tapped += r->state() == ended; }));
    auto* pan = add(std::make_unique<UIPanGestureRecognizer>(
        [&](UIGestureRecognizer* r) { panBegan += r->state() == began; }));
    press({100, 100});
    // The distance is covered in two steps, and the first stays under ten points in both cases: 9
    // / 2 gives 4 and 11 / 2 gives 5. The pan can therefore begin only on the second move, at 11
    // points.
    move({100 + GetParam().distance / 2, 100});
    move({100 + GetParam().distance, 100});
    release({100 + GetParam().distance, 100});
    EXPECT_EQ(tapped, GetParam().tapExpected ? 1 : 0);
    EXPECT_EQ(panBegan, GetParam().tapExpected ? 0 : 1);
    // Either way the view's touch ends in a cancel once a recogniser took it.
    EXPECT_EQ(target->calls.back(), "cancelled1");
    EXPECT_EQ(tap->state(), possible);
    EXPECT_EQ(pan->state(), possible);
}

INSTANTIATE_TEST_SUITE_P(Distances, TapAgainstPan,
                         ::testing::Values(TapPanCase{9, true}, TapPanCase{11, false}),
                         [](const ::testing::TestParamInfo<TapPanCase>& info) {
                             // The suffix becomes part of the test's name, such as moved9points,
                             // so it must be unique and hold only letters, digits or underscores.
                             return "moved" + std::to_string(info.param.distance) + "points";
                         });

TEST_F(Touches, PanStatesAndTranslationOnATiltedViewResetEveryEvent) {
    // A plane tilted by 40 degrees; the handler moves it by each translation,
    // as the map screen does, and resets the translation.
    auto* plane = new UIView(QRectF(0, 0, 600, 600));
    // The layer turns about its centre, so the press at (300, 300) lands on the tilt axis, at the
    // middle of the plane.
    plane->setCenter(QPointF(300, 300));
    CATransform3D tilt = CATransform3DIdentity;
    // The perspective term goes in before the rotation, which is then applied ahead of it, so the
    // turned plane is seen from 1 / 0.002 = 500 points away.
    tilt.m34 = -0.002;
    tilt = CATransform3DRotate(tilt, 40.0 / 180 * std::numbers::pi, 1, 0, 0);
    plane->layer()->setTransform(tilt);
    target->addSubview(plane);
    QPointF offset(0, 0);
    std::vector<QPointF> steps;
    auto* pan = add(std::make_unique<UIPanGestureRecognizer>(), plane);
    pan->addTarget([&](UIGestureRecognizer* r) {
        auto* p = static_cast<UIPanGestureRecognizer*>(r);
        // The order matters: read the movement, add it to the offset, move the plane, then reset.
        // Without the reset the next event would bring the earlier movement again and the offset
        // would count it twice.
        QPointF t = p->translationInView(plane);
        steps.push_back(t);
        offset += t;
        // Built from the untouched tilt and the whole offset each time, so the steps don't pile up
        // in the matrix. The shift applies before the tilt and so runs along the plane.
        plane->layer()->setTransform(CATransform3DTranslate(tilt, offset.x(), offset.y(), 0));
        p->setTranslation(QPointF(0, 0), plane);
    });
    press({300, 300});
    for (int y = 300; y >= 200; y -= 20)
        move({300, y});
    release({300, 200});
    // The first move stays at 300 and brings no movement. 280 is 20 points away and begins the
    // pan, 260 to 200 give the four changes, and the release ends it.
    EXPECT_EQ(states, (States{began, changed, changed, changed, changed, ended}));
    // Each event brings only its own movement, in the plane's coordinates:
    // the finger's point on the plane stays under the finger.
    QPointF underFinger = plane->convertPointFromView(QPointF(300, 200), nullptr);
    // The press was at the middle of the plane. For that point to end under the finger, the first
    // translation must include the distance covered before the pan began.
    QPointF grabbed = plane->bounds().center();
    EXPECT_NEAR(underFinger.x(), grabbed.x(), 1e-6);
    EXPECT_NEAR(underFinger.y(), grabbed.y(), 1e-6);
    // The finger moves 20 points per event, more once projected onto the tilted plane but below
    // 60. A translation still counted from the press would exceed that over the 100-point drag.
    for (const QPointF& step : steps)
        EXPECT_LE(std::abs(step.y()), 60);
}

TEST_F(Touches, DisablingMidPanCancelsAndIgnoresThatTouch) {
    auto* pan = add(std::make_unique<UIPanGestureRecognizer>());
    press({100, 100});
    move({100, 130});
    move({100, 160});
    // Disabling reports cancelled at once, within this call, and leaves the recogniser at
    // possible.
    pan->setEnabled(false);
    EXPECT_EQ(pan->state(), possible);
    // Enabling it again doesn't pick the current touch back up: the move to 200 is well past the
    // threshold and still adds no state.
    pan->setEnabled(true);
    move({100, 200});
    release({100, 200});
    EXPECT_EQ(states, (States{began, changed, cancelled}));
    // A new touch is seen again.
    press({100, 100});
    // A single move of 50 points is enough to begin, so this second pan has no changed state.
    move({100, 150});
    release({100, 150});
    EXPECT_EQ(states, (States{began, changed, cancelled, began, ended}));
}

TEST_F(Touches, VelocityOverTheLastTenthOfASecond) {
    double now = 50;
    setMediaTimeSourceForTesting([&] { return now; });
    auto* pan = add(std::make_unique<UIPanGestureRecognizer>());
    QPointF velocity;
    // The handler overwrites the value on every call, so the one checked below is the velocity at
    // release.
    pan->addTarget([&](UIGestureRecognizer*) { velocity = pan->velocityInView(target); });
    press({100, 100});
    for (int i = 1; i <= 10; ++i) {
        now += 0.02;
        move({100 + i * 4, 100});  // 200 points per second
    }
    // The finger rests for 0.02 s before lifting. The last 0.1 s then reaches back to the sixth
    // move, at x = 124, and 140 - 124 = 16 points in 0.1 s gives 160, not the 200 of the steady
    // drag.
    now += 0.02;
    release({140, 100});
    // The clock refers to a local variable and must be replaced before the test ends.
    setMediaTimeSourceForTesting({});
    EXPECT_NEAR(velocity.x(), 160, 15);
    EXPECT_NEAR(velocity.y(), 0, 1e-9);
}

TEST_F(Touches, LongPressBeginsAfterItsDurationAndFailsTheTap) {
    int taps = 0;
    add(std::make_unique<UITapGestureRecognizer>(
        [&](UIGestureRecognizer* r) { taps += r->state() == ended; }));
    auto* longPress = add(std::make_unique<UILongPressGestureRecognizer>());
    longPress->setMinimumPressDuration(0.05);
    press({100, 100});
    // No event is sent while waiting, so the recogniser has to begin on its own when its time has
    // passed.
    ASSERT_TRUE(test::waitUntil([&] { return longPress->state() == began; }, 2000));
    // Three points would be too short to start a pan, but once the long press has begun this
    // movement is reported as changed.
    move({103, 100});
    release({103, 100});
    EXPECT_EQ(taps, 0);
    // The tap recogniser logs to the same list, so the exact sequence also shows that it reported
    // nothing.
    EXPECT_EQ(states, (States{began, changed, ended}));
    // Moving too far before the time fails it.
    states.clear();
    // The longer duration leaves time to move 15 points and lift before the press could begin.
    // That distance rules out the tap too, so the shared list stays empty.
    longPress->setMinimumPressDuration(0.3);
    press({100, 100});
    move({100, 115});
    release({100, 115});
    EXPECT_TRUE(states.empty());
}

// The scale is the distance between the fingers divided by their distance at the press: 140 / 100
// = 1.4, then 200 / 100 = 2. The release makes the third call.
TEST_F(Touches, PinchFromTouchScreenFingers) {
    auto device = std::unique_ptr<QPointingDevice>(QTest::createTouchDevice());
    auto* pinch = add(std::make_unique<UIPinchGestureRecognizer>());
    std::vector<double> scales;
    pinch->addTarget([&](UIGestureRecognizer*) { scales.push_back(pinch->scale()); });
    // Each sequence is a temporary that sends its event when the statement ends, so both fingers
    // go down, move or lift in one event.
    QTest::touchEvent(surface(), device.get()).press(0, {200, 300}).press(1, {300, 300});
    QTest::touchEvent(surface(), device.get()).move(0, {180, 300}).move(1, {320, 300});
    QTest::touchEvent(surface(), device.get()).move(0, {150, 300}).move(1, {350, 300});
    QTest::touchEvent(surface(), device.get()).release(0, {150, 300}).release(1, {350, 300});
    EXPECT_EQ(states, (States{began, changed, ended}));
    ASSERT_EQ(scales.size(), 3u);
    EXPECT_NEAR(scales[0], 1.4, 1e-9);
    EXPECT_NEAR(scales[1], 2.0, 1e-9);
    // The view saw two touches begin and then lost them to the pinch.
    EXPECT_EQ(target->calls.front(), "began1");  // one only: not multiple-touch
}

TEST_F(Touches, SettableScaleMeasuresFromThen) {
    auto device = std::unique_ptr<QPointingDevice>(QTest::createTouchDevice());
    auto* pinch = add(std::make_unique<UIPinchGestureRecognizer>());
    std::vector<double> scales;
    pinch->addTarget([&](UIGestureRecognizer*) {
        scales.push_back(pinch->scale());
        // Setting 1 makes the current spread the new base. The first move gives 200 / 100 = 2 and
        // the second 300 / 200 = 1.5; measured from the press it would be 3.
        pinch->setScale(1);
    });
    QTest::touchEvent(surface(), device.get()).press(0, {200, 300}).press(1, {300, 300});
    QTest::touchEvent(surface(), device.get()).move(0, {150, 300}).move(1, {350, 300});
    QTest::touchEvent(surface(), device.get()).move(0, {100, 300}).move(1, {400, 300});
    QTest::touchEvent(surface(), device.get()).release(0, {100, 300}).release(1, {400, 300});
    // The release may add a call of its own, so only the two moves are required and checked.
    ASSERT_GE(scales.size(), 2u);
    EXPECT_NEAR(scales[0], 2.0, 1e-9);
    EXPECT_NEAR(scales[1], 1.5, 1e-9);
}

// Delivers a two-finger touchpad gesture straight to the widget. sendEvent returns after the event
// is handled and doesn't take ownership, so the event can live on the stack.
void sendNativeGesture(QWidget* widget, Qt::NativeGestureType type, QPointF at, double value) {
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              widget->mapToGlobal(at), value, QPointF());
    QCoreApplication::sendEvent(widget, &event);
}

TEST_F(Touches, TouchpadPinchDrivesThePinchRecognizer) {
    auto* pinch = add(std::make_unique<UIPinchGestureRecognizer>());
    double scale = 0;
    QPointF where;
    pinch->addTarget([&](UIGestureRecognizer*) {
        scale = pinch->scale();
        where = pinch->locationInView(target);
        // Checked inside the handler, while the gesture is under way: a touchpad reports no
        // separate fingers, yet the recogniser has to count two.
        EXPECT_EQ(pinch->numberOfTouches(), 2);
    });
    sendNativeGesture(surface(), Qt::BeginNativeGesture, {250, 260}, 0);
    // A zoom value is a relative step, so the factors multiply: 1.25 x 1.2 = 1.5, where adding the
    // steps would give 1.45. The begin event makes no call; the first zoom does.
    sendNativeGesture(surface(), Qt::ZoomNativeGesture, {250, 260}, 0.25);
    sendNativeGesture(surface(), Qt::ZoomNativeGesture, {250, 260}, 0.2);
    sendNativeGesture(surface(), Qt::EndNativeGesture, {250, 260}, 0);
    EXPECT_EQ(states, (States{began, changed, ended}));
    EXPECT_NEAR(scale, 1.25 * 1.2, 1e-9);
    EXPECT_EQ(where, QPointF(250, 260));
    EXPECT_EQ(pinch->state(), possible);
}

TEST_F(Touches, TouchpadPinchWithoutRecognizerIsTwoTouchesAboutThePointer) {
    // Without this the view would receive only one of the two touches, as in the touch screen
    // pinch above.
    target->setMultipleTouchEnabled(true);
    sendNativeGesture(surface(), Qt::BeginNativeGesture, {300, 300}, 0);
    // A step of 1.0 means a factor of 1 + 1 = 2, so the touches go from 250 and 350 to 200 and
    // 400, and the first of them is the one recorded.
    sendNativeGesture(surface(), Qt::ZoomNativeGesture, {300, 300}, 1.0);
    sendNativeGesture(surface(), Qt::EndNativeGesture, {300, 300}, 0);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began2", "moved2", "ended2"}));
    // Spread doubled around the pointer: 100 points apart, then 200.
    EXPECT_EQ(target->locations.back(), QPointF(200, 300));
}

// Two pans, one on the view and one on the root around it, pass their threshold on the same move.
// The inner one takes the touch and the outer one is never called.
TEST_F(Touches, ExclusiveFirstToBeginWinsAndCancelsRawTouches) {
    auto* one = add(std::make_unique<UIPanGestureRecognizer>());
    auto* other = add(std::make_unique<UIPanGestureRecognizer>(), viewport.rootView());
    int otherCalls = 0;
    other->addTarget([&](UIGestureRecognizer*) { ++otherCalls; });
    press({100, 100});
    move({100, 150});
    move({100, 200});
    release({100, 200});
    EXPECT_EQ(one->state(), possible);
    EXPECT_EQ(otherCalls, 0);
    // The second move and the release leave no entry: after the cancel the view hears nothing more
    // of that touch.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began1", "cancelled1"}));
    // Without cancelling, the view keeps getting its touches.
    target->calls.clear();
    // The pan is still attached and the move is long enough for it, but now the raw touches
    // continue to their normal end.
    one->setCancelsTouchesInView(false);
    press({100, 100});
    move({100, 150});
    release({100, 150});
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began1", "moved1", "ended1"}));
}

TEST_F(Touches, ButtonSendsTouchUpInsideOnlyInside) {
    auto* button = new UIButton(UIButtonType::system, QRectF(100, 100, 80, 40));
    button->setTitle("Go", UIControlState::normal);
    int pressed = 0;
    button->addAction(UIControlEvents::touchUpInside, [&](QObject* sender) {
        EXPECT_EQ(sender, button);
        ++pressed;
    });
    target->addSubview(button);
    press({120, 110});
    // The highlight follows the touch: it is on straight after the press and off again once the
    // finger lifts.
    EXPECT_TRUE(button->isHighlighted());
    release({125, 115});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(pressed, 1);
    // Dragged far away before lifting: no action.
    press({120, 110});
    // The touch began on the button but lifts far outside its 80 by 40 points, so the count stays
    // at one.
    move({400, 400});
    release({400, 400});
    EXPECT_EQ(pressed, 1);
    // A disabled button lets the touch through to the view behind.
    button->setEnabled(false);
    // Emptied so that the first entry can only come from the press that passes through the
    // disabled button.
    target->calls.clear();
    press({120, 110});
    release({120, 110});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(target->calls.front(), "began1");
}

// A button inside a view with tap recognisers keeps a single tap to itself, so one press can't
// trigger both the button and the view.
TEST_F(Touches, AButtonKeepsItsSingleTapFromTheTapRecognizerAroundIt) {
    auto* button = new UIButton(UIButtonType::system, QRectF(100, 100, 80, 40));
    button->setTitle("Next", UIControlState::normal);
    int pressed = 0;
    button->addAction(UIControlEvents::touchUpInside, [&](QObject*) { ++pressed; });
    target->addSubview(button);
    auto* tap = add(std::make_unique<UITapGestureRecognizer>());
    auto* doubleTap = add(std::make_unique<UITapGestureRecognizer>());
    doubleTap->setNumberOfTapsRequired(2);
    int taps = 0;
    int doubleTaps = 0;
    // These count every call whatever its state, so a zero means that the recogniser reported
    // nothing at all.
    tap->addTarget([&](UIGestureRecognizer*) { ++taps; });
    doubleTap->addTarget([&](UIGestureRecognizer*) { ++doubleTaps; });
    press({120, 110});
    release({120, 110});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(taps, 0);
    // Beside the button the view's tap is recognised as before.
    press({400, 400});
    release({400, 400});
    // The tap is reported at the release, without waiting to see whether a second one follows for
    // the double tap.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(pressed, 1);
    // Only single taps stay with the button: a double tap still reaches the
    // view around it.
    for (int i = 0; i < 2; ++i) {
        // The tap before this was far away, so these two count as one and two. The double tap
        // fires once, and the single-tap count doesn't move.
        press({120, 110});
        release({120, 110});
    }
    EXPECT_EQ(doubleTaps, 1);
    EXPECT_EQ(taps, 1);
}

TEST_F(Touches, HoverFollowsThePointerOverItsView) {
    auto* box = new UIView(QRectF(100, 100, 100, 100));
    target->addSubview(box);
    auto* hover = add(std::make_unique<UIHoverGestureRecognizer>(), box);
    std::vector<QPointF> points;
    hover->addTarget([&](UIGestureRecognizer* r) { points.push_back(r->locationInView(box)); });
    // No button is pressed in this test. The pointer starts outside the box, enters at (150, 120),
    // moves within it and leaves, which gives began, changed and ended.
    move({50, 50});
    move({150, 120});
    move({160, 130});
    move({300, 300});
    EXPECT_EQ(states, (States{began, changed, ended}));
    // The box starts at (100, 100), so entering at (150, 120) is (50, 20) in its own coordinates;
    // the first move, outside it, made no call.
    EXPECT_EQ(points.front(), QPointF(50, 20));
}

}  // namespace
}  // namespace vorla
