// The normalisation on its own, over a map view without a screen: the window
// follows the whole cells a pan covers and the offset gives them up; a pan far
// ahead blocks the input until the normalisation has run (and a message box
// keeps it blocked); requests in quick succession collapse.

#include "mapscreen/MapNormalization.h"

#include "mapview/MapView.h"
#include "model/ImageInfo.h"
#include "model/MapViewSettings.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

// The tests run a MapNormalization on a real MapView and MapWindow, with callbacks into the
// fixture standing in for the screen. Each test sets an offset, makes requests and calls settle()
// before it reads the outcome, because a request only leaves work pending. What the callbacks
// recorded and the window's centre then show the effect. The map built here gives each cell its
// own record, named "column,row".
std::shared_ptr<Map> globalOf(long long cols, long long rows) {
    auto map = std::make_shared<Map>();
    for (long long r = 0; r < rows; ++r) {
        Map::Row row;
        for (long long c = 0; c < cols; ++c) {
            auto data = std::make_shared<PHAssetData>();
            data->localIdentifier = QStringLiteral("%1,%2").arg(c).arg(r);
            row.push_back(std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt));
        }
        map->places.push_back(std::move(row));
    }
    return map;
}

class Normalization : public ::testing::Test {
  protected:
    void SetUp() override {
        view.setZoom(1.5);
        MapWindow::Edit edit = window.edit();
        edit.setGlobalMap(globalOf(20, 20));
        edit.setMaxSize(windowSize);
        edit.setCentre({10, 10});
        fill(edit);
        edit.publish();
    }
    void fill(MapWindow::Edit& edit) {
        // The view gets the same cells and origin that the window cuts, so the two agree on what
        // is shown.
        edit.cut([&](const Map& cells, GridPosition origin) { view.setMap(cells, origin); });
    }
    MapNormalization::Screen screen() {
        return {[this] { return windowSize; },
                [] { return QSizeF(800, 600); },
                [this](MapWindow::Edit& edit) { fill(edit); },
                [this](bool blocked) { this->blocked = blocked; },
                [this] { return boxHidden; },
                [this] { ++activityStarts; }};
    }
    double pitch() const { return view.imageSize().width() + view.border(); }
    void settle() {
        normalization.waitUntilRun();
        QCoreApplication::processEvents();
    }

    // Smaller than the 20 by 20 map, so the window is a real cut with room to move.
    const GridSize windowSize{9, 7};
    MapView view;
    MapWindow window;
    bool blocked = false;
    bool boxHidden = true;
    int activityStarts = 0;
    // Declared last because it is built from the view, the window and callbacks that use the
    // fields above; it is also destroyed first, while they still exist.
    MapNormalization normalization{view, window, screen()};
};

TEST_F(Normalization, TheWindowFollowsTheWholeCellsAPanCovers) {
    // Whole cells are counted towards zero: 2.5 gives 2, and -1.2 gives -1, not -2.
    view.setOffset({pitch() * 2.5, -pitch() * 1.2});
    const GridPosition shift = view.cellShift();
    ASSERT_EQ(shift.x, 2);
    ASSERT_EQ(shift.y, -1);
    normalization.request(false, false);
    settle();
    const GridPosition centre = window.snapshot().viewMapPositionCenter;
    // The centre moves against the offset: 10 - 2 = 8 and 10 + 1 = 11. The map wraps every 20
    // cells, so 28 or -12 would count as 8 too.
    EXPECT_EQ(((centre.x - 8) % 20 + 20) % 20, 0);
    EXPECT_EQ(((centre.y - 11) % 20 + 20) % 20, 0);
    // The offset kept only what is less than a cell.
    EXPECT_NEAR(view.offset().x(), pitch() * 0.5, 1e-6);
    EXPECT_NEAR(view.offset().y(), -pitch() * 0.2, 1e-6);
    EXPECT_TRUE(view.backingImage().has_value());
    EXPECT_EQ(normalization.pending(), 0u);
    EXPECT_FALSE(blocked);
    EXPECT_EQ(activityStarts, 0);
}

TEST_F(Normalization, APanFarAheadBlocksInputUntilANormalisationEndsWithoutABox) {
    const double factor = MapViewSettings::sizes().normalizeBlockingFactor;
    struct Case {
        const char* name;
        bool boxHidden;
        bool blockedAfterwards;
    };
    const Case cases[] = {{"no box", true, false}, {"a message box", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxHidden = c.boxHidden;
        blocked = false;
        activityStarts = 0;
        // One point past the limit, which is the 800 points of screen width times the factor.
        view.setOffset({800 * factor + 1, 0});
        normalization.request(false, false);
        // Checked before settle(): the block must come from the request itself.
        EXPECT_TRUE(blocked);
        EXPECT_EQ(activityStarts, 1);
        settle();
        EXPECT_EQ(blocked, c.blockedAfterwards);
        // Holds in both cases, so the box withholds only the unblocking, not the normalisation.
        EXPECT_LT(std::abs(view.offset().x()), pitch());
    }
}

TEST_F(Normalization, RequestsInQuickSuccessionCollapse) {
    view.setOffset({pitch() * 3, 0});
    normalization.request(false, false);
    normalization.request(false, false);
    normalization.request(false, false);
    // Read before settle(), while the one remaining request still waits.
    EXPECT_EQ(normalization.pending(), 1u);
    settle();
    EXPECT_EQ(normalization.pending(), 0u);
    normalization.request(false, false);
    normalization.cancelWaiting();
    // Cancelling empties the count at once, without settle().
    EXPECT_EQ(normalization.pending(), 0u);
    settle();
}

}  // namespace
}  // namespace vorla
