// The viewer's collections (which contain a photo, their order, the current
// one), the photo lists, the title without its date, the buttons, the zoom
// and history arithmetic and the bar measures, on a fake library.

#include "model/CollectionInfo.h"
#include "model/CollectionSelection.h"
#include "model/ImageInfo.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchOptions.h"
#include "viewer/ViewerCollections.h"
#include "viewer/ViewerDisplay.h"
#include "viewer/ViewerInput.h"
#include "viewer/ViewerLayout.h"
#include "viewer/ViewerPosition.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorla::test {
namespace {

// Noon local time, so the calendar day and year stay clear of midnight. With the defaults,
// at(2019) is 14 July 2019 and at(2019, 8) is 14 August 2019.
QDateTime at(int year, int month = 7, int day = 14) {
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

// With std::nullopt the asset is handed over without a creation date.
FakeAsset photo(std::optional<QDateTime> date) {
    FakeAsset asset;
    asset.creationDate = date;
    return asset;
}

// Shared set-up for the tests that need a photo library. A test calls start() first, then
// addYear(), record() and album() to say what contains a photo, and passes sources to the viewer's
// functions. Photos are named by their index in the list given to start(); ids turns that index
// into the library's identifier.
class ViewerModel : public ::testing::Test {
  protected:
    // Returns void because ASSERT_TRUE leaves the function with a plain return. It may be called
    // twice in one test: the library and ids are replaced, while sources keeps what earlier steps
    // put there.
    void start(const QVector<FakeAsset>& assets) {
        // Album titles compare in a locale that orders numbers by value.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The assets' order matters: the helpers take index i to mean the i-th asset given here.
        fake = std::make_unique<FakePhotoLibrary>(assets);
        // asset() and the album lookups use static fetches that name no library, so the fake has
        // to be the shared one before any of them runs.
        PHPhotoLibrary::setShared(fake->library());
        ASSERT_TRUE(fake->waitUntilIdle());
        ids = fake->initialIdentifiers();
        // Search collections yield photos only with this set; a default ViewerSources gives an
        // empty list for them.
        sources.hasDelegate = true;
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the shared pointer is
    // cleared while the fake still exists.
    void TearDown() override { PHPhotoLibrary::setShared(nullptr); }

    // Fetches afresh on each call, so it needs start() to have run and i to be an index of ids.
    PHAsset asset(int i) const {
        return PHAsset::fetchAssets(QStringList{ids[i]}).objectAtIndex(0);
    }
    // Waits for the library to settle before returning, so that the album can be found by the next
    // fetch. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value.
    QString album(const QString& title, const QStringList& members) {
        const QString id = fake->insertAlbum(title, members);
        EXPECT_TRUE(fake->waitUntilIdle());
        return id;
    }
    // Files the photo's image record under its identifier. The photo lists of searches and
    // favourites leave out identifiers without such a record, so a test has to call this, directly
    // or through addYear(), for photos it expects there.
    std::shared_ptr<ImageInfo> record(int i) {
        auto info = std::make_shared<ImageInfo>(asset(i), asset(i).creationDate(), std::nullopt);
        sources.imageInfos.insert(ids[i], info);
        return info;
    }
    // Also creates the image record of each member. The members keep the order given here, which
    // need not be by date. A second call for the same year replaces the year's record, which the
    // refresh test uses to drop a photo.
    void addYear(long long year, const std::vector<int>& members) {
        auto info = std::make_shared<YearInfo>(year);
        std::vector<std::shared_ptr<ImageInfo>> records;
        for (int i : members)
            records.push_back(record(i));
        info->setImageInfos(records);
        sources.yearInfos.insert(year, info);
    }
    QStringList titles(const CollectionChoice& choice) const {
        QStringList list;
        for (const auto& entry : choice.collections)
            list << entry.title;
        return list;
    }
    QStringList photoIds(const PhotoList& list) const {
        QStringList out;
        for (const auto& p : list.photos)
            out << p.localIdentifier();
        return out;
    }

    // Owns the library that is set as shared, so it has to live until TearDown() has cleared the
    // pointer.
    std::unique_ptr<FakePhotoLibrary> fake;
    QStringList ids;
    // Filled by the helpers and by the tests directly; start() changes only hasDelegate in it.
    ViewerSources sources;
};

// Photo 0 is in the year 2019, in Beach and in the dated Lake album. The year comes first, then
// the albums by their full title, date included, so the result is 2019, 2019-07-14 Lake, Beach.
// Without a remembered identifier index 1 is current, even when there is no year and index 1 is
// simply the second album.
TEST_F(ViewerModel, TheCollectionsOfAPhotoComeYearFirstThenAlbumsByTitleAndTheSecondIsCurrent) {
    start({photo(at(2019)), photo(at(2019, 8)), photo(std::nullopt)});
    addYear(2019, {0, 1});
    album(QStringLiteral("Beach"), {ids[0]});
    album(QStringLiteral("2019-07-14 Lake"), {ids[0], ids[1]});
    album(QStringLiteral("Album 10"), {ids[2]});
    album(QStringLiteral("Album 2"), {ids[2]});
    album(QStringLiteral("Album 2"), {ids[2]});

    // remembered is a collection's identifier, not its title; for a year the identifier is the
    // year as text. current is an index into titles.
    struct Case {
        const char* name;
        int photo;
        std::optional<QString> remembered;
        QStringList titles;
        std::optional<qint64> current;
    };
    // Photo 2 was put into Album 10, Album 2 and Album 2, in that order. Index 2 counts on the
    // fetch keeping the order of insertion and so names the last one added.
    const QString secondAlbum2 =
        PHAssetCollection::fetchAssetCollectionsContaining(asset(2), PHAssetCollectionType::album)
            .objectAtIndex(2)
            .localIdentifier();
    const std::vector<Case> cases = {
        {"year and two albums",
         0,
         std::nullopt,
         {QStringLiteral("2019"), QStringLiteral("2019-07-14 Lake"), QStringLiteral("Beach")},
         1},
        {"only its year and one album",
         1,
         std::nullopt,
         {QStringLiteral("2019"), QStringLiteral("2019-07-14 Lake")},
         1},
        {"the year remembered",
         0,
         QStringLiteral("2019"),
         {QStringLiteral("2019"), QStringLiteral("2019-07-14 Lake"), QStringLiteral("Beach")},
         0},
        {"no year record, albums by number",
         2,
         std::nullopt,
         {QStringLiteral("Album 2"), QStringLiteral("Album 2"), QStringLiteral("Album 10")},
         1},
        {"an unknown identifier keeps the default",
         2,
         QStringLiteral("gone"),
         {QStringLiteral("Album 2"), QStringLiteral("Album 2"), QStringLiteral("Album 10")},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CollectionChoice choice = buildCollections(asset(c.photo), sources, c.remembered);
        EXPECT_EQ(titles(choice), c.titles);
        EXPECT_EQ(choice.currentIndex, c.current);
    }
    // Of two albums with equal titles the remembered one is current.
    const CollectionChoice equal = buildCollections(asset(2), sources, secondAlbum2);
    // An ASSERT, because the next line dereferences the index.
    ASSERT_TRUE(equal.currentIndex);
    EXPECT_EQ(equal.collections[*equal.currentIndex].identifier(), secondAlbum2);
    // A photo in nothing has no current collection.
    start({photo(at(2020))});
    // The 2019 record from above is still in sources and must not match this photo of 2020, which
    // is in no album either.
    EXPECT_FALSE(buildCollections(asset(0), sources, std::nullopt).currentIndex);
}

// Entries are built by hand, without a library, so the locale that start() would set is set here.
// The kind of an entry follows from the member that is filled: yearInfo, collection or
// smartCollection. The order is years, then albums, then the search.
TEST_F(ViewerModel, TheOrderIsStrictAndStable) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ViewerCollection year1, year2, a, b, search;
    year1.yearInfo = std::make_shared<YearInfo>(2019);
    year2.yearInfo = std::make_shared<YearInfo>(2020);
    // An empty PHAssetCollection is enough to make the entry an album; the comparison of two
    // albums rests on the titles.
    a.collection = PHAssetCollection();
    a.title = QStringLiteral("Album 2");
    b.collection = PHAssetCollection();
    b.title = QStringLiteral("Album 10");
    search.smartCollection =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 0);
    // A year against a year is false both ways: a strict weak order.
    EXPECT_FALSE(collectionLess(year1, year2));
    EXPECT_FALSE(collectionLess(year2, year1));
    EXPECT_TRUE(collectionLess(year1, a));
    EXPECT_FALSE(collectionLess(a, year1));
    // Compared as plain text, Album 10 would come first, because 1 sorts before 2. The locale
    // compares the numbers 2 and 10 instead.
    EXPECT_TRUE(collectionLess(a, b));
    EXPECT_FALSE(collectionLess(b, a));
    EXPECT_TRUE(collectionLess(b, search));
    EXPECT_FALSE(collectionLess(search, b));
    EXPECT_FALSE(collectionLess(search, search));
    // The same text that the collections test passes as the remembered identifier to make the year
    // current.
    EXPECT_EQ(year1.identifier(), QStringLiteral("2019"));
}

// A date goes only if it opens the title and a blank follows it: "2019-07-14 Lake" becomes "Lake",
// but "2019-07-14Lake" stays whole. A year written with a leading zero is not taken as a date, and
// neither is a bare year. A null title comes back empty.
TEST_F(ViewerModel, DisplayTitleRemovesOnlyALeadingDateWithItsBlank) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("2019-07-14 Lake"), QStringLiteral("Lake")},
        {QStringLiteral("2019-07-14Lake"), QStringLiteral("2019-07-14Lake")},
        {QStringLiteral("0999-01-01 Old"), QStringLiteral("0999-01-01 Old")},
        {QStringLiteral("Trip 2019-07-14 Lake"), QStringLiteral("Trip 2019-07-14 Lake")},
        {QStringLiteral("2019"), QStringLiteral("2019")},
        {QString(), QString()},
    };
    for (const auto& [title, shown] : cases)
        EXPECT_EQ(displayTitle(title), shown) << title.toStdString();
}

// The photos are deliberately not in date order: September, March, May, then one without a date.
// That tells a list sorted by date from one that keeps the order it was given.
TEST_F(ViewerModel, PhotoListsOfAlbumYearAndSearchWithTheShownPhotosPosition) {
    start({photo(at(2019, 9)), photo(at(2019, 3)), photo(at(2019, 5)), photo(std::nullopt)});
    addYear(2019, {0, 1, 2});
    const QString lake = album(QStringLiteral("Lake"), {ids[0], ids[1], ids[2]});
    const CollectionChoice choice = buildCollections(asset(0), sources, lake);
    ASSERT_TRUE(choice.currentIndex);
    const PhotoList inAlbum =
        loadPhotos(choice.collections[*choice.currentIndex], asset(0), sources);
    // By date: March is photo 1, May is photo 2 and September is photo 0, so the shown photo 0 is
    // at index 2.
    EXPECT_EQ(photoIds(inAlbum), (QStringList{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(inAlbum.currentIndex, 2);
    // Not in the album: the fetch's not-found position, clamped later.
    const PhotoList missing =
        loadPhotos(choice.collections[*choice.currentIndex], asset(3), sources);
    EXPECT_EQ(missing.currentIndex, PHNotFound);
    EXPECT_EQ(clampedPhotoIndex(missing.currentIndex, missing.photos.size()), 2);
    // The viewer's position shows that last photo at once.
    ViewerPosition position;
    // The identifier has to be set before buildCollections(), which picks the current collection
    // by it; loadPhotos() then lists that collection's photos. With any other order the album
    // would not be the one loaded.
    position.setInitialCollectionIdentifier(lake);
    position.buildCollections(asset(0), sources);
    ASSERT_TRUE(position.loadPhotos(asset(3), sources));
    EXPECT_EQ(position.currentPhotoIndex(), 2);
    EXPECT_EQ(position.shownPhoto()->localIdentifier(), ids[0]);

    // Index 0 is the year, since years sort before albums.
    const PhotoList inYear = loadPhotos(choice.collections[0], asset(2), sources);
    // The year's list follows its records and is not sorted by date: September stays ahead of
    // March and May.
    EXPECT_EQ(photoIds(inYear), (QStringList{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(inYear.currentIndex, 2);

    auto search =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 0);
    // The middle identifier has no image record and is skipped, so photo 0 moves from index 2 of
    // the search to index 1 of the list. The position has to be counted after the skipping.
    search->setPhotos({ids[2], QStringLiteral("no record"), ids[0]});
    sources.smartCollectionInfos.insert(0, search);
    const CollectionChoice withSearch = buildCollections(asset(2), sources, std::nullopt);
    // The year 2019, Lake and the search, in that order; photo 2 is in all three. An ASSERT,
    // because index 2 is used below.
    ASSERT_EQ(withSearch.collections.size(), 3u);
    EXPECT_EQ(withSearch.collections[2].title, search->title());
    const PhotoList found = loadPhotos(withSearch.collections[2], asset(0), sources);
    EXPECT_EQ(photoIds(found), (QStringList{ids[2], ids[0]}));
    EXPECT_EQ(found.currentIndex, 1);
    // Without the delegate the search collection shows nothing.
    ViewerSources none;
    EXPECT_TRUE(loadPhotos(withSearch.collections[2], asset(0), none).photos.isEmpty());
}

// Two sources feed this list: the library's favourites album, which holds only photo 0, and the
// program's own set in localFavorites. Photo 3 is in neither and must not appear, although it has
// an image record.
TEST_F(ViewerModel, TheFavouritesAlbumMergesTheProgramsOwnFavouritesOnceByDate) {
    FakeAsset liked = photo(at(2019, 6));
    liked.isFavorite = true;
    // (A fake asset without a date has the epoch's; undated photos last is
    // compareCreationDates' own test.)
    start({liked, photo(at(2019, 2)), photo(at(2019, 12)), photo(at(2019, 9))});
    const PHAssetCollection favourites =
        PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::smartAlbum,
                                                 PHAssetCollectionSubtype::smartAlbumFavorites)
            .objectAtIndex(0);
    for (int i = 0; i < 4; ++i)
        record(i);
    // The library's own favourite is also marked by the program: listed once.
    sources.localFavorites = {ids[0], ids[1], ids[2], QStringLiteral("no record")};
    ViewerCollection entry;
    entry.collection = favourites;
    entry.title = QStringLiteral("Favorites");
    const PhotoList list = loadPhotos(entry, asset(2), sources);
    // February is photo 1, June is photo 0 and December is photo 2. The merged list is sorted as a
    // whole; the program's favourites are not simply appended after the library's, which would put
    // photo 0 first.
    EXPECT_EQ(photoIds(list), (QStringList{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(list.currentIndex, 2);
    // A program favourite lists the album among its collections.
    auto info = std::make_shared<CollectionInfo>(favourites, true, QStringLiteral("Favorites"),
                                                 std::nullopt, std::nullopt);
    // Filed under the album's own identifier. The library does not count photo 1 as a favourite,
    // so the album is offered for it only through localFavorites.
    sources.collectionInfos.insert(favourites.localIdentifier(), info);
    const CollectionChoice choice = buildCollections(asset(1), sources, std::nullopt);
    // Only the favourites album: no year was added and the photo is in no other album.
    ASSERT_EQ(choice.collections.size(), 1u);
    EXPECT_TRUE(choice.collections[0].isFavoritesAlbum());
    EXPECT_TRUE(collectionStillContains(choice.collections[0], asset(1), sources));
    // The entry in choice is unchanged; the answer follows the set in sources at the time of the
    // call.
    sources.localFavorites.remove(ids[1]);
    EXPECT_FALSE(collectionStillContains(choice.collections[0], asset(1), sources));
}

// A ViewerCollection may be held for longer than the records it was built from. These checks
// change sources under entries already built and expect each answer to come from the current
// records.
TEST_F(ViewerModel, ARefreshLooksUpTheYearAndTheSearchAgain) {
    start({photo(at(2019)), photo(at(2019))});
    addYear(2019, {0, 1});
    auto search =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 0);
    search->setPhotos({ids[0]});
    sources.smartCollectionInfos.insert(0, search);
    const CollectionChoice choice = buildCollections(asset(0), sources, std::nullopt);
    ASSERT_EQ(choice.collections.size(), 2u);
    // References into choice, which therefore has to stay alive and unchanged to the end of the
    // test.
    const ViewerCollection& year = choice.collections[0];
    const ViewerCollection& held = choice.collections[1];
    EXPECT_TRUE(collectionStillContains(held, asset(0), sources));
    // A new search replaces the record: the held one is not asked.
    auto replaced =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 0);
    replaced->setPhotos({ids[1]});
    // Inserted under the same key, so it takes the first search's place. The held entry still
    // comes from the old search, which lists photo 0, yet the answer is now no for photo 0 and yes
    // for photo 1.
    sources.smartCollectionInfos.insert(0, replaced);
    EXPECT_FALSE(collectionStillContains(held, asset(0), sources));
    EXPECT_TRUE(collectionStillContains(held, asset(1), sources));
    sources.smartCollectionInfos.clear();
    EXPECT_FALSE(refreshedCollection(held, sources));
    // The year's records rebuilt without the photo, then the year gone.
    EXPECT_TRUE(collectionStillContains(year, asset(0), sources));
    // The year found when the entry was built listed both photos. An answer taken from that old
    // record would still be yes.
    addYear(2019, {1});
    EXPECT_FALSE(collectionStillContains(year, asset(0), sources));
    sources.yearInfos.clear();
    EXPECT_FALSE(refreshedCollection(year, sources));
}

// No fixture here, so the test sets the locale itself and puts the old one back. A
// default-constructed QLocale copies the current default, which is why it is made before
// setDefault().
TEST(ViewerAlbumOrder, ByTitleNumbersByValueMissingTitlesFirstEqualTitlesAsFound) {
    // A desktop's collation; the C locale's compares plainly.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto record = [](std::optional<QString> title) {
        return std::make_shared<CollectionInfo>(PHAssetCollection(), true, std::move(title),
                                                std::nullopt, std::nullopt);
    };
    // Two distinct records with one title, kept by pointer so that their order can be checked
    // after sorting.
    const auto firstTrip = record(QStringLiteral("Trip"));
    const auto secondTrip = record(QStringLiteral("Trip"));
    std::vector<std::shared_ptr<CollectionInfo>> records = {record(QStringLiteral("b")),
                                                            record(QStringLiteral("Album 10")),
                                                            firstTrip,
                                                            record(std::nullopt),
                                                            record(QStringLiteral("Album 2")),
                                                            record(QStringLiteral("a")),
                                                            secondTrip,
                                                            record(QStringLiteral("A")),
                                                            nullptr};
    // Sorts in place and has to cope with the null pointer at the end of the list. That one and
    // the record without a title both count as empty text, so they lead the result in the order
    // they had here.
    sortCollectionInfosByTitle(records);
    QStringList titles;
    for (const auto& r : records)
        titles << (r ? r->title().value_or(QStringLiteral("(none)")) : QStringLiteral("(null)"));
    // Case only decides between texts equal otherwise; a record without a
    // title sorts as the empty text.
    EXPECT_EQ(
        titles,
        (QStringList{QStringLiteral("(none)"), QStringLiteral("(null)"), QStringLiteral("A"),
                     QStringLiteral("a"), QStringLiteral("Album 2"), QStringLiteral("Album 10"),
                     QStringLiteral("b"), QStringLiteral("Trip"), QStringLiteral("Trip")}));
    // The titles alone cannot show whether the two Trip records changed places; the pointers can.
    EXPECT_EQ(records[7], firstTrip);
    EXPECT_EQ(records[8], secondTrip);
    // The default locale is shared by the whole process, so tests that run later would otherwise
    // inherit this one.
    QLocale::setDefault(before);
}

// Covers the helpers that keep an index or a location usable, then the buttons for three cases: no
// photo, a single video, and a shared photo in the middle of a list.
TEST(ViewerDisplay, ButtonsFollowThePhoto) {
    // Show in Map asks for a selection; until a filter finds none there is.
    EXPECT_TRUE(CollectionSelection::hasSelectedCollections());
    // With no photos there is no valid index, so the result is empty, not 0. Otherwise the index
    // is brought into 0 to count - 1: none and -4 become 0, and 7 of 3 becomes 2.
    EXPECT_FALSE(clampedPhotoIndex(3, 0));
    EXPECT_EQ(clampedPhotoIndex(std::nullopt, 3), 0);
    EXPECT_EQ(clampedPhotoIndex(-4, 3), 0);
    EXPECT_EQ(clampedPhotoIndex(7, 3), 2);
    EXPECT_FALSE(photoAt({}, 0));
    // One coordinate that is not a number is enough to make the location unusable.
    EXPECT_FALSE(usableLocation(GeoLocation{std::nan(""), 11, std::nullopt}));
    EXPECT_FALSE(usableLocation(GeoLocation{48, std::nan(""), std::nullopt}));
    EXPECT_TRUE(usableLocation(GeoLocation{48, 11, std::nullopt}));

    PHAssetData video;
    video.localIdentifier = QStringLiteral("v");
    video.mediaType = PHAssetMediaType::video;
    PHAssetData shared;
    shared.localIdentifier = QStringLiteral("s");
    shared.sourceType = PHAssetSourceType::cloudShared;

    // A default input has no asset, so everything is off.
    const DisplayButtons empty = displayButtons({});
    for (bool enabled : {empty.photoShown, empty.previous, empty.next, empty.play, empty.info,
                         empty.location, empty.searchNearby, empty.deleteImage, empty.searchSimilar,
                         empty.favorites, empty.addToAlbum, empty.exportImage})
        EXPECT_FALSE(enabled);

    DisplayInput one;
    one.asset = PHAsset(std::make_shared<PHAssetData>(video));
    // With a count of 1 the photo is both first and last, so neither previous nor next is offered.
    one.count = 1;
    DisplayButtons b = displayButtons(one);
    EXPECT_TRUE(b.photoShown);
    EXPECT_FALSE(b.previous);
    EXPECT_FALSE(b.next);
    EXPECT_TRUE(b.play);
    EXPECT_FALSE(b.playViewHidden);
    // The play view is shown for a video. Hiding the bars turns its opacity to 0.
    EXPECT_DOUBLE_EQ(b.playViewAlpha, 0.8);
    one.barsHidden = true;
    EXPECT_DOUBLE_EQ(displayButtons(one).playViewAlpha, 0);

    DisplayInput middle;
    middle.asset = PHAsset(std::make_shared<PHAssetData>(shared));
    // Index 1 of 3 has a neighbour on both sides, so both directions are enabled.
    middle.index = 1;
    middle.count = 3;
    middle.isFavorite = true;
    b = displayButtons(middle);
    EXPECT_TRUE(b.previous);
    EXPECT_TRUE(b.next);
    // The asset comes from a shared cloud album, which rules out adding it to an album.
    EXPECT_FALSE(b.addToAlbum);
    // The asset was given no location.
    EXPECT_FALSE(b.location);
    EXPECT_TRUE(b.isFavorite);
    EXPECT_TRUE(b.playViewHidden);
}

TEST(ViewerInput, WheelAndKeyZoom) {
    // The factor is 1 + delta / 80: 10 gives 1.125 and -10 gives 0.875. At -80 it would be 0 and
    // below that negative, which would collapse or mirror the image, so no factor is returned. The
    // same holds for an infinite delta.
    EXPECT_DOUBLE_EQ(*wheelZoomFactor(10), 1.125);
    EXPECT_DOUBLE_EQ(*wheelZoomFactor(-10), 0.875);
    EXPECT_FALSE(wheelZoomFactor(-80));
    EXPECT_FALSE(wheelZoomFactor(-200));
    EXPECT_FALSE(wheelZoomFactor(std::numeric_limits<double>::infinity()));

    const QRectF frame(0, 0, 400, 300);
    const QSizeF pixels(800, 600);  // zoom 0.5
    struct Case {
        double maxZoom, factor;
        QPointF point;
        std::optional<QRectF> result;
    };
    // The frame scales about the point: for the first case x = 100 - 100 * 2 = -100 and the width
    // is 400 * 2 = 800. In the second, zoom 0.5 * 2 = 1 would pass 0.95, so the factor becomes
    // 0.95 / 0.5 = 1.9, giving 760 by 570. The third starts at its largest zoom and may still
    // shrink. A factor of 0 or less gives no frame.
    const std::vector<Case> cases = {
        // Around the point (100, 100), which stays.
        {4, 2, {100, 100}, QRectF(-100, -100, 800, 600)},
        // Stops at the largest zoom: 0.95 of it allows 1.9.
        {0.95, 2, {0, 0}, QRectF(0, 0, 760, 570)},
        // Out is not limited.
        {0.5, 0.5, {0, 0}, QRectF(0, 0, 200, 150)},
        {4, 0, {0, 0}, std::nullopt},
        {4, -1, {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto zoomed = zoomedFrame(frame, pixels, c.maxZoom, c.factor, c.point);
        // Stops here on a mismatch, because the lines below dereference both values.
        ASSERT_EQ(zoomed.has_value(), c.result.has_value()) << c.factor;
        if (zoomed) {
            // Compared with a tolerance, since 0.95 has no exact binary form and the limited
            // factor is derived from it.
            EXPECT_NEAR(zoomed->x(), c.result->x(), 1e-9);
            EXPECT_NEAR(zoomed->y(), c.result->y(), 1e-9);
            EXPECT_NEAR(zoomed->width(), c.result->width(), 1e-9);
            EXPECT_NEAR(zoomed->height(), c.result->height(), 1e-9);
        }
    }
    // The hover's place is the zoom's centre unless it lies at or before
    // the origin on both axes.
    EXPECT_EQ(zoomCentreFromHover({10, 0}), QPointF(10, 0));
    // One axis beyond the origin is enough, here y.
    EXPECT_EQ(zoomCentreFromHover({0, 5}), QPointF(0, 5));
    EXPECT_FALSE(zoomCentreFromHover({0, 0}));
    EXPECT_FALSE(zoomCentreFromHover({-3, -1}));
    // No image size yet: nothing to divide by.
    EXPECT_FALSE(zoomedFrame(frame, QSizeF(0, 0), 4, 2, {0, 0}));
}

// nextIndex is one past the current entry, so the current one is items[nextIndex - 1]. A step asks
// the predicate about each entry it reaches, erases those without an image and moves on, keeping
// nextIndex in line with the shortened list.
TEST(ViewerInput, HistoryWalksDropEntriesWithoutImage) {
    const auto history = [](QStringList items, long long next) {
        History<QString> h;
        for (const auto& item : items)
            h.items.push_back(item);
        h.nextIndex = next;
        return h;
    };
    const auto has = [](QSet<QString> gone) {
        // Captures the set by value, because the returned predicate outlives the parameter.
        return [gone](const QString& id) { return !gone.contains(id); };
    };
    // Back over a gone entry to the one before it.
    History<QString> h = history({"a", "b", "c"}, 3);
    // The current entry is c. The step reaches b, erases it and lands on a, now at index 0, so
    // nextIndex is 1. Nothing lies before a, and c still lies ahead.
    EXPECT_EQ(historyBackStep(h, has({"b"})), QStringLiteral("a"));
    EXPECT_EQ(h.items, (std::vector<QString>{"a", "c"}));
    EXPECT_EQ(h.nextIndex, 1);
    EXPECT_FALSE(canStepBack(h));
    EXPECT_TRUE(canStepForward(h));
    // Forward over a gone entry to the one after it.
    h = history({"a", "b", "c"}, 1);
    // The current entry is a. Once b is erased, c slides to index 1 and becomes current, so
    // nextIndex is 2.
    EXPECT_EQ(historyForwardStep(h, has({"b"})), QStringLiteral("c"));
    EXPECT_EQ(h.items, (std::vector<QString>{"a", "c"}));
    EXPECT_EQ(h.nextIndex, 2);
    // Forward when the last entry is gone: the current one again.
    h = history({"a", "b", "c"}, 2);
    // With c erased nothing lies ahead, so the step returns b and nextIndex stays at 2, now equal
    // to the size.
    EXPECT_EQ(historyForwardStep(h, has({"c"})), QStringLiteral("b"));
    EXPECT_EQ(h.items, (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(h.nextIndex, 2);
    // Back with nothing left: none, the history emptied of the gone.
    h = history({"a", "b"}, 2);
    // The current entry b is not asked about and stays; only a, the entry stepped onto, is erased.
    EXPECT_FALSE(historyBackStep(h, has({"a"})));
    EXPECT_EQ(h.items, (std::vector<QString>{"b"}));
}

// The widths sit on both sides of each limit: up to 320 the spacing is 20, from 321 to 375 it is
// 30, and from 376 on 35.
TEST(ViewerLayout, ToolbarSpacingAndHeights) {
    const std::vector<std::pair<double, double>> widths = {
        {320, 20}, {321, 30}, {375, 30}, {376, 35}, {1920, 35}};
    for (const auto& [width, spacing] : widths)
        EXPECT_EQ(toolbarSpacing(width), spacing) << width;
    // The height is capped at 44; a smaller one passes unchanged.
    EXPECT_EQ(toolbarHeight(49), 44);
    EXPECT_EQ(toolbarHeight(38), 38);
    EXPECT_EQ(toolbarCurrentHeight(44, 1), 44);
    // The height does not shrink in proportion: at 0.5 it is 0, not 22, and only 1 gives the full
    // height here.
    EXPECT_EQ(toolbarCurrentHeight(44, 0.5), 0);
    EXPECT_EQ(toolbarCurrentHeight(44, 0), 0);
}

}  // namespace
}  // namespace vorla::test
