/*
 * Holds the grid's plain rules to known results: cell sizes for a width, distance texts, sort
 * orders, selection sentences and toolbar limits. All tests but the last call free functions with
 * values made on the spot, mostly from tables whose rows don't depend on one another. The last one
 * drives a single GridSelection through a sequence of clicks in which the expectations build on
 * the steps before, so its lines can't be reordered. Assets come from makeAsset, without a window
 * or a photo library.
 */
#include "grid/GridLayout.h"
#include "grid/GridSelection.h"
#include "model/CollectionInfo.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorla {
namespace {

using gridtest::day;
using gridtest::makeAsset;

TEST(GridCellLayout, ColumnsWidthBorderAndRequestSizeAtScaleTwo) {
    struct Row {
        double width, target;
        long long columns;
        double cellWidth, border;
        int fetch;
    };
    const Row rows[] = {
        {1024, 100, 10, 101.5, 1, 203},
        {1024, 140, 7, 145, 1, 290},
        {1280, 100, 13, 97.5, 1, 195},
    };
    for (const Row& row : rows) {
        const CellLayout layout = computeCellLayout(row.width, row.target, 2);
        EXPECT_EQ(layout.columns, row.columns) << row.width << " " << row.target;
        EXPECT_DOUBLE_EQ(layout.cellWidth, row.cellWidth) << row.width;
        EXPECT_DOUBLE_EQ(layout.cellBorder, row.border) << row.width;
        EXPECT_EQ(layout.fetchSize, QSize(row.fetch, row.fetch)) << row.width;
    }
}

// 149 and 151 lie on either side of one and a half targets, where rounding turns from one column
// to two. The zero, negative, infinite and NaN inputs must still give a layout that can be drawn
// with.
TEST(GridCellLayout, NarrowAndOddInputsStayFiniteWithAtLeastOneColumn) {
    struct Row {
        double width, scale;
    };
    const Row rows[] = {{30, 2},     {50, 2},     {120, 2},     {149, 2}, {151, 2},
                        {120, 1.25}, {149, 1.25}, {0, 2},       {-10, 2}, {1024, 0},
                        {NAN, 2},    {1024, NAN}, {INFINITY, 2}};
    for (const Row& row : rows) {
        const CellLayout layout = computeCellLayout(row.width, 100, row.scale);
        EXPECT_GE(layout.columns, 1) << row.width;
        EXPECT_TRUE(std::isfinite(layout.cellWidth)) << row.width << " " << row.scale;
        EXPECT_TRUE(std::isfinite(layout.cellBorder)) << row.width;
        EXPECT_GE(layout.cellWidth, 0) << row.width;
        EXPECT_GE(layout.cellBorder, 0) << row.width;
        // An unusable width counts as zero, so for NaN, infinity and -10 the cells and borders
        // together may take up no room. The 1e-9 below only absorbs rounding of the doubles.
        const double w = std::isfinite(row.width) && row.width > 0 ? row.width : 0;
        EXPECT_LE(layout.cellWidth * layout.columns + layout.cellBorder * (layout.columns - 1),
                  w + 1e-9)
            << row.width;
    }
    // One column: the whole width in whole pixels, no border.
    const CellLayout one = computeCellLayout(120.3, 100, 2);
    // 120.3 points are 240.6 pixels at scale two; cut to 240 pixels, that is a cell of 120 points.
    EXPECT_EQ(one.columns, 1);
    EXPECT_DOUBLE_EQ(one.cellWidth, 120);
    EXPECT_DOUBLE_EQ(one.cellBorder, 0);
    EXPECT_EQ(one.fetchSize, QSize(240, 240));
    const CellLayout fractional = computeCellLayout(149, 100, 1.25);
    EXPECT_EQ(fractional.columns, 1);
    // 149 * 1.25 = 186.25 pixels, cut to 186, makes the cell 148.8 points: whole in pixels though
    // not in points, which is why the product is compared with its own floor.
    EXPECT_DOUBLE_EQ(fractional.cellWidth * 1.25, std::floor(fractional.cellWidth * 1.25));
}

// Halves go to the even neighbour: 1.5 and 2.5 both give 2, and 0.25 gives 0.2. From 1000 metres
// on the text is in kilometres, with one decimal at 20 km and none at 2500 km.
TEST(GridDistanceText, MetricAndImperialRoundHalfToEvenInTheLocale) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Row {
        double metres;
        // 0 gives metres and kilometres, 1 feet and miles. The values 2, 5 and -1 give an empty
        // text, as do a negative and a NaN distance.
        long long unit;
        const char* text;
    };
    const Row rows[] = {
        {0.46, 0, "0.5 m"},    {1.5, 0, "2 m"},       {2.5, 0, "2 m"},
        {0.25, 0, "0.2 m"},    {0.0, 0, "0 m"},       {999.4, 0, "999 m"},
        {1000, 0, "1.0 km"},   {1234, 0, "1.2 km"},   {20000, 0, "20.0 km"},
        {100, 0, "100 m"},     {2.5e6, 0, "2500 km"}, {12345678, 0, "12346 km"},
        {100, 1, "328 ft"},    {1000, 1, "0.6 mi"},   {20000, 1, "12 mi"},
        {2.5e6, 1, "1553 mi"}, {100, 2, ""},          {100, 5, ""},
        {100, -1, ""},         {-1, 0, ""},           {NAN, 0, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(distanceText(row.metres, row.unit, english), QString::fromUtf8(row.text))
            << row.metres << " unit " << row.unit;
    const QLocale german(QLocale::German, QLocale::Germany);
    // The locale changes the decimal mark but not the unit names, and the digits of 2500 km stay
    // ungrouped.
    EXPECT_EQ(distanceText(1234, 0, german), QStringLiteral("1,2 km"));
    EXPECT_EQ(distanceText(0.46, 0, german), QStringLiteral("0,5 m"));
    EXPECT_EQ(distanceText(2.5e6, 0, german), QStringLiteral("2500 km"));
    EXPECT_EQ(distanceText(1000, 1, german), QStringLiteral("0,6 mi"));
}

TEST(GridDistanceText, OverlayOnlyForNearbyResultsWithAUnit) {
    EXPECT_TRUE(showsDistanceOverlay(true, 0));
    EXPECT_TRUE(showsDistanceOverlay(true, 1));
    // Unit 2 is one of those with an empty text above, so even a nearby result gets no overlay
    // with it.
    EXPECT_FALSE(showsDistanceOverlay(true, 2));
    EXPECT_FALSE(showsDistanceOverlay(false, 0));
    EXPECT_FALSE(showsDistanceOverlay(false, 1));
}

TEST(GridSorts, AssetsByCreationDateUndatedLastInTheirOrder) {
    // a and b share a date and must keep the order they came in, as must the undated u1, u2 and
    // u3; an unstable sort could swap either group.
    QVector<PHAsset> assets = {makeAsset("u1"),        makeAsset("c", day(3)), makeAsset("u2"),
                               makeAsset("a", day(1)), makeAsset("b", day(1)), makeAsset("u3")};
    sortGridAssetsByCreationDate(assets);
    QStringList ids;
    for (const PHAsset& asset : assets)
        ids << asset.localIdentifier();
    EXPECT_EQ(ids.join(','), QStringLiteral("a,b,c,u1,u2,u3"));
}

TEST(GridSorts, AlbumsByPlainTitleOrder) {
    std::vector<std::shared_ptr<CollectionInfo>> albums;
    // The expected order follows character codes, not a language: '-' before 'Z' before 'a' before
    // 'É'.
    for (const char* title : {"anchor", "Zoo", "", "Émile", "---", "Zoo"}) {
        auto info = std::make_shared<CollectionInfo>();
        info->setTitle(QString::fromUtf8(title));
        albums.push_back(info);
    }
    // Has no title at all, unlike the album with an empty one; value_or below keeps the two apart
    // in the joined text.
    auto untitled = std::make_shared<CollectionInfo>();
    albums.push_back(untitled);
    const auto firstZoo = albums[1];
    sortGridAlbumsByTitle(albums);
    QStringList titles;
    for (const auto& album : albums)
        titles << album->title().value_or(QStringLiteral("<none>"));
    EXPECT_EQ(titles.join('|'), QString::fromUtf8("|<none>|---|Zoo|Zoo|anchor|Émile"));
    // Compares pointers, because the texts of the two Zoo albums are alike: the one from index 1
    // must still be ahead of the one from index 5.
    EXPECT_EQ(albums[3], firstZoo);
}

// A mix of photos and videos reads "items" in the title and the note but "objects" in the
// question. With nothing selected the title is an invitation, while question and note are empty.
TEST(GridSelectionText, TitlesQuestionsAndNotesByKind) {
    using K = SelectionTextKind;
    struct Row {
        K kind;
        qsizetype photos, videos;
        const char* text;
    };
    const Row rows[] = {
        {K::selectionTitle, 0, 0, "Select Items"},
        {K::deleteQuestion, 0, 0, ""},
        {K::removeNote, 0, 0, ""},
        {K::selectionTitle, 1, 0, "1 Photo Selected"},
        {K::selectionTitle, 0, 1, "1 Video Selected"},
        {K::selectionTitle, 1, 1, "2 Items Selected"},
        {K::selectionTitle, 3, 0, "3 Photos Selected"},
        {K::selectionTitle, 0, 4, "4 Videos Selected"},
        {K::deleteQuestion, 1, 0, "Do you want to delete this photo or remove it from this album?"},
        {K::deleteQuestion, 0, 1, "Do you want to delete this video or remove it from this album?"},
        {K::deleteQuestion, 2, 0,
         "Do you want to delete these photos or remove them from this album?"},
        {K::deleteQuestion, 0, 2,
         "Do you want to delete these videos or remove them from this album?"},
        {K::deleteQuestion, 1, 1,
         "Do you want to delete these objects or remove them from this album?"},
        {K::removeNote, 1, 0,
         "This photo will be removed from this album, but will remain in your Photo Library."},
        {K::removeNote, 0, 1,
         "This video will be removed from this album, but will remain in your Photo Library."},
        {K::removeNote, 2, 0,
         "These photos will be removed from this album, but will remain in your Photo Library."},
        {K::removeNote, 0, 2,
         "These videos will be removed from this album, but will remain in your Photo Library."},
        {K::removeNote, 2, 3,
         "These items will be removed from this album, but will remain in your Photo Library."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(selectionText(row.kind, row.photos, row.videos), QString::fromUtf8(row.text))
            << static_cast<int>(row.kind) << " " << row.photos << " " << row.videos;
}

TEST(GridToolbarRules, LimitsAndTheDeleteTests) {
    // Counts the calls of the delete test, since the rules also say when it must not be run.
    int asked = 0;
    const auto deletable = [&asked] {
        ++asked;
        return true;
    };
    const auto undeletable = [&asked] {
        ++asked;
        return false;
    };
    // The other arguments favour the buttons, so the count of zero alone keeps them off.
    const GridToolbarButtons none = gridToolbarButtons(0, true, deletable, true);
    EXPECT_FALSE(none.exportEnabled || none.addToEnabled || none.deleteEnabled ||
                 none.searchEnabled);
    // The limits are inclusive: 1000 items can be exported and 100 searched, one more cannot. With
    // the last argument false even five cannot be searched.
    EXPECT_TRUE(gridToolbarButtons(1000, false, deletable, true).exportEnabled);
    EXPECT_FALSE(gridToolbarButtons(1001, false, deletable, true).exportEnabled);
    EXPECT_TRUE(gridToolbarButtons(100, false, deletable, true).searchEnabled);
    EXPECT_FALSE(gridToolbarButtons(101, false, deletable, true).searchEnabled);
    EXPECT_FALSE(gridToolbarButtons(5, false, deletable, false).searchEnabled);
    EXPECT_TRUE(gridToolbarButtons(1001, false, deletable, true).addToEnabled);
    // A removable album enables delete without asking the assets.
    asked = 0;
    EXPECT_TRUE(gridToolbarButtons(3, true, undeletable, true).deleteEnabled);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(gridToolbarButtons(3, false, undeletable, true).deleteEnabled);
    // One call for three items: the test answers for the selection as a whole.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(gridToolbarButtons(3, false, deletable, true).deleteEnabled);
}

TEST(GridSelectionModel, ClicksShiftRangesAndSelectAll) {
    QVector<PHAsset> photos;
    for (int i = 0; i < 10; ++i)
        photos << makeAsset(QStringLiteral("p%1").arg(i), day(i),
                            i == 7 ? PHAssetMediaType::video : PHAssetMediaType::image);
    GridSelection selection;
    // Nothing selected out of nothing counts as all selected; out of ten it does not.
    EXPECT_TRUE(selection.allSelected(0));
    EXPECT_FALSE(selection.allSelected(10));
    // Without an anchor a Shift+click is a click.
    EXPECT_EQ(selection.extendTo(2, photos), QVector<qsizetype>({2}));
    EXPECT_TRUE(selection.contains(photos[2]));
    // The click on 2 set the anchor; 2 itself isn't returned, being selected already.
    EXPECT_EQ(selection.extendTo(5, photos), QVector<qsizetype>({3, 4, 5}));
    // Backwards from the new anchor; selected ones are no change.
    EXPECT_TRUE(selection.toggle(photos[8], 8));
    // Between 8 and 4, rows 8, 5 and 4 are selected already, so only 6 and 7 change. The selection
    // is now rows 2 to 8: seven items, with p7 the one video.
    EXPECT_EQ(selection.extendTo(4, photos), QVector<qsizetype>({6, 7}));
    EXPECT_EQ(selection.count(), 7);
    EXPECT_EQ(selection.videoCount(), 1);
    EXPECT_EQ(selection.text(SelectionTextKind::selectionTitle),
              QStringLiteral("7 Items Selected"));
    // toggle returns the new state, here false because p3 was selected. That leaves 2, 4, 5, 6, 7
    // and 8.
    EXPECT_FALSE(selection.toggle(photos[3], 3));
    EXPECT_EQ(selection.inOrderOf(photos).size(), 6);
    EXPECT_EQ(selection.inOrderOf(photos).front(), photos[2]);
    // A row past the end changes nothing.
    EXPECT_EQ(selection.extendTo(99, photos), QVector<qsizetype>());
    // Of the six left, only p2 and p4 are among the first five photos.
    selection.keepOnly(photos.mid(0, 5));
    EXPECT_EQ(selection.count(), 2);
    selection.selectAll(photos);
    EXPECT_TRUE(selection.allSelected(photos.size()));
    selection.clear();
    EXPECT_TRUE(selection.isEmpty());
}

}  // namespace
}  // namespace vorla
