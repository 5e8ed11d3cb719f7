// The key photos of the album records.

#include "LibraryTestSupport.h"
#include "model/LocalFavorites.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"

namespace vorla {
namespace {

using test::MediaFixtures;
using test::TemporaryLibrary;
using test::utc;

// Checks which photo becomes the key photo of each album record, and how fetching it behaves
// beside other work. The set-up writes three dated photos, opens the library, creates two albums
// and runs a pass, so each test starts with records whose bulk key-photo fetch has already run.
// The tests then either read those results or call the processor again, for one record or for the
// whole set. Records and flags live in the shared delegate, so a test that wants to see a new
// fetch has to reset or change that state first.
class KeyAssets : public test::LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        test::PhotoSpec spec;
        spec.dateTaken = utc(2010, 1, 1);
        ASSERT_TRUE(MediaFixtures::writeJpeg(library.path("a2010.jpg"), spec));
        spec.dateTaken = utc(2004, 1, 1);
        ASSERT_TRUE(MediaFixtures::writeJpeg(library.path("b2004.jpg"), spec));
        spec.dateTaken = utc(2015, 1, 1);
        // The spec is reused, so a field set here stays out of the files already written: only
        // c2015.jpg carries a face, which makes it the one candidate for the people album.
        spec.faces = {"Ann"};
        ASSERT_TRUE(MediaFixtures::writeJpeg(library.path("c2015.jpg"), spec));
        library.open();
        library.change([&] {
            PHAssetCollectionChangeRequest::creationRequestForAssetCollection("Empty");
            PHAssetCollectionChangeRequest::creationRequestForAssetCollection("Trip")->addAssets(
                {*TemporaryLibrary::assetNamed("a2010.jpg")});
        });
        pass();
    }
    std::shared_ptr<CollectionInfo> album(const QString& title) { return albumTitled(title); }
    std::shared_ptr<CollectionInfo> favourites() {
        // An unknown identifier gives a null record, so callers assert the result before using it.
        return delegate.collectionInfos.get().value(delegate.favoritesLocalIdentifier.get());
    }
    std::shared_ptr<CollectionInfo> people() {
        for (const auto& record : delegate.collectionInfos.get())
            if (record->asset().assetCollectionSubtype() ==
                PHAssetCollectionSubtype::albumSyncedFaces)
                return record;
        return nullptr;
    }
    static QString idOf(const char* name) {
        return TemporaryLibrary::assetNamed(name)->localIdentifier();
    }
    void TearDown() override {
        // The local favourites are static state that outlives the fixture; left filled, they would
        // change the fallback in a later test.
        LocalFavorites::replace({});
        LibraryFixture::TearDown();
    }
};

TEST_F(KeyAssets, TheFetchAfterTheFirstMapSetsEveryAlbumsKeyPhoto) {
    EXPECT_TRUE(delegate.collectionInfosHasKeyAssets);
    EXPECT_FALSE(screen.filterButtonHidden);

    const auto trip = album("Trip");
    ASSERT_TRUE(trip);
    EXPECT_EQ(trip->keyAsset()->localIdentifier(), idOf("a2010.jpg"));
    EXPECT_EQ(trip->keyAssetModificationDate(),
              TemporaryLibrary::assetNamed("a2010.jpg")->modificationDate());

    const auto empty = album("Empty");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->keyAsset());
    EXPECT_FALSE(empty->keyAssetModificationDate());
    // A fetch that found nothing leaves an empty result, while a record that was never fetched has
    // none at all, as the people album shows below.
    ASSERT_TRUE(empty->keyAssetFetchResult());
    EXPECT_TRUE(empty->keyAssetFetchResult()->isEmpty());

    // People albums get theirs only when asked one by one.
    const auto ann = people();
    ASSERT_TRUE(ann);
    EXPECT_FALSE(ann->keyAssetFetchResult());
    processor.fetchKeyAsset(ann);
    EXPECT_EQ(ann->keyAsset()->localIdentifier(), idOf("c2015.jpg"));

    processor.fetchKeyAsset(nullptr);  // nothing happens
}

TEST_F(KeyAssets, FavouritesFallBackToTheEarliestLocalFavourite) {
    const auto favs = favourites();
    ASSERT_TRUE(favs);
    processor.fetchKeyAsset(favs);
    EXPECT_FALSE(favs->keyAsset());  // no favourites at all

    // The later photo goes in first, so taking the first inserted would give a2010.jpg; only
    // comparing dates gives b2004.jpg.
    for (const char* name : {"a2010.jpg", "b2004.jpg"}) {
        recordOf(name)->setLocalFavorite(true);
        LocalFavorites::insert(idOf(name));
    }
    processor.fetchKeyAsset(favs);
    ASSERT_TRUE(favs->keyAsset());
    EXPECT_EQ(favs->keyAsset()->localIdentifier(), idOf("b2004.jpg"));

    // A favourite of the library wins; the local ones are not consulted.
    library.change([&] {
        // c2015.jpg is the newest of the three, so it could not win by the earliest-date rule.
        PHAssetChangeRequest::changeRequestForAsset(*TemporaryLibrary::assetNamed("c2015.jpg"))
            ->setFavorite(true);
    });
    processor.fetchKeyAsset(favs);
    EXPECT_EQ(favs->keyAsset()->localIdentifier(), idOf("c2015.jpg"));
}

TEST_F(KeyAssets, TheFetchWaitsForTheSemaphoreAndGivesItBack) {
    // The set-up's fetch left this true; cleared, it shows whether the queued fetch has run.
    delegate.collectionInfosHasKeyAssets = false;
    test::SemaphoreHolder analysis(processor.processLibrarySemaphore());
    processor.queueFetchKeyAssets();
    // The wait has to time out: the queued fetch cannot finish while the holder keeps the
    // semaphore.
    EXPECT_FALSE(test::waitUntil([&] { return processor.isIdle(); }, 300));
    EXPECT_FALSE(delegate.collectionInfosHasKeyAssets);  // still waiting
    analysis.release();
    settleProcessor();
    EXPECT_TRUE(delegate.collectionInfosHasKeyAssets);
    // Taking the semaphore proves that the fetch returned it, and the signal restores the count
    // for whoever needs it next.
    ASSERT_TRUE(test::runOffMain([&] {
        EXPECT_TRUE(processor.processLibrarySemaphore().wait(5.0));
        processor.processLibrarySemaphore().signal();
    }));
}

// The filter fetches a record's key photo on the main queue while the
// background fetch writes the same records: each record ends up with one
// consistent set of fields.
TEST_F(KeyAssets, ConcurrentFetchesLeaveConsistentFields) {
    const auto trip = album("Trip");
    std::atomic<bool> done{false};
    std::thread background([&] {
        for (int i = 0; i < 20; ++i)
            processor.fetchKeyAssets();
        done = true;
    });
    while (!done) {
        processor.fetchKeyAsset(trip);
        QCoreApplication::processEvents();
    }
    // Joining comes before the checks, so no background write can overlap the reads, and a thread
    // destroyed unjoined would end the process.
    background.join();
    settleProcessor();
    for (const auto& record : delegate.collectionInfos.get()) {
        const auto key = record->keyAsset();
        const auto result = record->keyAssetFetchResult();
        // Records never fetched, such as the people album, have no fields to compare.
        if (!result)
            continue;
        EXPECT_EQ(key.has_value(), !result->isEmpty());
        if (key) {
            EXPECT_EQ(result->firstObject()->localIdentifier(), key->localIdentifier());
            EXPECT_EQ(record->keyAssetModificationDate(), key->modificationDate());
        }
    }
}

}  // namespace
}  // namespace vorla
