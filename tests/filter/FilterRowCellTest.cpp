// A filter row reused for another record: what the new record sets and what
// the reuse resets, so that nothing of the old row shows or reaches the grid.
#include "FilterRecordsFixture.h"
#include "filter/DetailTableViewCell2.h"
#include "filter/FilterRowCell.h"
#include "filter/FilterThumbnails.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

using test::day;

// The state expected of a filled row. In each step exactly one of the three records is set; the
// null ones are compared as well, so a record left behind by the row's previous use fails the
// check.
struct Shown {
    std::shared_ptr<CollectionInfo> album;
    std::shared_ptr<SmartCollectionInfo> search;
    std::shared_ptr<YearInfo> year;
    QString title;
    QString subtitle;
    bool checked;
    bool enabled;
};

void expectShows(const DetailTableViewCell2& cell, const Shown& shown) {
    EXPECT_EQ(cell.collectionInfo, shown.album);
    EXPECT_EQ(cell.smartCollectionInfo, shown.search);
    EXPECT_EQ(cell.yearInfo, shown.year);
    EXPECT_EQ(cell.titleTextField()->text(), shown.title);
    EXPECT_EQ(cell.subtitleLabel()->text(), shown.subtitle);
    EXPECT_EQ(cell.isChecked, shown.checked);
    EXPECT_EQ(cell.isEnabled, shown.enabled);
    EXPECT_DOUBLE_EQ(cell.contentView()->alpha(),
                     shown.enabled ? 1.0 : DetailTableViewCell2::disablingAlpha);
    EXPECT_FALSE(cell.indexPath) << "the screen sets the row after filling it";
}

TEST(FilterRowCell, AReusedRowShowsOnlyItsNewRecord) {
    // The expected subtitle "May 2020" is English text, so the default locale is fixed before a
    // row is filled.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    test::AlbumSpec ownSpec{"own", QStringLiteral("Trip"), PHAssetCollectionSubtype::albumRegular,
                            day(2020, 5, 1)};
    ownSpec.enabled = false;
    const auto own = test::makeAlbum(ownSpec);
    const auto smart = test::makeAlbum(
        {"smart", QStringLiteral("Favorites"), PHAssetCollectionSubtype::smartAlbumFavorites});
    const auto year = test::makeYear(2019);
    const auto search = test::makeSearch(SmartCollectionType::lastSimilaritySearchResult, 0, false);

    // The order of the steps matters, as one cell runs through all of them. The year follows a
    // dimmed row and must come back to full alpha; the last step shows the first album again with
    // editing off, where only the enabled state differs.
    struct Step {
        const char* name;
        FilterRowItem item;
        bool editingAllCells;
        Shown shown;
    };
    // Each step reuses the row the step before filled.
    const std::vector<Step> steps = {
        {"an album that cannot be renamed, while every cell edits",
         {smart, nullptr, nullptr},
         true,
         {smart, nullptr, nullptr, QStringLiteral("Favorites"), QString(), true, false}},
        {"a year, always enabled",
         {nullptr, nullptr, year},
         true,
         {nullptr, nullptr, year, QStringLiteral("2019"), QStringLiteral("0 Images"), true, true}},
        {"an unticked search collection, while every cell edits",
         {nullptr, search, nullptr},
         true,
         {nullptr, search, nullptr, search->title(), QStringLiteral("Empty Collection"), false,
          false}},
        {"an unticked own album that can be renamed, while every cell edits",
         {own, nullptr, nullptr},
         true,
         {own, nullptr, nullptr, QStringLiteral("Trip"), QStringLiteral("May 2020"), false, true}},
        {"the album that cannot be renamed again, without editing",
         {smart, nullptr, nullptr},
         false,
         {smart, nullptr, nullptr, QStringLiteral("Favorites"), QString(), true, true}},
    };

    DetailTableViewCell2 cell(QStringLiteral("CellSmall"));
    const FilterThumbnails thumbnails;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Leaves traces of an earlier use on the cell, an index path and a small image.
        // prepareForReuse has to clear the image, and after the filling expectShows finds no index
        // path.
        cell.indexPath = IndexPath::forRow(3, 2);
        cell.collectionImageView()->setImage(QImage(4, 4, QImage::Format_RGB32));
        cell.prepareForReuse();
        EXPECT_TRUE(cell.collectionImageView()->image().isNull())
            << "the old thumbnail goes with the reuse";
        // The row is filled with neither a store nor a map, so the year's subtitle counts "0
        // Images". The Favorites row is expected to keep an empty subtitle although localFavorites
        // is 2.
        fillFilterRowCell(cell, step.item,
                          {.thumbnails = thumbnails,
                           .store = nullptr,
                           .map = nullptr,
                           .localFavorites = 2,
                           .showsAlbums = true,
                           .editingAllCells = step.editingAllCells,
                           .side = 36});
        expectShows(cell, step.shown);
    }
}

}  // namespace
}  // namespace vorla
