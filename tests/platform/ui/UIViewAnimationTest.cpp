// View animations stepped by a test animation driver: model values at once,
// presentation in between, curves, delays, removal, a second animation of an
// animating property, duration 0, and when and how completions run.
#include "platform/ui/UIView.h"

#include "SteppingAnimationDriver.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace vorla {
namespace {

using test::turn;

// Tests move time by hand: advanceBy takes milliseconds, while animate takes seconds, so 500 is
// half of a 1.0 animation. A turn after each animate call comes before the first step, and another
// lets queued completions run.
class Animations : public ::testing::Test {
  protected:
    // Centres the view on the origin, so that in a move to x = 100 the presented x reads directly
    // as percent of the way.
    void SetUp() override { view.setCenter(QPointF(0, 0)); }
    void TearDown() override {
        // Removal queues completions that write to this fixture's vector, so they are run here
        // while it still exists.
        view.layer()->removeAllAnimations();
        QCoreApplication::processEvents();
    }
    UIView::AnimationCompletion record(const std::string& name) {
        return [this, name](bool finished) {
            completions.push_back(name + (finished ? ":true" : ":false"));
        };
    }

    test::SteppingAnimationDriver driver;
    UIView view{QRectF(0, 0, 10, 10)};
    std::vector<std::string> completions;
};

using Strings = std::vector<std::string>;

TEST_F(Animations, ModelAtOncePresentationInBetween) {
    UIView::animate(
        1.0, 0, UIViewAnimationOptions::curveLinear,
        [&] {
            view.setCenter(QPointF(100, 0));
            view.setAlpha(0);
        },
        record("a"));
    EXPECT_EQ(view.center(), QPointF(100, 0));
    EXPECT_EQ(view.alpha(), 0);
    // No time has passed, so the screen still shows the old values although the model already
    // holds the new ones.
    EXPECT_EQ(view.presentationCenter(), QPointF(0, 0));
    EXPECT_EQ(view.presentationAlpha(), 1);
    turn();
    driver.advanceBy(500);
    EXPECT_NEAR(view.presentationCenter().x(), 50, 1e-9);
    EXPECT_NEAR(view.presentationAlpha(), 0.5, 1e-9);
    // 1100 ms in total, past the end: the value stops at its target and does not overshoot.
    driver.advanceBy(600);
    EXPECT_EQ(view.presentationCenter(), QPointF(100, 0));
    EXPECT_EQ(view.presentationAlpha(), 0);
    // The completion is queued, not run inside the frame that ended it.
    EXPECT_TRUE(completions.empty());
    turn();
    EXPECT_EQ(completions, (Strings{"a:true"}));
    // A further turn must not deliver the completion again.
    turn();
    EXPECT_EQ(completions, (Strings{"a:true"}));
}

struct CurveCase {
    const char* name;
    unsigned options;
    // On a scale of 0 to 100. For easeOut, time 0.25 is reached at curve parameter t of about
    // 0.418, and 3t² - 2t³ then gives about 0.378, hence 37.81.
    double quarterWay;  // the value a quarter of the time into the change
    double tolerance;
};

class Curves : public Animations, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(Curves, AfterTheDelayThePlatformsBezier) {
    UIView::animate(1.0, 0.5, GetParam().options, [&] { view.setCenter(QPointF(100, 0)); });
    turn();
    driver.advanceBy(400);
    // Still waiting: the old value shows.
    EXPECT_EQ(view.presentationCenter().x(), 0);
    // The first 100 ms use up the rest of the 500 ms delay; the other 250 are a quarter of the
    // one-second duration.
    driver.advanceBy(100 + 250);
    EXPECT_NEAR(view.presentationCenter().x(), GetParam().quarterWay, GetParam().tolerance);
    driver.advanceBy(2000);
    EXPECT_EQ(view.presentationCenter().x(), 100);
}

// cubic-bezier(0.42, 0, 0.58, 1) and (0, 0, 0.58, 1) at a quarter of the time.
INSTANTIATE_TEST_SUITE_P(
    Options, Curves,
    ::testing::Values(CurveCase{"linear", UIViewAnimationOptions::curveLinear, 25, 1e-9},
                      CurveCase{"easeInOut", UIViewAnimationOptions::curveEaseInOut, 12.92, 0.2},
                      CurveCase{"easeOut", UIViewAnimationOptions::curveEaseOut, 37.81, 0.3}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

TEST_F(Animations, RemovalJumpsToTheModelAndCompletesWithFalse) {
    UIView::animate(
        1.0, [&] { view.setCenter(QPointF(100, 0)); }, record("a"));
    turn();
    driver.advanceBy(300);
    EXPECT_GT(view.presentationCenter().x(), 0);
    view.layer()->removeAllAnimations();
    EXPECT_EQ(view.presentationCenter(), QPointF(100, 0));
    EXPECT_TRUE(completions.empty());
    turn();
    EXPECT_EQ(completions, (Strings{"a:false"}));
    // Runs past the time the animation would have ended, to show that the removed one does not
    // complete a second time.
    driver.advanceBy(2000);
    turn();
    EXPECT_EQ(completions, (Strings{"a:false"}));
}

TEST_F(Animations, AGroupPartlyRemovedAnimatesTheRestAndCompletesOnceWithFalse) {
    struct Case {
        const char* name;
        std::vector<int> removed;  // 0: view, 1: other, 2: third
        // When the one completion comes: right after the removal, or at the
        // group's end; and with what.
        bool completesAtOnce;
        const char* completion;
    };
    // Indices may be out of order or repeated: the second removal of the same view finds nothing
    // left and must not count as another member gone.
    const std::vector<Case> cases = {
        {"none removed", {}, false, "g:true"},
        {"one of three", {0}, false, "g:false"},
        {"two of three", {2, 0}, false, "g:false"},
        {"one twice", {1, 1}, false, "g:false"},
        // Last: a group that ends early leaves the stepped clock running
        // without animations, which would shift the next case's start.
        {"all three", {1, 0, 2}, true, "g:false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        completions.clear();
        UIView other(QRectF(0, 0, 10, 10));
        UIView third(QRectF(0, 0, 10, 10));
        UIView* views[] = {&view, &other, &third};
        for (UIView* v : views) {
            // The other two views are new in each round, but the first belongs to the fixture and
            // still has the last round's final values.
            v->setCenter(QPointF(0, 0));
            v->setAlpha(1);
        }
        UIView::animate(
            1.0, 0, UIViewAnimationOptions::curveLinear,
            [&] {
                for (UIView* v : views) {
                    v->setCenter(QPointF(100, 0));
                    v->setAlpha(0);
                }
            },
            record("g"));
        turn();
        driver.advanceBy(400);
        for (int index : c.removed)
            views[index]->layer()->removeAllAnimations();
        turn();
        // At 400 ms only the row that removed all three views has its completion; a group with a
        // member still running waits.
        EXPECT_EQ(completions, c.completesAtOnce ? Strings{c.completion} : Strings{});
        for (int i = 0; i < 3; ++i) {
            const bool removed =
                std::find(c.removed.begin(), c.removed.end(), i) != c.removed.end();
            SCOPED_TRACE(i);
            // A removed view shows its model at once; the others go on.
            if (removed) {
                EXPECT_EQ(views[i]->presentationCenter(), QPointF(100, 0));
                EXPECT_EQ(views[i]->presentationAlpha(), 0);
            } else {
                EXPECT_NEAR(views[i]->presentationCenter().x(), 40, 1e-9);
                // Alpha runs from 1 down to 0, so 40 percent of the way is 0.6.
                EXPECT_NEAR(views[i]->presentationAlpha(), 0.6, 1e-9);
            }
        }
        driver.advanceBy(300);
        for (int i = 0; i < 3; ++i)
            if (std::find(c.removed.begin(), c.removed.end(), i) == c.removed.end())
                EXPECT_NEAR(views[i]->presentationCenter().x(), 70, 1e-9) << i;
        // Brings the round to 1100 ms, past the group's end at 1000.
        driver.advanceBy(400);
        turn();
        for (UIView* v : views) {
            EXPECT_EQ(v->presentationCenter(), QPointF(100, 0));
            EXPECT_EQ(v->presentationAlpha(), 0);
        }
        EXPECT_EQ(completions, Strings{c.completion}) << "exactly one completion";
        view.layer()->removeAllAnimations();
    }
}

TEST_F(Animations, ASecondAnimationStartsFromThePresentation) {
    UIView::animate(
        1.0, 0, UIViewAnimationOptions::curveLinear, [&] { view.setCenter(QPointF(100, 0)); },
        record("first"));
    turn();
    driver.advanceBy(500);
    // Begins while the first is half-way: the model says 100 but the screen shows 50, and the new
    // animation has to start from 50 to avoid a jump.
    UIView::animate(
        1.0, 0, UIViewAnimationOptions::curveLinear, [&] { view.setCenter(QPointF(0, 0)); },
        record("second"));
    EXPECT_EQ(view.center(), QPointF(0, 0));
    EXPECT_NEAR(view.presentationCenter().x(), 50, 1e-9);
    turn();
    driver.advanceBy(500);
    // Half-way from 50 to 0. A start from the model value 100 would give 50 here.
    EXPECT_NEAR(view.presentationCenter().x(), 25, 1e-9);
    turn();
    // The first ends when it was due, still finished.
    EXPECT_EQ(completions, (Strings{"first:true"}));
    driver.advanceBy(600);
    turn();
    EXPECT_EQ(view.presentationCenter(), QPointF(0, 0));
    EXPECT_EQ(completions, (Strings{"first:true", "second:true"}));
}

TEST_F(Animations, DurationZeroAppliesAtOnceAndCompletesLater) {
    UIView::animate(
        0, [&] { view.setCenter(QPointF(7, 7)); }, record("zero"));
    EXPECT_EQ(view.presentationCenter(), QPointF(7, 7));
    EXPECT_TRUE(completions.empty());
    turn();
    EXPECT_EQ(completions, (Strings{"zero:true"}));
    // A block that changes nothing completes too, once.
    UIView::animate(
        0.5, [] {}, record("empty"));
    // No step of the clock is needed: with nothing to animate, the 0.5 seconds are not waited for.
    turn();
    EXPECT_EQ(completions, (Strings{"zero:true", "empty:true"}));
}

TEST_F(Animations, ANonAnimatedChangeJumpsButTheAnimationEndsAsPlanned) {
    UIView::animate(
        1.0, [&] { view.setCenter(QPointF(100, 0)); }, record("a"));
    turn();
    driver.advanceBy(200);
    // Set outside any animate block, so it replaces what is shown at once, and later frames must
    // not bring the old movement back.
    view.setCenter(QPointF(-5, 0));
    EXPECT_EQ(view.presentationCenter(), QPointF(-5, 0));
    driver.advanceBy(300);
    EXPECT_EQ(view.presentationCenter(), QPointF(-5, 0));
    driver.advanceBy(600);
    turn();
    // Finished with true at its planned time, unlike a removal, which reports false.
    EXPECT_EQ(completions, (Strings{"a:true"}));
    // The outer call wins over the nested duration of 1.0: the new centre shows without a turn or
    // a step.
    UIView::performWithoutAnimation(
        [&] { UIView::animate(1.0, [&] { view.setCenter(QPointF(3, 3)); }); });
    EXPECT_EQ(view.presentationCenter(), QPointF(3, 3));
}

TEST_F(Animations, CompletionsRunInTheOrderTheirAnimationsEnd) {
    UIView other(QRectF(0, 0, 10, 10));
    UIView::animate(
        0.8, [&] { view.setAlpha(0.5); }, record("long"));
    UIView::animate(
        0.2, [&] { other.setAlpha(0.5); }, record("short"));
    UIView::animate(
        0, [&] { other.setBackgroundColor(Qt::red); }, record("instant"));
    turn();
    EXPECT_EQ(completions, (Strings{"instant:true"}));
    // Passes the end at 200 ms but not the one at 800; the next step, to 900, passes that too. The
    // long animation was started first and still completes last.
    driver.advanceBy(300);
    turn();
    driver.advanceBy(600);
    turn();
    EXPECT_EQ(completions, (Strings{"instant:true", "short:true", "long:true"}));
}

TEST_F(Animations, FramesAndLayerTransformsInterpolate) {
    view.setFrame(QRectF(0, 0, 100, 50));
    UIView::animate(1.0, 0, UIViewAnimationOptions::curveLinear, [&] {
        view.setFrame(QRectF(100, 100, 200, 150));
        view.layer()->setTransform(CATransform3DMakeRotation(std::numbers::pi / 2, 0, 0, 1));
    });
    // With a rotation set, the frame is worked out from bounds and transform. The view has no
    // superview, so converting to nullptr ends in the same coordinates.
    EXPECT_EQ(view.frame(), view.convertRectToView(view.bounds(), nullptr));
    turn();
    driver.advanceBy(500);
    EXPECT_NEAR(view.presentationBounds().width(), 150, 1e-9);
    // The centre goes from x = 50 to x = 200, so half-way is 125; the width goes from 100 to 200.
    EXPECT_NEAR(view.presentationCenter().x(), 125, 1e-9);
    CATransform3D half = view.presentationTransform();
    // Half of the quarter turn is 45 degrees, so m11 is about 0.707. Blending the matrix entries
    // one by one would give 0.5 and shrink the view on its way.
    EXPECT_NEAR(half.m11, std::cos(std::numbers::pi / 4), 1e-9);
    EXPECT_NEAR(half.m12, std::sin(std::numbers::pi / 4), 1e-9);
    driver.advanceBy(600);
    turn();
    EXPECT_EQ(view.presentationTransform(), view.layer()->transform());
}

TEST(CATransform3DInterpolation, DecompositionRoundTripsTheMapTransforms) {
    for (double tilt : {0.0, 25.0, 50.0}) {
        CATransform3D t = CATransform3DIdentity;
        t.m34 = -0.002;
        t = CATransform3DRotate(t, tilt / 180 * std::numbers::pi, 1, 0, 0);
        t = CATransform3DTranslate(CATransform3DScale(t, 2.5, 2.5, 1), 40, -12, 0);
        // Decomposed and composed again, a matrix comes back.
        CATransform3D again = CATransform3DInterpolate(t, t, 0.5);
        // Reads the matrix as 16 doubles in a row from m11, which relies on its fields being laid
        // out without gaps.
        const double* a = &t.m11;
        const double* b = &again.m11;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-7) << tilt << " " << i;
        // Half-way between two tilts at one zoom lies the mean tilt.
        CATransform3D from = CATransform3DIdentity;
        from.m34 = -0.002;
        // Must come before the next line, while from holds only the perspective entry; in the
        // other order the tilts would add up to 0.8.
        CATransform3D to = CATransform3DRotate(from, 0.6, 1, 0, 0);
        from = CATransform3DRotate(from, 0.2, 1, 0, 0);
        CATransform3D middle = CATransform3DInterpolate(from, to, 0.5);
        CATransform3D expected = CATransform3DIdentity;
        expected.m34 = -0.002;
        expected = CATransform3DRotate(expected, 0.4, 1, 0, 0);
        EXPECT_NEAR(middle.m22, expected.m22, 1e-9);
        EXPECT_NEAR(middle.m23, expected.m23, 1e-9);
        EXPECT_NEAR(middle.m34, expected.m34, 1e-9);
    }
    // A matrix that cannot be decomposed switches half-way.
    CATransform3D flat = CATransform3DMakeScale(0, 1, 1);
    // A scale of 0 in x makes the matrix singular. At 0.4 the start is returned unchanged, at 0.6
    // the target, with no blend between them.
    EXPECT_EQ(CATransform3DInterpolate(flat, CATransform3DIdentity, 0.4), flat);
    EXPECT_EQ(CATransform3DInterpolate(flat, CATransform3DIdentity, 0.6), CATransform3DIdentity);
}

}  // namespace
}  // namespace vorla
