// What the library pass relies on beyond the plain fetches: the test-only My
// Photo Stream album, the change details of results made before any fetch,
// and the memory of files that cannot be decoded.

#include "PhotoLibraryTestSupport.h"
#include "platform/photos/PHAssetCollection.h"

#include <QFile>

namespace vorla {
namespace {

using test::MediaFixtures;
using test::TemporaryLibrary;

class PhotoLibraryForPass : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path(name)));
        lib.open();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            ids.push_back(TemporaryLibrary::assetNamed(name)->localIdentifier());
    }
    static std::optional<PHAssetCollection> stream() {
        return PHAssetCollection::fetchAssetCollections(
                   PHAssetCollectionType::album, PHAssetCollectionSubtype::albumMyPhotoStream)
            .firstObject();
    }
    static QStringList idsOf(const PHFetchResult<PHAsset>& result) {
        QStringList list;
        for (const PHAsset& a : result)
            list.push_back(a.localIdentifier());
        return list;
    }
    static PHFetchResult<PHAsset> allOfLibrary() {
        PHFetchOptions options;
        options.includeAssetSourceTypes = PHAssetSourceType::userLibrary |
                                          PHAssetSourceType::cloudShared |
                                          PHAssetSourceType::iTunesSynced;
        return PHAsset::fetchAssets(&options);
    }

    TemporaryLibrary lib;
    QStringList ids;
};

TEST_F(PhotoLibraryForPass, TestOnlyPhotoStreamHoldsGivenAssetsAndReportsItsChanges) {
    EXPECT_FALSE(stream());
    const PHFetchResult<PHAsset> allBefore = allOfLibrary();
    const PHFetchResult<PHAssetCollection> albumsBefore = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::album, PHAssetCollectionSubtype::any);

    // c is only in the stream: the all-assets fetch and the smart albums leave it out.
    lib.library->setMyPhotoStreamForTesting({ids[0], ids[2]}, {ids[2]});
    ASSERT_TRUE(lib.library->waitUntilIdle());
    ASSERT_TRUE(stream());
    EXPECT_EQ(stream()->assetCollectionSubtype(), PHAssetCollectionSubtype::albumMyPhotoStream);
    EXPECT_EQ(stream()->localizedTitle(), QStringLiteral("My Photo Stream"));
    const PHFetchResult<PHAsset> streamAssets = PHAsset::fetchAssets(*stream());
    EXPECT_EQ(idsOf(streamAssets), (QStringList{ids[0], ids[2]}));
    EXPECT_EQ(idsOf(allOfLibrary()), (QStringList{ids[0], ids[1]}));
    const auto recents = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumUserLibrary)[0];
    EXPECT_FALSE(idsOf(PHAsset::fetchAssets(recents)).contains(ids[2]));
    EXPECT_FALSE(TemporaryLibrary::assetNamed("c.jpg"));

    ASSERT_EQ(lib.observer.count(), 1u);
    const PHChange made = *lib.observer.last();
    const auto albumDetails = made.changeDetails(albumsBefore);
    ASSERT_TRUE(albumDetails);
    ASSERT_EQ(albumDetails->insertedObjects.size(), 1);
    EXPECT_EQ(albumDetails->insertedObjects[0].assetCollectionSubtype(),
              PHAssetCollectionSubtype::albumMyPhotoStream);
    const auto allDetails = made.changeDetails(allBefore);
    ASSERT_TRUE(allDetails);
    EXPECT_TRUE(allDetails->hasIncrementalChanges);
    ASSERT_EQ(allDetails->removedObjects.size(), 1);
    EXPECT_EQ(allDetails->removedObjects[0].localIdentifier(), ids[2]);

    // b joins the stream, c goes back to the library: the stream's result
    // and the all-assets result both tell it.
    lib.library->setMyPhotoStreamForTesting({ids[0], ids[1], ids[2]}, {});
    ASSERT_TRUE(lib.library->waitUntilIdle());
    const PHChange grown = *lib.observer.last();
    const auto streamDetails = grown.changeDetails(streamAssets);
    ASSERT_TRUE(streamDetails);
    EXPECT_EQ(idsOf(streamDetails->fetchResultAfterChanges), (QStringList{ids[0], ids[1], ids[2]}));
    ASSERT_EQ(streamDetails->insertedObjects.size(), 1);
    EXPECT_EQ(streamDetails->insertedObjects[0].localIdentifier(), ids[1]);
    const auto back = grown.changeDetails(allDetails->fetchResultAfterChanges);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->insertedObjects.size(), 1);
    EXPECT_EQ(back->insertedObjects[0].localIdentifier(), ids[2]);

    // A deleted file leaves the stream too; nothing of the stream survives a reopen.
    ASSERT_TRUE(QFile::remove(lib.path("b.jpg")));
    lib.settle();
    EXPECT_EQ(idsOf(PHAsset::fetchAssets(*stream())), (QStringList{ids[0], ids[2]}));
    lib.open();
    EXPECT_FALSE(stream());
}

TEST_F(PhotoLibraryForPass, ResultsMadeBeforeAnyFetchHaveNoDetails) {
    const PHFetchResult<PHAsset> noAssets;
    const PHFetchResult<PHAssetCollection> noCollections;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("d.jpg")));
    lib.settle();
    ASSERT_EQ(lib.observer.count(), 1u);
    EXPECT_FALSE(lib.observer.last()->changeDetails(noAssets));
    EXPECT_FALSE(lib.observer.last()->changeDetails(noCollections));
    lib.library->resetLibrary();
    ASSERT_TRUE(lib.library->waitUntilIdle());
    ASSERT_EQ(lib.observer.count(), 2u);
    ASSERT_TRUE(lib.observer.last()->isReset());
    EXPECT_FALSE(lib.observer.last()->changeDetails(noAssets));
    EXPECT_FALSE(lib.observer.last()->changeDetails(noCollections));
}

TEST_F(PhotoLibraryForPass, UndecodableFilesAreRememberedUntilTheyChange) {
    ASSERT_TRUE(MediaFixtures::writeUndecodablePng(lib.path("broken.png")));
    lib.settle();
    const std::optional<PHAsset> broken = TemporaryLibrary::assetNamed("broken.png");
    ASSERT_TRUE(broken) << "the fixture's size must still be readable";
    const PHAsset good = *TemporaryLibrary::assetNamed("a.jpg");
    EXPECT_FALSE(lib.library->isUndecodable(*broken));

    // Reports that do not name the asset's own file are ignored, and so is a
    // file that went away before it was reported.
    PHPhotoLibrary::reportUndecodableFile(broken->localIdentifier(), lib.path("a.jpg"));
    PHPhotoLibrary::reportUndecodableFile(QStringLiteral("no such asset"), broken->filePath());
    ASSERT_TRUE(QFile::rename(lib.path("c.jpg"), lib.path("c.moved")));
    PHPhotoLibrary::reportUndecodableFile(ids[2], lib.path("c.jpg"));
    ASSERT_TRUE(QFile::rename(lib.path("c.moved"), lib.path("c.jpg")));
    EXPECT_FALSE(lib.library->isUndecodable(*broken));
    EXPECT_FALSE(lib.library->isUndecodable(*TemporaryLibrary::assetNamed("c.jpg")));

    PHPhotoLibrary::reportUndecodableFile(broken->localIdentifier(), broken->filePath());
    EXPECT_TRUE(lib.library->isUndecodable(*broken));  // at once, before the catalog write
    EXPECT_FALSE(lib.library->isUndecodable(good));
    ASSERT_TRUE(lib.library->waitUntilIdle());

    // Kept in the catalog; the asset stays in the library.
    lib.open();
    ASSERT_TRUE(TemporaryLibrary::assetNamed("broken.png"));
    EXPECT_TRUE(lib.library->isUndecodable(*TemporaryLibrary::assetNamed("broken.png")));

    // A new version of the file is tried again.
    test::PhotoSpec fixed;
    fixed.width = 100;
    ASSERT_TRUE(MediaFixtures::writePng(lib.path("broken.png"), fixed));
    lib.settle();
    EXPECT_FALSE(lib.library->isUndecodable(*TemporaryLibrary::assetNamed("broken.png")));
    lib.open();
    EXPECT_FALSE(lib.library->isUndecodable(*TemporaryLibrary::assetNamed("broken.png")));
}

}  // namespace
}  // namespace vorla
