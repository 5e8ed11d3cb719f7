// The unsorted global map of a rebuild: every record and copies of them in
// turn, or a selection, one copy of each and then empty cells; vectors that
// are not whole become zeros and stay invalid.

#include "mapscreen/GlobalMapCells.h"

#include "features/FeatureVector.h"
#include "model/ImageInfo.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

std::shared_ptr<ImageInfo> record(const QString& id, bool wholeVector = true) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    auto info = std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt);
    info->setFeatures(std::vector<float>(wholeVector ? featureVectorLength : 3, 0.5f));
    info->setFeatureVectorValid(wholeVector);
    return info;
}

// The members stand in the order of the table's braces below, so {5, 11, 0} reads as originals,
// copies, empty cells. For a full map the three add up to the grid's cells.
struct Counts {
    int originals = 0;
    int copies = 0;
    int empty = 0;
};

Counts countsOf(const Map& map) {
    Counts counts;
    for (const auto& row : map.places) {
        for (const auto& cell : row) {
            const auto& info = static_cast<const ImageInfo&>(*cell);
            // The asset is tested before the clone flag, so a cell without an asset counts as
            // empty whatever that flag says.
            if (!info.asset())
                ++counts.empty;
            else if (info.isCloneOfLocalIdentifier())
                ++counts.copies;
            else
                ++counts.originals;
        }
    }
    return counts;
}

TEST(GlobalMapCells, RecordsThenCopiesThenEmptyCells) {
    ImageInfoDictionary records;
    for (int i = 0; i < 5; ++i)
        records.insert(QStringLiteral("r%1").arg(i), record(QStringLiteral("r%1").arg(i)));
    struct Case {
        const char* name;
        GridSize grid;
        std::optional<QSet<QString>> selection;
        Counts expected;
    };
    // For the 4 by 4 grid, 5 records fill 5 of the 16 cells and the other 11 are copies: two
    // rounds of 5 and one more. The selection of two in 8 cells gets one round of copies, which
    // leaves 4 cells empty.
    const Case cases[] = {
        {"all, exactly", {5, 1}, std::nullopt, {5, 0, 0}},
        // The copies go round again and again.
        {"all, copies twice over", {4, 4}, std::nullopt, {5, 11, 0}},
        {"a selection, one copy each, then empty", {4, 2}, QSet<QString>{"r1", "r3"}, {2, 2, 4}},
        {"a selection with a record that is gone", {2, 1}, QSet<QString>{"r1", "gone"}, {1, 1, 0}},
        {"an empty selection", {2, 1}, QSet<QString>{}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Map map = unsortedGlobalMap(c.grid, records, c.selection);
        // Height goes with rows and width with columns; the 4 by 2 grid would expose a swap.
        ASSERT_EQ(map.rows(), c.grid.height);
        ASSERT_EQ(map.cols(), c.grid.width);
        const Counts counts = countsOf(map);
        EXPECT_EQ(counts.originals, c.expected.originals);
        EXPECT_EQ(counts.copies, c.expected.copies);
        EXPECT_EQ(counts.empty, c.expected.empty);
    }
    // A grid without cells and a dictionary without records both give a map without rows, the
    // second even though 2 by 2 was asked for.
    EXPECT_EQ(unsortedGlobalMap({0, 0}, records, std::nullopt).rows(), 0);
    EXPECT_EQ(unsortedGlobalMap({2, 2}, {}, std::nullopt).rows(), 0);
}

TEST(GlobalMapCells, AVectorThatIsNotWholeIsSortedAsZerosAndStaysInvalid) {
    ImageInfoDictionary records{{"short", record("short", false)}};
    const Map map = unsortedGlobalMap({1, 1}, records, std::nullopt);
    ASSERT_EQ(map.rows(), 1);
    const auto& info = static_cast<const ImageInfo&>(*map.places[0][0]);
    EXPECT_EQ(info.featuresSnapshot(), std::vector<float>(featureVectorLength, 0.0f));
    EXPECT_FALSE(info.isFeatureVectorValid());
}

}  // namespace
}  // namespace vorla
