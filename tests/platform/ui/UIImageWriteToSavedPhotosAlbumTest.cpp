// Saving an image into the library: it arrives as a new asset in the
// library's folder, upright, and the temporary JPEG goes.
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/FileLocations.h"
#include "platform/ui/UIImageWriteToSavedPhotosAlbum.h"

#include "PhotoLibraryTestSupport.h"

#include <QDir>
#include <QImageReader>

#include <gtest/gtest.h>

namespace vorla {
namespace {

QStringList savedTemporaries() {
    return QDir(FileLocations::temporaryDirectory())
        .entryList({QStringLiteral("saved-*")}, QDir::Files);
}

TEST(UIImageWriteToSavedPhotosAlbumTest, ASavedImageArrivesAsAnAssetAndLeavesNoTemporaryFile) {
    test::TemporaryLibrary lib;
    lib.watch = false;
    lib.open();
    ASSERT_EQ(PHAsset::fetchAssets().count(), 0);

    UIImageWriteToSavedPhotosAlbum(test::quadrantImage(QSize(120, 80)));
    ASSERT_TRUE(lib.library->waitUntilIdle());
    ASSERT_TRUE(test::waitUntil([&] { return lib.observer.count() >= 1; }));
    const PHFetchResult<PHAsset> all = PHAsset::fetchAssets();
    ASSERT_EQ(all.count(), 1);
    const PHAsset saved = all[0];
    EXPECT_EQ(saved.mediaType(), PHAssetMediaType::image);
    EXPECT_EQ(saved.pixelWidth(), 120);
    EXPECT_EQ(saved.pixelHeight(), 80);
    EXPECT_TRUE(saved.filePath().displayString().startsWith(lib.folder + "/"));
    QImageReader reader(saved.filePath().displayString());
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_TRUE(test::showsQuadrantsUpright(reader.read()));
    EXPECT_TRUE(savedTemporaries().isEmpty());
}

TEST(UIImageWriteToSavedPhotosAlbumTest, WithoutAnImageOrALibraryNothingIsWritten) {
    test::TemporaryLibrary lib;
    lib.watch = false;
    lib.open();
    UIImageWriteToSavedPhotosAlbum(QImage());
    ASSERT_TRUE(lib.library->waitUntilIdle());
    EXPECT_EQ(PHAsset::fetchAssets().count(), 0);

    // A library that is not authorized refuses the change; the file goes all the same.
    test::TemporaryLibrary denied;
    denied.watch = false;
    denied.open(false);
    UIImageWriteToSavedPhotosAlbum(test::quadrantImage(QSize(32, 32)));
    ASSERT_TRUE(denied.library->waitUntilIdle());
    EXPECT_TRUE(savedTemporaries().isEmpty());
}

}  // namespace
}  // namespace vorla
