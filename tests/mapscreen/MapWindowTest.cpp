// The view-map window on its own: the cut around the centre on the torus,
// what the main thread's snapshot shows before and after a publish (also
// while a writer holds the window), and a cut without a global map.

#include "mapscreen/MapWindow.h"

#include "model/ImageInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vorla {
namespace {

// A global map of `cols` x `rows` records named by their cell.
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

QString nameOf(const Map& cells, long long x, long long y) {
    const auto& record = static_cast<const ImageInfo&>(
        *cells.places[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    return record.asset()->localIdentifier();
}

TEST(MapWindow, CutsAroundTheCentreOnTheTorusAndPublishesWhole) {
    MapWindow window;
    MapWindow::Edit edit = window.edit();
    // Nothing to cut before there is a global map.
    edit.setMaxSize({3, 3});
    bool shown = false;
    EXPECT_FALSE(edit.cut([&](const Map&, GridPosition) { shown = true; }));
    EXPECT_FALSE(shown);

    edit.setGlobalMap(globalOf(5, 4));
    edit.setCentre({0, 0});
    edit.moveCentre({-1, 5});
    GridPosition origin{-1, -1};
    QString topLeft;
    QString middle;
    ASSERT_TRUE(edit.cut([&](const Map& cells, GridPosition at) {
        origin = at;
        ASSERT_EQ(cells.rows(), 3);
        ASSERT_EQ(cells.cols(), 3);
        topLeft = nameOf(cells, 0, 0);
        middle = nameOf(cells, 1, 1);
    }));
    // The centre (-1, 5) is the global cell (4, 1); the window's top-left
    // cell lies one up and one left of it.
    EXPECT_EQ(middle, QStringLiteral("4,1"));
    EXPECT_EQ(topLeft, QStringLiteral("3,0"));
    EXPECT_EQ((GridPosition{origin.x % 5, origin.y % 4}), (GridPosition{3, 0}));
    EXPECT_EQ((GridPosition{edit.centre().x % 5, edit.centre().y % 4}), (GridPosition{4, 1}));

    // Until published, the main thread sees the window as it was, and a
    // snapshot taken while a writer holds the window does not wait for it.
    EXPECT_TRUE(window.snapshot().globalSize.isEmpty());
    EXPECT_EQ(window.snapshot().viewMapPositionCenter, (GridPosition{-1, -1}));
    edit.publish();
    const MapWindowSnapshot seen = window.snapshot();
    EXPECT_EQ(seen.globalSize, (GridSize{5, 4}));
    EXPECT_EQ(seen.viewMapMaxSize, (GridSize{3, 3}));
    EXPECT_EQ(seen.viewMapPositionCenter, edit.centre());
    EXPECT_EQ(seen.globalMap, edit.globalMap());
}

TEST(MapWindow, AWriterWaitsForTheEditBeforeItAndReadersDoNot) {
    MapWindow window;
    std::atomic<bool> secondHolds{false};
    std::thread second;
    {
        MapWindow::Edit first = window.edit();
        first.setGlobalMap(globalOf(2, 2));
        first.publish();
        second = std::thread([&] {
            MapWindow::Edit edit = window.edit();
            secondHolds = true;
            edit.setMaxSize({1, 1});
            edit.publish();
        });
        // Readers go on while the first writer holds the window.
        for (int i = 0; i < 1000; ++i)
            EXPECT_EQ(window.snapshot().globalSize, (GridSize{2, 2}));
        EXPECT_FALSE(secondHolds.load());
    }
    second.join();
    EXPECT_TRUE(secondHolds.load());
    EXPECT_EQ(window.snapshot().viewMapMaxSize, (GridSize{1, 1}));
}

}  // namespace
}  // namespace vorla
