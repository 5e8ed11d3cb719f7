/*
 * Runs a generated video over a still graphics item and checks that the still is left alone again
 * afterwards. While playing, the playback keeps one child item under the still, so counting
 * children shows whether the video is in place. Reaching the end, being stopped and failing to
 * play all meet in the same finish callback, after which the child is gone.
 */
#include "platform/ui/LivePhotoPlayback.h"

#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vorla {
namespace {

class LivePhotoPlaybackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        video_ = dir_.filePath("live.mov");
        ASSERT_TRUE(test::writeVideo(video_, {160, 120}, 1.0));
        // The scene takes ownership of the still when it is added, so the fixture keeps a plain
        // pointer and never deletes it.
        still_ = new QGraphicsRectItem(0, 0, 160, 120);
        scene_.addItem(still_);
    }
    int videoItems() const { return int(still_->childItems().size()); }

    QTemporaryDir dir_;
    QString video_;
    QGraphicsScene scene_;
    QGraphicsRectItem* still_ = nullptr;
};

TEST_F(LivePhotoPlaybackTest, TheVideoPlaysOverTheStillAndTheStillReturnsAtTheEnd) {
    LivePhotoPlayback playback(still_);
    int finished = 0;
    playback.onFinished = [&] { ++finished; };
    playback.start(video_, {0, 0, 160, 120}, false);
    EXPECT_TRUE(playback.isPlaying());
    EXPECT_EQ(videoItems(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return playback.framesShown() > 0; }, 20000));
    EXPECT_TRUE(still_->childItems().front()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 20000));
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_EQ(videoItems(), 0);
    EXPECT_GT(playback.framesShown(), 1);
}

TEST_F(LivePhotoPlaybackTest, StopAndUnplayableVideosReturnToTheStill) {
    LivePhotoPlayback playback(still_);
    int finished = 0;
    playback.onFinished = [&] { ++finished; };
    playback.start(video_, {0, 0, 160, 120}, true);
    playback.stop();
    // Stopping reports the finish before it returns, as no event loop runs in between.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(videoItems(), 0);
    playback.stop();  // nothing runs
    EXPECT_EQ(finished, 1);

    const QString junk = dir_.filePath("junk.mov");
    ASSERT_TRUE(test::writeBytes(junk, QByteArray(2048, 'x')));
    playback.start(junk, {0, 0, 160, 120}, false);
    ASSERT_TRUE(test::waitUntil([&] { return finished == 2; }, 20000));
    EXPECT_EQ(videoItems(), 0);
    EXPECT_EQ(playback.framesShown(), 0);
}

}  // namespace
}  // namespace vorla
