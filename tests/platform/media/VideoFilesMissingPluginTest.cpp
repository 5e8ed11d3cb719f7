// Without the video plug-in in the plug-in folder every video reads as
// unreadable, while photos decode as ever. A process of its own: the plug-in,
// once looked for, stays found or missing for the rest of the process.
#include "platform/media/ImageDecoder.h"
#include "platform/media/VideoFiles.h"
#include "platform/media/VideoFrameReader.h"

#include "MediaFixtures.h"

#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(VideoFilesWithoutPlugin, VideosAreUnreadableAndPhotosStillDecode) {
    QTemporaryDir files;
    QTemporaryDir emptyPluginFolder;
    ASSERT_TRUE(files.isValid() && emptyPluginFolder.isValid());
    const QString video = files.filePath("clip.mp4");
    const QString photo = files.filePath("photo.jpg");
    ASSERT_TRUE(test::writeVideo(video, {160, 96}, 1.0));
    ASSERT_TRUE(test::writeJpeg(photo, test::quadrantImage({64, 48})));
    setenv("VORLA_PLUGINS", emptyPluginFolder.path().toLocal8Bit().constData(), 1);

    EXPECT_EQ(VideoFiles::functions(), nullptr);
    EXPECT_FALSE(VideoFrameReader::readMetadata(video).ok);
    const DecodedImage poster = VideoFrameReader::decodePosterFrame(video, {});
    EXPECT_EQ(poster.status, DecodeStatus::unreadable);
    EXPECT_TRUE(poster.image.isNull());
    EXPECT_EQ(ImageDecoder::decode(video).status, DecodeStatus::unreadable);

    const DecodedImage still = ImageDecoder::decode(photo);
    ASSERT_EQ(still.status, DecodeStatus::ok);
    EXPECT_TRUE(test::showsQuadrantsUpright(still.image));
    unsetenv("VORLA_PLUGINS");
}

}  // namespace
}  // namespace vorla
