// Where the viewer stands (ViewerPosition): its steps as tables over plain
// assets, years and search collections, without a library or a screen.

#include "model/ImageInfo.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "viewer/ViewerDisplay.h"
#include "viewer/ViewerPosition.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorla::test {
namespace {

// Noon on a day of July 2019 gives the photo a date in the year the `Library` fixture keeps its
// record for. `day` goes straight into QDate, so it must lie between 1 and 31; a value outside
// that would make the date invalid.
PHAsset photo(const QString& id, int day = 1) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->creationDate = QDateTime(QDate(2019, 7, day), QTime(12, 0));
    return PHAsset(data);
}

// Photo i gets the identifier "p" plus i and the day i + 1, so photos(3) is p0, p1 and p2 dated 1,
// 2 and 3 July. List index, identifier and date order agree, which lets the tables below name a
// photo by its index. A count above 31 would run out of July.
QVector<PHAsset> photos(int count) {
    QVector<PHAsset> list;
    for (int i = 0; i < count; ++i)
        list << photo(QStringLiteral("p%1").arg(i), i + 1);
    return list;
}

// Keeps the list's order, so a comparison with an expected QStringList checks the order as well as
// the members, and a failure prints readable identifiers.
QStringList idsOf(const QVector<PHAsset>& list) {
    QStringList out;
    for (const PHAsset& asset : list)
        out << asset.localIdentifier();
    return out;
}

// The year 2019 of `members` and the search result of `found`, as records.
struct Library {
    // The position is handed these sources anew with each call that reads them, so a test changes
    // the library by editing this field between two calls, as the refresh test does.
    ViewerSources sources;

    // The photo records go in before the year is set, because `setYear` looks its members up among
    // them. An empty `found` leaves the library without a search collection; otherwise the search
    // keeps the order in which the identifiers are given.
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
    // Inserting under the key 2019 replaces the former year record as a whole. Members must
    // already have a record in `sources.imageInfos`, since an unknown identifier would put a null
    // pointer in the list. An empty `members` leaves a year without photos, which is a different
    // state from having no year record at all.
    void setYear(const QVector<PHAsset>& members) {
        auto year = std::make_shared<YearInfo>(2019);
        std::vector<std::shared_ptr<ImageInfo>> records;
        for (const PHAsset& asset : members)
            records.push_back(sources.imageInfos.value(asset.localIdentifier()));
        year->setImageInfos(records);
        sources.yearInfos.insert(2019, year);
    }
};

// A position in the year of `library`, opened on its photo `shown` there.
ViewerPosition inYear(const Library& library, const PHAsset& shown) {
    // The order matters: the identifier has to be known before `buildCollections` picks the
    // current collection, and `loadPhotos` then reads that collection's photos and finds `shown`
    // among them. EXPECT is used because GoogleTest's ASSERT macros need a function that returns
    // void.
    ViewerPosition position;
    position.setInitialCollectionIdentifier(QStringLiteral("2019"));
    position.buildCollections(shown, library.sources);
    EXPECT_TRUE(position.loadPhotos(shown, library.sources));
    return position;
}

TEST(ViewerPosition, StepsThroughThePhotosWithinTheirEnds) {
    // An empty `index` means that nothing is shown. With photos in the row the position is opened
    // and then emptied; with a count of 0 it stays as constructed. `moves` is the expected result
    // of `browse`, and `after` the index once it has returned.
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
        {"an emptied collection", 3, std::nullopt, 1, false, std::nullopt, false, false},
        {"an empty list", 0, std::nullopt, -1, false, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<PHAsset> all = photos(c.count);
        ViewerPosition position;
        if (c.count > 0) {
            // The library is a temporary that is gone after this statement, so the checks below
            // also rely on the position browsing without its sources. The emptied row has no index
            // to open on and opens on the first photo instead.
            position = inYear(Library(all), all[c.index.value_or(0)]);
            if (!c.index)
                position.empty();
        }
        EXPECT_EQ(position.currentPhotoIndex(), c.index);
        EXPECT_EQ(position.canBrowsePrevious(), c.previous);
        EXPECT_EQ(position.canBrowseNext(), c.next);
        // `browse` changes the index, so the two flags above have to be read before it. For
        // "previous from the last" the step of -1 from index 2 returns true and leaves 1; for
        // "next from the last" index 3 would be past the end, so it returns false and 2 stays.
        EXPECT_EQ(position.browse(c.step), c.moves);
        EXPECT_EQ(position.currentPhotoIndex(), c.after);
    }
}

// Every step leaves the shown photo inside the list, and the display numbers
// its views from there.
TEST(ViewerPosition, TheShownIndexStaysInsideTheListAndTheViewsAreNumberedFromIt) {
    const QVector<PHAsset> all = photos(4);
    // The year's records hold the first three; the fourth is of the same
    // year but not among them.
    const Library library(all.mid(0, 3));
    // `numbers` lists centre, left and right, counted from one, with 0 where there is no photo.
    // The middle of three photos at index 1 therefore gives 2, 1 and 3, and the last at index 2
    // gives 3, 2 and 0.
    struct Case {
        const char* name;
        std::function<void(ViewerPosition&)> steps;
        QStringList photos;
        std::optional<qint64> shown;
        SlotNumbers numbers;
    };
    // Opens on p0 and then loads again on the wanted photo, so the second load works on a
    // collection that is already current. `shown` is captured by value because the returned
    // function outlives this call, while `library` and `all` live as long as the table.
    const auto inTheYear = [&](int shown) {
        return [&library, &all, shown](ViewerPosition& position) {
            position = inYear(library, all[0]);
            position.loadPhotos(all[shown], library.sources);
        };
    };
    const Case cases[] = {
        {"the first", inTheYear(0), {"p0", "p1", "p2"}, 0, {1, 0, 2}},
        {"the middle", inTheYear(1), {"p0", "p1", "p2"}, 1, {2, 1, 3}},
        {"the last", inTheYear(2), {"p0", "p1", "p2"}, 2, {3, 2, 0}},
        {"a photo the year does not hold shows its first",
         inTheYear(3),
         {"p0", "p1", "p2"},
         0,
         {1, 0, 2}},
        {"a photo alone has no neighbours",
         [&](ViewerPosition& position) { position.showAlone(all[1]); },
         {"p1"},
         0,
         {1, 0, 0}},
        {"an emptied collection shows nothing",
         [&](ViewerPosition& position) {
             position = inYear(library, all[1]);
             position.empty();
         },
         {},
         std::nullopt,
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPosition position;
        c.steps(position);
        EXPECT_EQ(idsOf(position.photos()), c.photos);
        EXPECT_EQ(position.currentPhotoIndex(), c.shown);
        // Nothing shown is passed as -1. Together with a size of 0 it has to give 0 for all three
        // views.
        const SlotNumbers numbers = slotNumbers(c.shown.value_or(-1), c.photos.size());
        EXPECT_EQ(numbers.centre, c.numbers.centre);
        EXPECT_EQ(numbers.left, c.numbers.left);
        EXPECT_EQ(numbers.right, c.numbers.right);
    }
}

// The steps that open, choose, start over and draw: what each makes current
// and shown, and what the centre holds after it.
TEST(ViewerPosition, OpeningChoosingStartingOverAndDrawingMoveThePositionAsTheySay) {
    // The search lists the photos in the reverse order of the year, so the order of the loaded
    // list tells which collection was read. p1 has index 1 in both, while p2 has index 0 in the
    // search and 2 in the year.
    const QVector<PHAsset> all = photos(3);
    const Library library(all, {QStringLiteral("p2"), QStringLiteral("p1"), QStringLiteral("p0")});
    const ViewerSources& sources = library.sources;
    // The viewer identifies a search collection by its title, so this string is what
    // `identifier()` is compared with further down.
    const QString search = sources.smartCollectionInfos.value(0)->title();
    const QString year = QStringLiteral("2019");
    struct Case {
        const char* name;
        // The result carries a check of the row's own, such as what `loadPhotos` or `browse`
        // returned, and the loop expects true from it. The remaining fields describe the position
        // after the last step.
        std::function<bool(ViewerPosition&)> steps;
        QString current;  // empty: none
        QStringList photos;
        std::optional<qint64> shown;
        QString viewed;  // empty: none
    };
    // Opened on p1 with no collection named: the default, the search.
    const auto opened = [&](ViewerPosition& position) {
        position.buildCollections(all[1], sources);
        return position.loadPhotos(all[1], sources);
    };
    const Case cases[] = {
        {"opened in the default collection", opened, search, {"p2", "p1", "p0"}, 1, {}},
        {"opened in the presenting screen's collection",
         [&](ViewerPosition& position) {
             position.setInitialCollectionIdentifier(year);
             return opened(position);
         },
         year,
         {"p0", "p1", "p2"},
         1,
         {}},
        {"the presenting screen's collection is honoured once",
         [&](ViewerPosition& position) {
             position.setInitialCollectionIdentifier(year);
             opened(position);
             // The search chosen, then a rebuild: the search stays.
             position.showInCollection(1, all[1], sources);
             position.buildCollections(all[1], sources);
             return position.loadPhotos(all[1], sources);
         },
         search,
         {"p2", "p1", "p0"},
         1,
         {}},
        {"the dialog's choice",
         [&](ViewerPosition& position) {
             opened(position);
             // Index 0 is the year and index 1 the search, which was the default after opening.
             // Choosing 0 therefore has to turn the list round while p1 stays the shown photo.
             return position.showInCollection(0, all[1], sources);
         },
         year,
         {"p0", "p1", "p2"},
         1,
         {}},
        {"a choice outside the collections changes nothing",
         [&](ViewerPosition& position) {
             opened(position);
             // With two collections the valid indexes are 0 and 1, so 2 and -1 test both sides. A
             // refused choice returns false and leaves the collection, the list and the index
             // alone.
             return !position.showInCollection(2, all[1], sources) &&
                    !position.showInCollection(-1, all[1], sources);
         },
         search,
         {"p2", "p1", "p0"},
         1,
         {}},
        {"starting over shows the photo alone in no collection",
         [&](ViewerPosition& position) {
             opened(position);
             // p1 is marked as viewed first, so that the row can tell shown from viewed:
             // `showAlone` puts p2 in the list and drops the current collection, but the centre
             // still holds p1 and the two collections built before remain.
             position.viewShownPhoto();
             position.showAlone(all[2]);
             return position.collections().size() == 2;
         },
         {},
         {"p2"},
         0,
         "p1"},
        {"starting over chooses the collection afresh",
         [&](ViewerPosition& position) {
             position.setInitialCollectionIdentifier(year);
             opened(position);
             // The named year was used up by the first build, and showing a photo alone drops the
             // current collection. The next build has nothing to keep and takes the default, the
             // search, where p2 stands at index 0.
             position.showAlone(all[2]);
             position.buildCollections(all[2], sources);
             return position.loadPhotos(all[2], sources);
         },
         search,
         {"p2", "p1", "p0"},
         0,
         {}},
        {"drawing views the shown photo",
         [&](ViewerPosition& position) {
             opened(position);
             position.viewShownPhoto();
             // Browsing moves the shown index from p1 to p0, the last in the search's order. The
             // viewed photo follows with the next `viewShownPhoto`, which is why the row draws a
             // second time.
             const bool browsed = position.browse(1);
             position.viewShownPhoto();
             return browsed;
         },
         search,
         {"p2", "p1", "p0"},
         2,
         "p0"},
        {"an emptied centre views nothing until it is drawn",
         [&](ViewerPosition& position) {
             opened(position);
             position.viewShownPhoto();
             position.forgetViewedAsset();
             return true;
         },
         search,
         {"p2", "p1", "p0"},
         1,
         {}},
        {"drawing nothing views nothing",
         [&](ViewerPosition& position) {
             position.viewShownPhoto();
             return position.collections().empty();
         },
         {},
         {},
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPosition position;
        EXPECT_TRUE(c.steps(position));
        const ViewerCollection* current = position.currentCollection();
        EXPECT_EQ(current ? current->identifier() : QString(), c.current);
        EXPECT_EQ(idsOf(position.photos()), c.photos);
        EXPECT_EQ(position.currentPhotoIndex(), c.shown);
        const std::optional<PHAsset>& viewed = position.currentlyViewedAsset();
        EXPECT_EQ(viewed ? viewed->localIdentifier() : QString(), c.viewed);
    }
}

TEST(ViewerPosition, ADeletionRemovesThePhotoOnlyWhileItIsStillShown) {
    const QVector<PHAsset> all = photos(3);
    const Library library(all);
    struct Case {
        const char* name;
        std::optional<int> shown;  // none: p1 alone
        bool removed;
        QStringList left;
        std::optional<qint64> indexAfter;
    };
    const Case cases[] = {
        // The index stays: the photo now at its place is shown.
        {"still shown", 1, true, {"p0", "p2"}, 1},
        {"moved on meanwhile", 2, false, {"p0", "p1", "p2"}, 2},
        {"the only photo: nothing is shown", std::nullopt, true, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPosition position;
        if (c.shown)
            position = inYear(library, all[*c.shown]);
        else
            position.showAlone(all[1]);
        position.viewShownPhoto();
        // Every row asks for the removal of p1. With p1 shown at index 1 the list becomes p0, p2
        // and index 1 now means p2; with p2 shown the call returns false and the list keeps all
        // three.
        EXPECT_EQ(position.removeShownPhoto(all[1]), c.removed);
        EXPECT_EQ(idsOf(position.photos()), c.left);
        EXPECT_EQ(position.currentPhotoIndex(), c.indexAfter);
        // What the centre shows is the display's to change.
        EXPECT_EQ(position.currentlyViewedAsset(), all[c.shown.value_or(1)]);
    }
    // The last of several: the new last one is shown.
    ViewerPosition last = inYear(library, all[2]);
    EXPECT_TRUE(last.removeShownPhoto(all[2]));
    EXPECT_EQ(idsOf(last.photos()), (QStringList{"p0", "p1"}));
    // Index 2 would lie past the end of the two photos left, so it is pulled back to 1.
    EXPECT_EQ(last.currentPhotoIndex(), 1);
    // Nothing shown: nothing removed.
    ViewerPosition none;
    EXPECT_FALSE(none.removeShownPhoto(all[1]));
    EXPECT_TRUE(none.photos().isEmpty());
}

TEST(ViewerPosition, BuildingKeepsTheCurrentCollectionAndAPhotoInNoneShowsAlone) {
    const QVector<PHAsset> all = photos(4);
    const Library library(all.mid(0, 3), {QStringLiteral("p2"), QStringLiteral("p0")});
    const QString search = library.sources.smartCollectionInfos.value(0)->title();

    // The default: the second entry, here the search after the year.
    ViewerPosition position;
    // The photo is shown before any collection is known. The checks that follow cover this list of
    // one, and `loadPhotos` later replaces it with the search's two photos.
    position.showAlone(all[0]);
    EXPECT_EQ(idsOf(position.photos()), QStringList{"p0"});
    EXPECT_EQ(position.currentPhotoIndex(), 0);
    position.buildCollections(all[0], library.sources);
    ASSERT_EQ(position.collections().size(), 2u);
    EXPECT_EQ(position.collections()[0].title, QStringLiteral("2019"));
    EXPECT_EQ(position.currentCollectionIndex(), 1);
    EXPECT_TRUE(position.loadPhotos(all[0], library.sources));
    EXPECT_EQ(idsOf(position.photos()), (QStringList{"p2", "p0"}));
    EXPECT_EQ(position.currentPhotoIndex(), 1);
    EXPECT_TRUE(position.showsSmartCollection(SmartCollectionType::lastSimilaritySearchResult));
    EXPECT_FALSE(position.showsSmartCollection(SmartCollectionType::tempSimilaritySearch));
    EXPECT_FALSE(position.currentCollectionIsEditable());
    EXPECT_FALSE(position.browsesFavoritesAlbum());

    // The presenting screen's collection is honoured once; later builds keep
    // the current one by its identifier, also for another photo.
    position.setInitialCollectionIdentifier(QStringLiteral("2019"));
    // A newly named collection wins over the current one: the search at index 1 was current, and
    // this build moves to the year at index 0.
    position.buildCollections(all[0], library.sources);
    EXPECT_EQ(position.currentCollectionIndex(), 0);
    position.buildCollections(all[2], library.sources);
    EXPECT_EQ(position.currentCollection()->identifier(), QStringLiteral("2019"));
    EXPECT_TRUE(position.loadPhotos(all[2], library.sources));
    EXPECT_EQ(idsOf(position.photos()), (QStringList{"p0", "p1", "p2"}));
    EXPECT_EQ(position.currentPhotoIndex(), 2);
    // Kept where it is no longer the default.
    ASSERT_TRUE(position.showInCollection(1, all[2], library.sources));
    position.buildCollections(all[2], library.sources);
    EXPECT_EQ(position.currentCollection()->identifier(), search);

    // A photo in no collection (undated, so in no year either): no current
    // one, and it is shown alone.
    auto undatedData = std::make_shared<PHAssetData>();
    undatedData->localIdentifier = QStringLiteral("undated");
    const PHAsset undated(undatedData);
    position.buildCollections(undated, library.sources);
    EXPECT_TRUE(position.collections().empty());
    EXPECT_FALSE(position.currentCollectionIndex());
    // The result tells whether a collection's photos were read, not whether something is shown: it
    // is false here, yet the list holds the undated photo at index 0.
    EXPECT_FALSE(position.loadPhotos(undated, library.sources));
    EXPECT_EQ(idsOf(position.photos()), QStringList{"undated"});
    EXPECT_EQ(position.currentPhotoIndex(), 0);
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
        // `kept` means the same photo is still shown, though its index may change: with p1 gone,
        // p2 moves from 2 to 1. `moved` means another photo took the place: with p4 gone, index 4
        // no longer exists among four photos and becomes 3. `emptied` leaves neither photos nor a
        // current collection.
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
        ViewerPosition position = inYear(library, all[c.shownIndex]);
        position.viewShownPhoto();

        // A year record without members and a missing year record are separate cases for the
        // refresh, although both rows expect the same emptied position.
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
        EXPECT_EQ(idsOf(position.photos()), c.photosAfter);
        EXPECT_EQ(position.currentPhotoIndex(), c.indexAfter);
        EXPECT_EQ(position.currentCollection() &&
                      position.currentCollection()->identifier() == QStringLiteral("2019"),
                  c.inYear);
        if (!c.inYear)
            EXPECT_FALSE(position.currentCollectionIndex());
        // What the centre shows is the display's to change.
        EXPECT_EQ(position.currentlyViewedAsset(), all[c.shownIndex]);
    }

    // A search replaced by one under another title, without the shown photo:
    // the rebuild finds its collection no more and takes its default, whose
    // photos are then read (not the replaced search's).
    {
        const Library library(all);
        ViewerSources sources = library.sources;
        // Stores the collection under its type's number, so a second call with the same type
        // replaces the first. The title returned depends on `count`, and that gives the
        // replacement below another identifier.
        const auto search = [&](SmartCollectionType type, long long count,
                                const QVector<int>& members) {
            auto info = std::make_shared<SmartCollectionInfo>(type, count);
            QStringList found;
            for (int i : members)
                found << all[i].localIdentifier();
            info->setPhotos(found);
            sources.smartCollectionInfos.insert(static_cast<long long>(type), info);
            return info->title();
        };
        const QString recent =
            search(SmartCollectionType::lastSimilaritySearchResult, 0, {0, 1, 2, 3, 4});
        const QString similar =
            search(SmartCollectionType::tempSimilaritySearch, 2, {0, 1, 2, 3, 4});
        ViewerPosition position;
        position.setInitialCollectionIdentifier(similar);
        position.buildCollections(all[2], sources);
        ASSERT_EQ(position.currentCollection()->identifier(), similar);
        ASSERT_TRUE(position.loadPhotos(all[2], sources));
        // p2 was shown at index 2, and the new list p0, p1, p3, p4 has p3 at that place. In the
        // recent search, the collection chosen afterwards, p3 stands at index 3, which is the
        // index expected below.
        search(SmartCollectionType::tempSimilaritySearch, 3, {0, 1, 3, 4});
        const ViewerPosition::RefreshResult result = position.refresh(sources);
        EXPECT_EQ(result.outcome, ViewerPosition::Refresh::moved);
        EXPECT_TRUE(result.photosLoaded);
        EXPECT_EQ(position.currentCollection()->identifier(), recent);
        EXPECT_EQ(idsOf(position.photos()), (QStringList{"p0", "p1", "p2", "p3", "p4"}));
        EXPECT_EQ(position.currentPhotoIndex(), 3);
    }

    // Nothing shown in a collection: nothing to refresh.
    ViewerPosition alone;
    alone.showAlone(all[0]);
    const Library library(all);
    // A photo shown alone has no current collection. The refresh leaves it as it is, even though
    // p0 is also a member of the library's year.
    EXPECT_EQ(alone.refresh(library.sources).outcome, ViewerPosition::Refresh::unchanged);
    EXPECT_EQ(idsOf(alone.photos()), QStringList{"p0"});
}

}  // namespace
}  // namespace vorla::test
