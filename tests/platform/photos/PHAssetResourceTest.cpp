// The files of a still, a video and a live photo as exports name them.
#include "platform/photos/PHAssetResource.h"

#include "PhotoLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

using Type = PHAssetResourceType;

TEST(PHAssetResourceTest, AStillOrAVideoComesFirstAndALivePhotosVideoSecond) {
    test::TemporaryLibrary lib;
    // The files are all written before open, so the scan at the start finds them and no later
    // event in the folder matters.
    lib.watch = false;
    ASSERT_TRUE(test::MediaFixtures::writeJpeg(lib.path("IMG_0001.JPG")));
    ASSERT_TRUE(test::MediaFixtures::writeVideo(lib.path("Trip/clip.mp4")));
    ASSERT_TRUE(test::MediaFixtures::writeLivePhoto(lib.path("Live"), QStringLiteral("IMG_0002")));
    lib.open();

    // The live photo is two files of one base name but a single asset, looked up by the name of
    // its still; its resources come in the order still, video.
    const struct {
        QString name;
        std::vector<std::pair<Type, QString>> resources;
    } cases[] = {
        {"IMG_0001.JPG", {{Type::photo, "IMG_0001.JPG"}}},
        {"clip.mp4", {{Type::video, "clip.mp4"}}},
        {"IMG_0002.HEIC", {{Type::photo, "IMG_0002.HEIC"}, {Type::pairedVideo, "IMG_0002.MOV"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::optional<PHAsset> asset = test::TemporaryLibrary::assetNamed(c.name);
        ASSERT_TRUE(asset);
        const QVector<PHAssetResource> resources = PHAssetResource::assetResources(*asset);
        // Has to stop the test on a mismatch, because the loop indexes the expected list by the
        // position in the actual one.
        ASSERT_EQ(resources.size(), qsizetype(c.resources.size()));
        for (qsizetype i = 0; i < resources.size(); ++i) {
            EXPECT_EQ(resources[i].type(), c.resources[std::size_t(i)].first);
            EXPECT_EQ(resources[i].originalFilename(), c.resources[std::size_t(i)].second);
            EXPECT_EQ(resources[i].assetLocalIdentifier(), asset->localIdentifier());
            // The slash makes the whole last path component match, not just the end of a longer
            // file name.
            EXPECT_TRUE(resources[i].filePath().displayString().endsWith(
                "/" + c.resources[std::size_t(i)].second));
        }
    }
    // An asset in no library has no file.
    EXPECT_TRUE(PHAssetResource::assetResources(PHAsset()).isEmpty());
}

}  // namespace
}  // namespace vorla
