// What the open screens show, the two selection tests, and the routing of
// the refresh to the screens.

#include "LibraryTestSupport.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"

namespace vorla {
namespace {

using test::MediaFixtures;
using test::TemporaryLibrary;
using test::utc;

// Two photos share the date 2019-04-01, but only trip.jpg is put in the album "Trip". Year 2019
// therefore matches both, and a test that expects different answers for them has to get the
// difference from the album or from a search result.
class DisplayedItems : public test::LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        test::PhotoSpec spec;
        spec.dateTaken = utc(2019, 4, 1);
        ASSERT_TRUE(MediaFixtures::writeJpeg(library.path("trip.jpg"), spec));
        ASSERT_TRUE(MediaFixtures::writeJpeg(library.path("searched.jpg"), spec));
        library.open();
        // The album needs the asset of trip.jpg, so this comes after the files are written and the
        // library is open. It comes before the pass, so that the records and the album list are
        // built with the album already there.
        library.change([&] {
            PHAssetCollectionChangeRequest::creationRequestForAssetCollection("Trip")->addAssets(
                {*TemporaryLibrary::assetNamed("trip.jpg")});
        });
        pass();
    }
    std::shared_ptr<CollectionInfo> trip() { return albumTitled(QStringLiteral("Trip")); }
    // Runs the selection test away from the main thread and brings its answer back through a
    // captured local. If the run itself fails, the expectation reports it and the answer stays
    // false.
    bool selected(const std::shared_ptr<ImageInfo>& record, const QSet<QString>& ids,
                  bool all = false) {
        bool result = false;
        EXPECT_TRUE(test::runOffMain(
            [&] { result = processor.isInSelectedCollections(*record, ids, all); }));
        return result;
    }
};

TEST_F(DisplayedItems, TheMapHoldsEverythingUntilItIsBuilt) {
    const PHAsset asset = *TemporaryLibrary::assetNamed("trip.jpg");
    // An empty set means that no map has been built yet, and then every asset counts as being on
    // it. Once the set holds anything, as with "other" below, only the identifiers in it count.
    processor.globalMapLocalIdentifiers.set({});
    EXPECT_TRUE(processor.isInGlobalMap(asset));
    processor.globalMapLocalIdentifiers.set({QStringLiteral("other")});
    EXPECT_FALSE(processor.isInGlobalMap(asset));
    processor.globalMapLocalIdentifiers.set({asset.localIdentifier()});
    EXPECT_TRUE(processor.isInGlobalMap(asset));
}

TEST_F(DisplayedItems, SelectionTestsTryTheCheapAnswersFirst) {
    const auto inTrip = recordOf("trip.jpg");
    const auto searched = recordOf("searched.jpg");
    const auto noAsset = std::make_shared<ImageInfo>();
    // The same asset as trip.jpg but without dates, so only the year can make its answer differ
    // from that of inTrip.
    auto undated = std::make_shared<ImageInfo>(inTrip->asset(), std::nullopt, std::nullopt);

    EXPECT_TRUE(selected(noAsset, {}, true));  // all selected: no lookup at all
    // A record without an asset belongs to no selection, even when the year "0" is among the
    // selected ones.
    EXPECT_FALSE(selected(noAsset, {"2019", "0"}));
    EXPECT_TRUE(selected(inTrip, {"2019"}));
    EXPECT_FALSE(selected(undated, {"2019"}));  // year 0

    // An album without a fetch result of its own is found through the
    // albums that contain the image.
    ASSERT_FALSE(trip()->assetsFetchResult());
    const QString tripId = trip()->asset().localIdentifier();
    EXPECT_TRUE(selected(inTrip, {tripId}));
    EXPECT_FALSE(selected(searched, {tripId}));

    auto search =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 1);
    // The search result lists its photos by identifier, while the selection names the search by
    // its title. In the second check below the search still holds the photo, but its title is not
    // selected, so the answer is false.
    search->setPhotos({searched->asset()->localIdentifier()});
    delegate.smartCollectionInfos.set({{0, search}});
    EXPECT_TRUE(selected(searched, {tripId, search->title()}));
    EXPECT_FALSE(selected(searched, {tripId}));
}

TEST_F(DisplayedItems, TheSnapshotNamesTheViewedImagesAndTheShownCollections) {
    const PHAsset a = *TemporaryLibrary::assetNamed("trip.jpg");
    const PHAsset b = *TemporaryLibrary::assetNamed("searched.jpg");
    test::FakeViewer showing, unset, outside;
    showing.assets = {a, b};
    showing.index = 1;
    unset.assets = {a};
    outside.assets = {a};
    // One past the end of a single-image list: such a viewer adds no viewed image, and neither
    // does the one whose index was never set.
    outside.index = 1;
    test::FakeGrid album, year, similar3, similar1, empty;
    album.album = trip();
    year.year = std::make_shared<YearInfo>(2019);
    similar3.search =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::tempSimilaritySearch, 3);
    similar1.search =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::tempSimilaritySearch, 1);
    QObject other;
    // The plain QObject and the grid that shows nothing must be passed over without adding an
    // entry.
    screen.stack = {&other, &showing,  &unset,    &outside, &album,
                    &year,  &similar3, &similar1, &empty};

    QStringList viewed, shown;
    processor.takeDisplayedItemsSnapshot(viewed, shown, clock.now());
    EXPECT_EQ(viewed, QStringList{b.localIdentifier()});
    // Entries follow the order of the stack: an album gives its identifier, a year its number and
    // a search its title. The title carries a number for search 3 but none for search 1.
    EXPECT_EQ(shown, (QStringList{trip()->asset().localIdentifier(), "2019", "Similar Images 3",
                                  "Similar Images"}));
}

TEST_F(DisplayedItems, TheRefreshReachesEachKindOfScreenByItsFlag) {
    using Calls = std::vector<std::string>;
    // These flags are shared atomic cells, so each row gets a cell of its own and no row can
    // change another's flag.
    auto cell = [](bool value) { return std::make_shared<std::atomic<bool>>(value); };
    struct Row {
        const char* name;
        LibraryViewChanges changes;
        Calls filter;
        // An empty list means no reload. The value is false when the viewed image itself changed,
        // as in the "key photo" row, and true when only its surroundings did, as in "lists and
        // map".
        std::vector<bool> viewer;  // keepCenterImage of each reload
        int albumReloads;
        int similarReloads;
    };
    const std::vector<Row> rows = {
        {"nothing", {}, {}, {}, 0, 0},
        // Only the similar-image grid follows a change of the search results.
        {"search results", {.hasSmartCollectionViewChanges = true}, {}, {}, 0, 1},
        // A key photo changed, the map did not: the filter keeps its
        // reference selection; the viewer's own image changed.
        {"key photo",
         {.hasKeyAssetChanges = cell(true),
          .hasImageViewChanges = true,
          .hasImageViewViewedImageChanges = true,
          .hasCollectionViewChanges = true},
         {"lists", "header", "table"},
         {false},
         1,
         0},
        {"lists and map",
         {.hasFilterViewChanges = true,
          .hasMapViewChanges = cell(true),
          .hasImageViewChanges = true},
         {"lists", "snapshot", "header", "table"},
         {true},
         0,
         0},
        // The map alone does not reach the filter.
        {"map only", {.hasMapViewChanges = cell(true)}, {}, {}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // New screens for each row start with empty call lists and zero counts, so the numbers
        // below belong to this row alone.
        test::FakeFilter filter;
        test::FakeViewer viewer;
        test::FakeGrid album, similar;
        similar.similar = true;
        screen.stack = {&filter, &viewer, &album, &similar};
        processor.notifyViewsOfLibraryChange(row.changes);
        EXPECT_EQ(filter.calls, row.filter);
        EXPECT_EQ(viewer.reloads, row.viewer);
        EXPECT_EQ(album.collectionReloads, row.albumReloads);
        // The two kinds of grid must not be mixed up: the "search results" row reloads the similar
        // grid once and leaves this one at 0, and the "key photo" row does the reverse.
        EXPECT_EQ(album.similarReloads, 0);
        EXPECT_EQ(similar.similarReloads, row.similarReloads);
        EXPECT_EQ(similar.collectionReloads, 0);
    }
}

}  // namespace
}  // namespace vorla
