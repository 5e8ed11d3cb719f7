// The controls of the view tree driven by the mouse in a shown viewport:
// switch clicks and knob drags, slider thumbs (continuous or not) and refused
// values, segments selected by the user only, and what is refused in code.
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UIViewport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorla {
namespace {

// Gives the tests one shown raster viewport and a counter. A test adds a control to the root view,
// sends mouse events to the viewport's inner widget at the control's frame coordinates, then
// compares the control's state with the number of valueChanged events.
class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        viewport.resize(600, 400);
        viewport.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
    }
    // The scroll area's inner widget, which takes the mouse events; they have to be sent here and
    // not to the viewport object itself.
    QWidget* surface() { return viewport.viewport(); }
    void press(QPointF p) { QTest::mousePress(surface(), Qt::LeftButton, {}, p.toPoint()); }
    void move(QPointF p) { QTest::mouseMove(surface(), p.toPoint()); }
    void release(QPointF p) { QTest::mouseRelease(surface(), Qt::LeftButton, {}, p.toPoint()); }
    void click(QPointF p) {
        press(p);
        release(p);
    }
    // A drag in small steps, as a hand makes it.
    void drag(QPointF from, QPointF to) {
        // Five moves, a fifth of the way at a time; the fifth lands exactly on the end point, so
        // the release adds no further distance.
        press(from);
        for (int i = 1; i <= 5; ++i)
            move(from + (to - from) * (i / 5.0));
        release(to);
    }
    template <class C>
    C* add(C* control) {
        // Takes part in hit testing only once it is in the root view. The action captures the
        // fixture, and changes runs on across controls until a test resets it.
        viewport.rootView()->addSubview(control);
        control->addAction(UIControlEvents::valueChanged, [this](QObject*) { ++changes; });
        return control;
    }

    UIViewport viewport{UIViewport::Kind::raster};
    int changes = 0;
};

// The gesture starts at the switch's middle and the side of the halfway mark, 10 of 20 points,
// decides the result: from off, 6 points fall back to off and 14 go over to on. A drag of 30 from
// on has nowhere to go, so the state stays and no event is sent.
TEST_F(Controls, SwitchFlipsOnClickAndFollowsItsKnob) {
    struct Case {
        const char* name;
        bool startOn;
        double dragBy;  // 0: a click
        bool endOn;
        int changes;
    };
    // The knob travels 20 points between off and on.
    const std::vector<Case> cases = {
        {"click off", false, 0, true, 1},          {"click on", true, 0, false, 1},
        {"short drag stays", false, 6, false, 0},  {"drag past the middle", false, 14, true, 1},
        {"drag on towards on", true, 30, true, 0}, {"drag back to off", true, -30, false, 1},
    };
    for (const Case& c : cases) {
        auto* toggle = add(new UISwitch(QRectF(100, 100, 10, 10)));
        // The 10 by 10 asked for above is ignored: a switch has a fixed size. The middle is
        // therefore taken from the frame and not from the rectangle passed in.
        EXPECT_EQ(toggle->frame().size(), QSizeF(51, 31)) << c.name;
        toggle->setOn(c.startOn);
        // Reset after setOn, so that the count covers the gesture alone.
        changes = 0;
        QPointF middle = toggle->frame().center();
        if (c.dragBy == 0)
            click(middle);
        else
            drag(middle, middle + QPointF(c.dragBy, 0));
        EXPECT_EQ(toggle->isOn(), c.endOn) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
        // The next case puts its switch in the same place, so this one has to leave the view tree
        // first.
        delete toggle;
    }
}

TEST_F(Controls, SwitchInCodeOrDisabledSendsNothing) {
    auto* toggle = add(new UISwitch(QRectF(100, 100, 51, 31)));
    toggle->setOn(true, true);
    EXPECT_TRUE(toggle->isOn());
    // From here the click must neither flip the switch nor send an event, yet tracksDrags still
    // answers true for a disabled switch.
    toggle->setEnabled(false);
    click(toggle->frame().center());
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(toggle->tracksDrags());
}

TEST_F(Controls, SliderThumbGrabbedOrMovedToThePress) {
    // 228 wide: the thumb's centre travels 200 points, from x 114 to 314.
    struct Case {
        const char* name;
        bool continuous;
        float start;
        double pressX;
        double releaseX;
        float end;
        bool manyChanges;  // else exactly one
    };
    // The value is (centre - 114) / 200, so 214 gives 0.5 and 264 gives 0.75. In the off-centre
    // case the thumb stands at 214 and is pressed at 220; moving 50 points adds 0.25. Were the
    // thumb to jump to the pointer, the result would be 0.78, outside the tolerance.
    const std::vector<Case> cases = {
        {"thumb dragged, continuous", true, 0, 114, 214, 0.5f, true},
        {"thumb dragged, at the end", false, 0, 114, 214, 0.5f, false},
        {"grabbed off centre keeps the offset", false, 0.5f, 220, 270, 0.75f, false},
        {"track pressed, thumb jumps", false, 0, 264, 264, 0.75f, false},
        {"dragged past the end clamps", true, 0.5f, 214, 500, 1.0f, true},
    };
    for (const Case& c : cases) {
        auto* slider = add(new UISlider(QRectF(100, 100, 228, 31)));
        slider->setContinuous(c.continuous);
        slider->setValue(c.start);
        changes = 0;
        drag(QPointF(c.pressX, 115), QPointF(c.releaseX, 115));
        // One pixel is worth 0.005, so the tolerance allows two pixels of rounding.
        EXPECT_NEAR(slider->value(), c.end, 0.01) << c.name;
        // A continuous slider reports while the five moves go by; otherwise the whole gesture must
        // give a single event.
        if (c.manyChanges)
            EXPECT_GT(changes, 1) << c.name;
        else
            EXPECT_EQ(changes, 1) << c.name;
        delete slider;
    }
}

TEST_F(Controls, SliderRefusesNonFiniteValuesAndKeepsItsLimitsInOrder) {
    UISlider slider;
    slider.setValue(0.25f);
    slider.setValue(std::numeric_limits<float>::quiet_NaN());
    slider.setValue(std::numeric_limits<float>::infinity());
    // A refused limit leaves the old one standing, here the default 0.
    slider.setMinimumValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(slider.value(), 0.25f);
    EXPECT_EQ(slider.minimumValue(), 0.0f);
    // Finite values out of range are clamped, not refused: 7 becomes the maximum, 1.
    slider.setValue(7);
    EXPECT_EQ(slider.value(), 1.0f);
    // A minimum above the maximum pushes the maximum up with it, and the value follows into the
    // range that is left, 2 to 2. The next call does the same downwards with -1.
    slider.setMinimumValue(2);
    EXPECT_EQ(slider.maximumValue(), 2.0f);
    EXPECT_EQ(slider.value(), 2.0f);
    slider.setMaximumValue(-1);
    EXPECT_EQ(slider.minimumValue(), -1.0f);
    EXPECT_EQ(slider.value(), -1.0f);
    EXPECT_EQ(changes, 0);
}

TEST_F(Controls, SegmentsChangeByTheUserOnly) {
    auto* segments = add(new UISegmentedControl({"Years", "Albums", "People"}));
    // Three segments share 300 points, 100 for each: x 150 hits index 0, 250 index 1 and 350 index
    // 2.
    segments->setFrame(QRectF(100, 100, 300, 32));
    EXPECT_EQ(segments->selectedSegmentIndex(), UISegmentedControl::noSegment);
    EXPECT_TRUE(segments->setSelectedSegmentIndex(0));
    EXPECT_EQ(changes, 0);
    click({350, 116});
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    EXPECT_EQ(changes, 1);
    click({350, 116});
    EXPECT_EQ(changes, 1) << "the selected segment again";
    // Disables the segment at index 1 only, so the click at 250 must leave index 2 selected.
    segments->setEnabled(false, 1);
    click({250, 116});
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    // Pressed on one segment, let go on another: nothing.
    drag({150, 116}, {350, 116});
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(Controls, SegmentIndexesOutsideTheSegmentsAreRefused) {
    UISegmentedControl segments({"Metric", "Imperial", "None"});
    segments.setSelectedSegmentIndex(1);
    // Three segments allow 0 to 2. A refused index returns false and leaves the selection alone,
    // whereas -1 below is accepted and clears it.
    for (int index : {3, -2, 100, std::numeric_limits<int>::min()}) {
        EXPECT_FALSE(segments.setSelectedSegmentIndex(index)) << index;
        EXPECT_EQ(segments.selectedSegmentIndex(), 1) << index;
    }
    EXPECT_TRUE(segments.setSelectedSegmentIndex(-1));
    EXPECT_EQ(segments.selectedSegmentIndex(), -1);
    // Removal keeps the same segment selected, or none once it is gone.
    segments.setSelectedSegmentIndex(2);
    // The selected "None" slides from index 2 to 1, which the title confirms. Removing it at its
    // new place then clears the selection.
    segments.removeSegment(0);
    EXPECT_EQ(segments.selectedSegmentIndex(), 1);
    EXPECT_EQ(segments.titleForSegment(1), QStringLiteral("None"));
    segments.removeSegment(1);
    EXPECT_EQ(segments.selectedSegmentIndex(), -1);
    // An index past the end removes nothing, while an insertion at a negative index goes to the
    // front.
    segments.removeSegment(5);
    EXPECT_EQ(segments.numberOfSegments(), 1);
    segments.insertSegment(QStringLiteral("First"), -4);
    EXPECT_EQ(segments.titleForSegment(0), QStringLiteral("First"));
}

}  // namespace
}  // namespace vorla
