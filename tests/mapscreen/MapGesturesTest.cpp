// The map screen's gestures on their own, on a map view in a shown viewport
// without a screen: the gate that a blocked input or a message box closes to
// the keys, the wheel and the drags but not to the tap, the click that opens
// the image under it, the touch that stops a glide and opens nothing, and the
// long press that resets the view.

#include "mapscreen/MapGestures.h"

#include "MapInputTestSupport.h"
#include "TestSupport.h"
#include "mapview/MapView.h"
#include "model/ImageInfo.h"
#include "platform/ui/MediaTime.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIViewport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vorla {
namespace {

using test::FloorHost;
using test::wheelEvent;

// A map view that answers with the record the test puts under the pointer
// and counts its resets.
class TestMap : public MapView {
  public:
    std::shared_ptr<ImageInfo> infoOfSelectedImage() override { return under; }
    void resetView(bool, bool, bool) override { ++resets; }
    std::shared_ptr<ImageInfo> under;
    int resets = 0;
};

class Gestures : public ::testing::Test {
  protected:
    void SetUp() override {
        viewport.resize(800, 600);
        map = new TestMap;
        map->setViewController(host);
        map->setFrame(QRectF(0, 0, 800, 600));
        viewport.rootView()->addSubview(map);
        gestures = std::make_unique<MapGestures>(
            *viewport.rootView(), *map,
            MapGestures::Screen{[this] { ++normalizations; }, [this] { return !boxShown; },
                                [this] { ++opened; }});
        viewport.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
    }
    void TearDown() override {
        setMediaTimeSourceForTesting({});
        gestures.reset();
    }
    QWidget* surface() { return viewport.viewport(); }

    UIViewport viewport;
    const double floor = 0.1;
    std::shared_ptr<FloorHost> host = std::make_shared<FloorHost>(floor);
    TestMap* map = nullptr;
    std::unique_ptr<MapGestures> gestures;
    bool boxShown = false;
    int normalizations = 0;
    int opened = 0;
};

TEST_F(Gestures, ABlockOrABoxStopsTheKeysTheWheelAndABlockTheDragsButNotTheTap) {
    struct Input {
        const char* name;
        std::function<void()> act;
        std::function<bool()> moved;
    };
    const Input inputs[] = {
        {"zoom key", [&] { gestures->zoomIn(); }, [&] { return map->zoom() != 1.5; }},
        {"tilt key", [&] { gestures->increaseTiltAngle(); }, [&] { return map->angle() != 20; }},
        {"reset key", [&] { gestures->resetZoom(); }, [&] { return map->resets != 0; }},
        {"wheel", [&] { gestures->wheel(wheelEvent(0, 10, 10)); },
         [&] { return map->offset() != QPointF(0, 0); }},
    };
    struct Condition {
        const char* name;
        bool blocked;
        bool box;
    };
    const Condition conditions[] = {{"free", false, false},
                                    {"blocked", true, false},
                                    {"under a box", false, true},
                                    {"freed again", false, false}};
    for (const Condition& c : conditions) {
        SCOPED_TRACE(c.name);
        gestures->setBlocked(c.blocked);
        boxShown = c.box;
        EXPECT_EQ(gestures->keyBoardCommandsEnabled(), !c.blocked);
        EXPECT_EQ(gestures->mouseEnabled(), !c.blocked);
        EXPECT_EQ(gestures->panGestureRecognizer()->isEnabled(), !c.blocked);
        EXPECT_EQ(gestures->pinchGestureRecognizer()->isEnabled(), !c.blocked);
        EXPECT_TRUE(gestures->tapGestureRecognizer()->isEnabled());
        for (const Input& input : inputs) {
            SCOPED_TRACE(input.name);
            map->setZoom(1.5);
            map->setAngle(20);
            map->setOffset({0, 0});
            map->resets = 0;
            input.act();
            EXPECT_EQ(input.moved(), !c.blocked && !c.box);
        }
    }
}

TEST_F(Gestures, AClickOpensTheImageUnderItUnlessItStopsAGlide) {
    const QPoint centre(400, 300);
    map->under = std::make_shared<ImageInfo>();
    QTest::mouseClick(surface(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(map->selectedPosition,
              map->convertPointFromView(QPointF(centre), viewport.rootView()));
    // Nothing under it: nothing opens.
    map->under = nullptr;
    QTest::mouseClick(surface(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(opened, 1);

    // A flick on a clock of its own, so that its speed is the moves' steps.
    map->under = std::make_shared<ImageInfo>();
    double clock = mediaTime();
    setMediaTimeSourceForTesting([&clock] { return clock; });
    QPoint at(700, 300);
    QTest::mousePress(surface(), Qt::LeftButton, {}, at);
    for (int i = 0; i < 10; ++i) {
        at.rx() -= 24;
        clock += 0.004;
        QTest::mouseMove(surface(), at);
    }
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, at);
    setMediaTimeSourceForTesting({});
    ASSERT_TRUE(gestures->isGliding());
    // The press that stops it reaches the screen, which hands it on.
    const int before = normalizations;
    QTest::mousePress(surface(), Qt::LeftButton, {}, centre);
    gestures->touchesBegan();
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, centre);
    EXPECT_FALSE(gestures->isGliding());
    EXPECT_EQ(normalizations, before + 1);
    EXPECT_EQ(opened, 1) << "the touch that stopped the glide opened the image under it";
    // Without a glide the same touch is a click again.
    gestures->touchesBegan();
    QTest::mouseClick(surface(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(opened, 2);
}

TEST_F(Gestures, APressHeldStillResetsTheView) {
    QTest::mousePress(surface(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_TRUE(test::waitUntil([&] { return map->resets == 1; }, 5000));
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace vorla
