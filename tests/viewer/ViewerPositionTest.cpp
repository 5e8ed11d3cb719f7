// Where the viewer stands (ViewerPosition): its steps as tables over plain
// assets, years and search collections, without a library or a screen.

#include "model/ImageInfo.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/photos/PHTypes.h"
#include "viewer/ViewerDisplay.h"
#include "viewer/ViewerPosition.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorla::test {
namespace {

PHAsset photo(const QString& id, int day = 1) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->creationDate = QDateTime(QDate(2019, 7, day), QTime(12, 0));
    return PHAsset(data);
}

QVector<PHAsset> photos(int count) {
    QVector<PHAsset> list;
    for (int i = 0; i < count; ++i)
        list << photo(QStringLiteral("p%1").arg(i), i + 1);
    return list;
}

QStringList idsOf(const QVector<PHAsset>& list) {
    QStringList out;
    for (const PHAsset& asset : list)
        out << asset.localIdentifier();
    return out;
}

// The year 2019 of `members` and the search result of `found`, as records.
struct Library {
    ViewerSources sources;

    explicit Library(const QVector<PHAsset>& members, const QStringList& found = {}) {
        sources.hasDelegate = true;
        for (const PHAsset& asset : members)
            sources.imageInfos.insert(
                asset.localIdentifier(),
                std::make_shared<ImageInfo>(asset, asset.creationDate(), std::nullopt));
        setYear(members);
        if (!found.isEmpty()) {
            auto search = std::make_shared<SmartCollectionInfo>(
                SmartCollectionType::lastSimilaritySearchResult, 0);
            search->setPhotos(found);
            sources.smartCollectionInfos.insert(0, search);
        }
    }
    void setYear(const QVector<PHAsset>& members) {
        auto year = std::make_shared<YearInfo>(2019);
        std::vector<std::shared_ptr<ImageInfo>> records;
        for (const PHAsset& asset : members)
            records.push_back(sources.imageInfos.value(asset.localIdentifier()));
        year->setImageInfos(records);
        sources.yearInfos.insert(2019, year);
    }
};

TEST(ViewerPosition, StepsThroughThePhotosWithinTheirEnds) {
    struct Case {
        const char* name;
        int count;
        std::optional<qint64> index;
        qint64 step;
        bool moves;
        std::optional<qint64> after;
        bool previous;  // before the step
        bool next;
    };
    const Case cases[] = {
        {"next from the first", 3, 0, 1, true, 1, false, true},
        {"previous from the first", 3, 0, -1, false, 0, false, true},
        {"next from the last", 3, 2, 1, false, 2, true, false},
        {"previous from the last", 3, 2, -1, true, 1, true, false},
        {"no step", 3, 1, 0, false, 1, true, true},
        {"a single photo", 1, 0, 1, false, 0, false, false},
        {"no index", 3, std::nullopt, 1, false, std::nullopt, false, false},
        {"an empty list", 0, std::nullopt, -1, false, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPosition position;
        position.photos = photos(c.count);
        position.currentPhotoIndex = c.index;
        EXPECT_EQ(position.canBrowsePrevious(), c.previous);
        EXPECT_EQ(position.canBrowseNext(), c.next);
        EXPECT_EQ(position.browse(c.step), c.moves);
        EXPECT_EQ(position.currentPhotoIndex, c.after);
    }
}

TEST(ViewerPosition, TheDisplaysIndexIsClampedIntoTheListAndItsViewsNumbered) {
    struct Case {
        const char* name;
        int count;
        std::optional<qint64> index;
        std::optional<qint64> shown;
        SlotNumbers numbers;
    };
    const Case cases[] = {
        {"none shows the first", 3, std::nullopt, 0, {1, 0, 2}},
        {"negative shows the first", 3, -4, 0, {1, 0, 2}},
        {"the middle", 3, 1, 1, {2, 1, 3}},
        {"an album's not-found shows the last", 3, PHNotFound, 2, {3, 2, 0}},
        {"a single photo has no neighbours", 1, 0, 0, {1, 0, 0}},
        {"an empty list shows nothing", 0, 2, std::nullopt, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPosition position;
        position.photos = photos(c.count);
        position.currentPhotoIndex = c.index;
        EXPECT_EQ(position.clampIndex(), c.shown);
        EXPECT_EQ(position.currentPhotoIndex, c.shown);
        const SlotNumbers numbers = slotNumbers(c.shown.value_or(-1), c.count);
        EXPECT_EQ(numbers.centre, c.numbers.centre);
        EXPECT_EQ(numbers.left, c.numbers.left);
        EXPECT_EQ(numbers.right, c.numbers.right);
    }
}

TEST(ViewerPosition, ADeletionRemovesThePhotoOnlyWhileItIsStillShown) {
    struct Case {
        const char* name;
        QString viewed;
        std::optional<qint64> index;
        bool removed;
        QStringList left;
    };
    const Case cases[] = {
        {"still shown", QStringLiteral("p1"), 1, true, {"p0", "p2"}},
        {"moved on meanwhile", QStringLiteral("p2"), 2, false, {"p0", "p1", "p2"}},
        {"an index outside the list", QStringLiteral("p1"), 7, false, {"p0", "p1", "p2"}},
        {"nothing shown", QString(), std::nullopt, false, {"p0", "p1", "p2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPosition position;
        position.photos = photos(3);
        position.currentPhotoIndex = c.index;
        if (!c.viewed.isEmpty())
            position.currentlyViewedAsset = photo(c.viewed);
        EXPECT_EQ(position.removeShownPhoto(photo(QStringLiteral("p1"))), c.removed);
        EXPECT_EQ(idsOf(position.photos), c.left);
        // The index stays: the photo now at its place is shown next.
        EXPECT_EQ(position.currentPhotoIndex, c.index);
    }
}

TEST(ViewerPosition, BuildingKeepsTheCurrentCollectionAndAPhotoInNoneShowsAlone) {
    const QVector<PHAsset> all = photos(4);
    const Library library(all.mid(0, 3), {QStringLiteral("p2"), QStringLiteral("p0")});
    const QString search = library.sources.smartCollectionInfos.value(0)->title();

    // The default: the second entry, here the search after the year.
    ViewerPosition position;
    position.showAlone(all[0]);
    EXPECT_EQ(idsOf(position.photos), QStringList{"p0"});
    position.buildCollections(all[0], library.sources);
    ASSERT_EQ(position.collections.size(), 2u);
    EXPECT_EQ(position.collections[0].title, QStringLiteral("2019"));
    EXPECT_EQ(position.currentCollectionIndex, 1);
    EXPECT_TRUE(position.loadPhotos(all[0], library.sources));
    EXPECT_EQ(idsOf(position.photos), (QStringList{"p2", "p0"}));
    EXPECT_EQ(position.currentPhotoIndex, 1);
    EXPECT_TRUE(position.showsSmartCollection(SmartCollectionType::lastSimilaritySearchResult));
    EXPECT_FALSE(position.showsSmartCollection(SmartCollectionType::tempSimilaritySearch));
    EXPECT_FALSE(position.currentCollectionIsEditable());
    EXPECT_FALSE(position.browsesFavoritesAlbum());

    // The presenting screen's collection is honoured once; later builds keep
    // the current one by its identifier, also for another photo.
    position.initialCollectionIdentifier = QStringLiteral("2019");
    position.buildCollections(all[0], library.sources);
    EXPECT_EQ(position.currentCollectionIndex, 0);
    EXPECT_FALSE(position.initialCollectionIdentifier);
    position.buildCollections(all[2], library.sources);
    EXPECT_EQ(position.currentCollection()->identifier(), QStringLiteral("2019"));
    EXPECT_TRUE(position.loadPhotos(all[2], library.sources));
    EXPECT_EQ(idsOf(position.photos), (QStringList{"p0", "p1", "p2"}));
    EXPECT_EQ(position.currentPhotoIndex, 2);
    // Kept where it is no longer the default.
    position.currentCollectionIndex = 1;
    position.buildCollections(all[2], library.sources);
    EXPECT_EQ(position.currentCollection()->identifier(), search);

    // A photo in no collection (undated, so in no year either): no current
    // one, and it is shown alone.
    auto undatedData = std::make_shared<PHAssetData>();
    undatedData->localIdentifier = QStringLiteral("undated");
    const PHAsset undated(undatedData);
    position.buildCollections(undated, library.sources);
    EXPECT_TRUE(position.collections.empty());
    EXPECT_FALSE(position.currentCollectionIndex);
    EXPECT_FALSE(position.loadPhotos(undated, library.sources));
    EXPECT_EQ(idsOf(position.photos), QStringList{"undated"});
    EXPECT_EQ(position.currentPhotoIndex, 0);

    // An index outside the collections changes nothing.
    ViewerPosition stale;
    stale.photos = photos(2);
    stale.currentPhotoIndex = 1;
    stale.currentCollectionIndex = 5;
    EXPECT_EQ(stale.currentCollection(), nullptr);
    EXPECT_FALSE(stale.loadPhotos(all[0], library.sources));
    EXPECT_EQ(idsOf(stale.photos), (QStringList{"p0", "p1"}));
    EXPECT_EQ(stale.currentPhotoIndex, 1);
}

// A refresh replaces the photo list; what must carry over (the collection by
// its identifier, the position) and what must be reset (a vanished
// collection, the indexes of an emptied one) for each outcome.
TEST(ViewerPosition, ARefreshCarriesTheCollectionAndPositionOverAndResetsWhatWent) {
    const QVector<PHAsset> all = photos(5);
    struct Case {
        const char* name;
        qint64 shownIndex;
        QVector<int> yearAfter;  // the year's members after the change; {-1}: no year
        ViewerPosition::Refresh outcome;
        QStringList photosAfter;
        std::optional<qint64> indexAfter;
        bool inYear;
    };
    const Case cases[] = {
        {"the shown photo stays",
         2,
         {0, 1, 2, 3, 4},
         ViewerPosition::Refresh::kept,
         {"p0", "p1", "p2", "p3", "p4"},
         2,
         true},
        {"another photo went",
         2,
         {0, 2, 3, 4},
         ViewerPosition::Refresh::kept,
         {"p0", "p2", "p3", "p4"},
         1,
         true},
        {"the shown photo went",
         2,
         {0, 1, 3, 4},
         ViewerPosition::Refresh::moved,
         {"p0", "p1", "p3", "p4"},
         2,
         true},
        {"the last photo went",
         4,
         {0, 1, 2, 3},
         ViewerPosition::Refresh::moved,
         {"p0", "p1", "p2", "p3"},
         3,
         true},
        {"every photo went", 1, {}, ViewerPosition::Refresh::emptied, {}, std::nullopt, false},
        {"the year went", 1, {-1}, ViewerPosition::Refresh::emptied, {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library library(all);
        ViewerPosition position;
        position.initialCollectionIdentifier = QStringLiteral("2019");
        position.buildCollections(all[c.shownIndex], library.sources);
        ASSERT_TRUE(position.loadPhotos(all[c.shownIndex], library.sources));
        position.currentlyViewedAsset = all[c.shownIndex];

        if (c.yearAfter == QVector<int>{-1}) {
            library.sources.yearInfos.clear();
        } else {
            QVector<PHAsset> members;
            for (int i : c.yearAfter)
                members << all[i];
            library.setYear(members);
        }
        const ViewerPosition::RefreshResult result = position.refresh(library.sources);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.photosLoaded, c.outcome != ViewerPosition::Refresh::emptied);
        EXPECT_EQ(idsOf(position.photos), c.photosAfter);
        EXPECT_EQ(position.currentPhotoIndex, c.indexAfter);
        EXPECT_EQ(position.currentCollection() &&
                      position.currentCollection()->identifier() == QStringLiteral("2019"),
                  c.inYear);
        if (!c.inYear)
            EXPECT_FALSE(position.currentCollectionIndex);
        // What the centre shows is the display's to change.
        EXPECT_EQ(position.currentlyViewedAsset, all[c.shownIndex]);
    }

    // Nothing shown in a collection: nothing to refresh.
    ViewerPosition alone;
    alone.showAlone(all[0]);
    const Library library(all);
    EXPECT_EQ(alone.refresh(library.sources).outcome, ViewerPosition::Refresh::unchanged);
    EXPECT_EQ(idsOf(alone.photos), QStringList{"p0"});
}

}  // namespace
}  // namespace vorla::test
