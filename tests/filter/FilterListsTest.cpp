/*
 * Fills a set of records by hand, has FilterLists rebuild its lists from them, and checks which
 * items are listed, in what order and with what selection state. The tests add albums, years and
 * search collections to the records, call rebuild with a sort type and the prefix flag, then read
 * the sorted lists back, mostly as titles. A record added or a flag changed on the record set is
 * checked only after another rebuild. The enabled flag lives in the records that the lists share
 * with the set, so switching it on either side shows on the other at once.
 */
#include "FilterRecordsFixture.h"
#include "filter/FilterLists.h"
#include "platform/system/LocalizedCompare.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorla {
namespace {

using test::addAlbum;
using test::AlbumSpec;
using test::day;
using test::makeSearch;
using test::makeYear;
using test::titlesOf;
using Subtype = PHAssetCollectionSubtype;

class FilterListsTest : public ::testing::Test {
  protected:
    // The default locale belongs to the whole process and title order can depend on it, so it is
    // fixed before each test and put back to C for whatever runs next.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    FilterRecords records;
    FilterLists lists;
};

TEST_F(FilterListsTest, EachAlbumGoesToItsListAndOnlyShownSmartAlbumsAreListed) {
    // Recents gets no key photo below and is still expected in the list, unlike Favorites and
    // Selfies, which have none either.
    records.cameraRollLocalIdentifier = QStringLiteral("roll");
    addAlbum(records, {"own", "Trip"});
    addAlbum(records, {"stream", "My Photo Stream", Subtype::albumMyPhotoStream});
    addAlbum(records, {"imported", "Card", Subtype::albumImported});
    addAlbum(records, {"shared", "Nature", Subtype::albumCloudShared});
    addAlbum(records, {"person", "Anna", Subtype::albumSyncedFaces});
    // The camera roll without a key photo, favourites without one.
    addAlbum(records, {"roll", "Recents", Subtype::smartAlbumUserLibrary});
    addAlbum(records, {"favs", "Favorites", Subtype::smartAlbumFavorites});
    // The only smart album here with a key photo date, which is what gets it listed.
    addAlbum(records, {"videos", "Videos", Subtype::smartAlbumVideos, day(2020, 1, 1)});
    addAlbum(records, {"empty", "Selfies", Subtype::smartAlbumSelfPortraits});

    lists.rebuild(records, FilterSortType::byName, false);
    EXPECT_EQ(titlesOf(lists.sortedAlbumInfos()), (QStringList{"Card", "My Photo Stream", "Trip"}));
    EXPECT_EQ(titlesOf(lists.sortedSharedAlbumInfos()), QStringList{"Nature"});
    EXPECT_EQ(titlesOf(lists.sortedFacesInfos()), QStringList{"Anna"});
    EXPECT_EQ(titlesOf(lists.sortedSmartAlbumInfos()), (QStringList{"Recents", "Videos"}));
    EXPECT_TRUE(lists.hasPeople());

    // Favorites stays listed while the program keeps a favourite of its own.
    records.hasLocalFavorites = true;
    // The flag is part of the records, so the lists have to be built again. Favorites then appears
    // in its ranked place between Recents and Videos, still without a key photo.
    lists.rebuild(records, FilterSortType::byName, false);
    EXPECT_EQ(titlesOf(lists.sortedSmartAlbumInfos()),
              (QStringList{"Recents", "Favorites", "Videos"}));
}

TEST_F(FilterListsTest, SmartAlbumsByRankAndUnrankedOnesByTitle) {
    records.cameraRollLocalIdentifier = QStringLiteral("roll");
    // One date for all the dated albums, so that a date sort could not produce the expected order
    // by chance; only the rank can.
    const QDateTime d = day(2021, 3, 3);
    addAlbum(records, {"recent", "Recently Added", Subtype::smartAlbumRecentlyAdded, d});
    addAlbum(records, {"pano", "Panoramas", Subtype::smartAlbumPanoramas, d});
    addAlbum(records, {"favs", "Favorites", Subtype::smartAlbumFavorites, d});
    addAlbum(records, {"roll", "Recents", Subtype::smartAlbumUserLibrary});
    addAlbum(records, {"video", "Videos", Subtype::smartAlbumVideos, d});
    lists.rebuild(records, FilterSortType::byDateDecreasing, false);
    EXPECT_EQ(titlesOf(lists.sortedSmartAlbumInfos()),
              (QStringList{"Recents", "Favorites", "Videos", "Panoramas", "Recently Added"}));

    // A subtype without a rank, ordered by title against each neighbour: it
    // ends somewhere, but once.
    addAlbum(records, {"odd", "Zzz", Subtype(216), d});
    lists.rebuild(records, FilterSortType::byDateDecreasing, false);
    QStringList titles = titlesOf(lists.sortedSmartAlbumInfos());
    // The place of the unranked album is left unchecked, since mixing ranks with titles gives no
    // single order. A title "Q" would go after Panoramas and before Videos, yet by rank Videos
    // comes before Panoramas.
    EXPECT_EQ(titles.size(), 6);
    EXPECT_EQ(titles.count("Zzz"), 1);
    EXPECT_LT(titles.indexOf("Recents"), titles.indexOf("Favorites"));
    // -1 means no rank, which keeps 0 free as a real one: 209 comes first of all, and 206 with 15
    // comes late.
    EXPECT_EQ(smartAlbumRank(216), -1);
    EXPECT_EQ(smartAlbumRank(209), 0);
    EXPECT_EQ(smartAlbumRank(206), 15);
}

TEST_F(FilterListsTest, YearsNewestFirstUnlessOldestFirstIsChosen) {
    // Year 0 is sorted as a plain number: last when the newest come first, and first when the
    // oldest do.
    for (long long year : {2019, 0, 2021, 1999})
        records.yearInfos.insert(year, makeYear(year));
    struct Case {
        FilterSortType sort;
        std::vector<long long> years;
    };
    // Sorting by name gives years the same order as newest first; only byDateIncreasing turns them
    // round.
    const std::vector<Case> cases = {
        {FilterSortType::byName, {2021, 2019, 1999, 0}},
        {FilterSortType::byDateDecreasing, {2021, 2019, 1999, 0}},
        {FilterSortType::byDateIncreasing, {0, 1999, 2019, 2021}},
    };
    for (const Case& c : cases) {
        lists.rebuild(records, c.sort, false);
        std::vector<long long> years;
        for (const auto& year : lists.sortedYearInfos())
            years.push_back(year->year());
        EXPECT_EQ(years, c.years) << int(c.sort);
        EXPECT_EQ(lists.currentSortType(), c.sort);
    }
}

TEST_F(FilterListsTest, AlbumsAndSharedAlbumsByKeyPhotoDateWithUndatedAtTheRightEnd) {
    for (Subtype subtype : {Subtype::albumRegular, Subtype::albumCloudShared}) {
        // A fresh set for each subtype, so the own albums of the first pass are not carried into
        // the shared pass.
        FilterRecords local;
        addAlbum(local, {"old", "Old", subtype, day(2001, 1, 1)});
        addAlbum(local, {"new", "New", subtype, day(2022, 1, 1)});
        addAlbum(local, {"mid", "Mid", subtype, day(2010, 6, 1)});
        addAlbum(local, {"nokey", "No key", subtype});
        // A key photo that has no date is a different case from no key photo at all, but both must
        // count as undated.
        AlbumSpec noDate{"nodate", "No date", subtype};
        noDate.keyPhotoWithoutDate = true;
        addAlbum(local, noDate);
        // A pointer to the getter for the list this subtype lands in, so the same checks serve
        // both lists.
        const auto& list = subtype == Subtype::albumRegular ? &FilterLists::sortedAlbumInfos
                                                            : &FilterLists::sortedSharedAlbumInfos;

        lists.rebuild(local, FilterSortType::byDateIncreasing, false);
        QStringList titles = titlesOf((lists.*list)());
        // Five albums: oldest first puts the dated ones at 0 to 2 and the undated at 3 and 4.
        // Newest first puts the undated at 0 and 1. The order between the two undated ones is left
        // open.
        EXPECT_EQ(titles.mid(0, 3), (QStringList{"Old", "Mid", "New"}));
        EXPECT_EQ(titles.mid(3).size(), 2);

        lists.rebuild(local, FilterSortType::byDateDecreasing, false);
        titles = titlesOf((lists.*list)());
        EXPECT_EQ(titles.mid(2), (QStringList{"New", "Mid", "Old"}));
        EXPECT_TRUE(titles.mid(0, 2).contains("No key"));
        EXPECT_TRUE(titles.mid(0, 2).contains("No date"));
    }
}

TEST_F(FilterListsTest, DatePrefixesSortOwnAlbumsButNeverSharedOnes) {
    // Key photo dates run against the prefixes: Ski has the later prefix but the earlier photo.
    // The resulting order therefore tells which of the two was used.
    const QDateTime early = day(2000, 1, 1), late = day(2023, 1, 1);
    addAlbum(records, {"ski", "2020-01-01 Ski", Subtype::albumRegular, early});
    addAlbum(records, {"trip", "2019-05-01 Trip", Subtype::albumRegular, late});
    addAlbum(records, {"family", "Family", Subtype::albumRegular, late});
    addAlbum(records, {"aunt", "aunt", Subtype::albumRegular, late});
    addAlbum(records, {"sski", "2020-01-01 Ski", Subtype::albumCloudShared, early});
    addAlbum(records, {"strip", "2019-05-01 Trip", Subtype::albumCloudShared, late});

    lists.rebuild(records, FilterSortType::byDateDecreasing, true);
    // Prefixed albums come first, by prefix. Family and aunt have none and share a date, so they
    // follow by title with case ignored.
    EXPECT_EQ(titlesOf(lists.sortedAlbumInfos()),
              (QStringList{"2020-01-01 Ski", "2019-05-01 Trip", "aunt", "Family"}));
    EXPECT_EQ(titlesOf(lists.sortedSharedAlbumInfos()),
              (QStringList{"2019-05-01 Trip", "2020-01-01 Ski"}));
    EXPECT_TRUE(lists.currentUsePrefixSort());

    lists.rebuild(records, FilterSortType::byDateIncreasing, true);
    // Only the prefixed part turns round; aunt stays before Family in both directions.
    EXPECT_EQ(titlesOf(lists.sortedAlbumInfos()),
              (QStringList{"2019-05-01 Trip", "2020-01-01 Ski", "aunt", "Family"}));
    EXPECT_EQ(titlesOf(lists.sortedSharedAlbumInfos()),
              (QStringList{"2020-01-01 Ski", "2019-05-01 Trip"}));

    // "2019-13-45 X" is a prefix of digits (its date is not checked); other
    // characters are none.
    addAlbum(records, {"bad", "2019-13-45 X"});
    // The third character is a letter l, not the digit 1, so this title has to sort behind the
    // prefixed ones.
    addAlbum(records, {"letters", "20l9-05-01 Y"});
    lists.rebuild(records, FilterSortType::byDateDecreasing, true);
    const QStringList titles = titlesOf(lists.sortedAlbumInfos());
    EXPECT_LT(titles.indexOf("2019-13-45 X"), titles.indexOf("aunt"));
    EXPECT_GT(titles.indexOf("20l9-05-01 Y"), titles.indexOf("2019-05-01 Trip"));
}

TEST_F(FilterListsTest, NamesInTheLocalizedOrderAndPeopleInThePlainOrder) {
    for (const char* title : {"Album 10", "zebra", "Album 2", "Ärger", "apple"})
        addAlbum(records, {QString::fromUtf8(title), QString::fromUtf8(title)});
    addAlbum(records, {"untitled", std::nullopt});
    for (const char* name : {"anna", "Zoe", "Bert"})
        addAlbum(records, {QString::fromUtf8(name) + "-p", QString::fromUtf8(name),
                           Subtype::albumSyncedFaces});
    lists.rebuild(records, FilterSortType::byName, false);
    EXPECT_EQ(titlesOf(lists.sortedAlbumInfos()),
              (QStringList{"<none>", "Album 2", "Album 10", "apple", QString::fromUtf8("Ärger"),
                           "zebra"}));
    // Plain order goes by character code, so capitals come before small letters: B is 66, Z is 90,
    // a is 97.
    EXPECT_EQ(titlesOf(lists.sortedFacesInfos()), (QStringList{"Bert", "Zoe", "anna"}));

    // The keys give the order the comparison gives.
    const QStringList titles = titlesOf(lists.sortedAlbumInfos()).mid(1);
    // Starts at 1 because each title is compared with the one before it; the untitled album was
    // dropped above, as it has no title to compare.
    for (qsizetype i = 1; i < titles.size(); ++i)
        EXPECT_EQ(localizedStandardCompare(titles[i - 1], titles[i]),
                  ComparisonResult::orderedAscending)
            << titles[i - 1].toStdString();
}

TEST_F(FilterListsTest, RecentlySearchedBeforeSimilarImages) {
    records.smartCollectionInfos.insert(1,
                                        makeSearch(SmartCollectionType::tempSimilaritySearch, 3));
    records.smartCollectionInfos.insert(
        0, makeSearch(SmartCollectionType::lastSimilaritySearchResult, 0));
    lists.rebuild(records, FilterSortType::byName, false);
    // Stops the test here if the count is wrong, since the next check indexes the first element.
    ASSERT_EQ(lists.sortedSmartCollectionInfos().size(), 2u);
    EXPECT_EQ(lists.sortedSmartCollectionInfos()[0]->type(),
              SmartCollectionType::lastSimilaritySearchResult);
}

TEST_F(FilterListsTest, OddTitlesAndManyAlbumsKeepEveryRecordOnce) {
    const QStringList odd = {QString(),
                             QStringLiteral("   lead"),
                             QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd"),  // right to left
                             QString::fromUcs4(U"\U0001F600 smile"),
                             QStringLiteral("e") + QChar(0x0301) + QStringLiteral("t\u00e9"),
                             QStringLiteral("2019-13-45 X"),
                             QStringLiteral("0000-00-00")};
    for (int i = 0; i < 10000; ++i) {
        // Seven stems and thirteen suffixes give at most 91 different titles, so each is shared by
        // many albums and the sort meets plenty of ties.
        AlbumSpec spec{QStringLiteral("a%1").arg(i), odd[i % odd.size()] + QString::number(i % 13)};
        // Every third album stays undated. The day runs from 1 to 27, which is valid in every
        // month.
        if (i % 3)
            spec.keyDate = day(2000 + i % 20, 1 + i % 12, 1 + i % 27);
        if (i % 50 == 0)
            spec.title = std::nullopt;
        addAlbum(records, spec);
    }
    for (FilterSortType sort : {FilterSortType::byName, FilterSortType::byDateDecreasing,
                                FilterSortType::byDateIncreasing}) {
        for (bool prefix : {false, true}) {
            lists.rebuild(records, sort, prefix);
            // Sorting with an inconsistent comparison can lose or repeat records. With 10000
            // entries and 10000 different identifiers, each album must be there exactly once.
            QSet<QString> ids;
            for (const auto& record : lists.sortedAlbumInfos())
                ids.insert(record->asset().localIdentifier());
            EXPECT_EQ(lists.sortedAlbumInfos().size(), 10000u);
            EXPECT_EQ(ids.size(), 10000);
        }
    }
}

TEST_F(FilterListsTest, SelectionStateAndSelectAllActOnTheListedItemsOfTheType) {
    records.cameraRollLocalIdentifier = QStringLiteral("roll");
    // Nothing has been built yet. A type without items is empty, which is a different state from
    // none, where items exist but all are off.
    EXPECT_EQ(lists.selectionState(CollectionType::albums), SelectionState::empty);
    addAlbum(records, {"roll", "Recents", Subtype::smartAlbumUserLibrary});
    addAlbum(records, {"own", "Trip"});
    addAlbum(records, {"shared", "Nature", Subtype::albumCloudShared});
    // Not listed: no key photo recorded.
    addAlbum(records, {"hiddenSelfies", "Selfies", Subtype::smartAlbumSelfPortraits});
    addAlbum(records, {"person", "Anna", Subtype::albumSyncedFaces});
    records.smartCollectionInfos.insert(
        0, makeSearch(SmartCollectionType::lastSimilaritySearchResult, 0));
    records.yearInfos.insert(2020, makeYear(2020));
    // Created switched off, so that the years start out as some: 2020 on, 2021 off.
    records.yearInfos.insert(2021, makeYear(2021, false));
    lists.rebuild(records, FilterSortType::byName, false);

    struct Case {
        CollectionType type;
        SelectionState state;
    };
    for (const Case& c : std::vector<Case>{{CollectionType::years, SelectionState::some},
                                           {CollectionType::albums, SelectionState::all},
                                           {CollectionType::faces, SelectionState::all}})
        EXPECT_EQ(lists.selectionState(c.type), c.state) << int(c.type);

    // Reaches what the album lists show, the search collection included. The unlisted Selfies and
    // the person must keep their flags.
    lists.setAllEnabled(CollectionType::albums, false);
    EXPECT_EQ(lists.selectionState(CollectionType::albums), SelectionState::none);
    EXPECT_TRUE(records.collectionInfos["hiddenSelfies"]->isEnabled());
    EXPECT_TRUE(records.collectionInfos["person"]->isEnabled());
    EXPECT_FALSE(records.smartCollectionInfos[0]->isEnabled());

    // No rebuild is needed: the state is worked out from the shared records, and one enabled album
    // among the disabled ones makes it some.
    records.collectionInfos["own"]->setEnabled(true);
    EXPECT_EQ(lists.selectionState(CollectionType::albums), SelectionState::some);
    lists.setAllEnabled(CollectionType::years, true);
    EXPECT_EQ(lists.selectionState(CollectionType::years), SelectionState::all);
    // Switching albums and years has left the people's selection as it was.
    EXPECT_EQ(lists.selectionState(CollectionType::faces), SelectionState::all);
}

}  // namespace
}  // namespace vorla
