// The video player screen on generated and broken clips: frames arrive,
// Space pauses and plays, the slider and time follow the video, Escape
// closes; a clip that cannot be played says so and Done closes it.
#include "platform/ui/AVPlayerViewController.h"
#include "platform/ui/ApplicationWindow.h"

#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vorla {
namespace {

std::shared_ptr<const AVPlayerItem> itemFor(const QString& path) {
    return std::make_shared<AVPlayerItem>(AVURLAsset::make(QUrl::fromLocalFile(path)));
}

class AVPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen = new UIViewController;
        window.resize(800, 600);
        window.setCentralWidget(screen->pageWidget());
        screen->setParent(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QPointer<AVPlayerViewController> present(const QString& path) {
        auto* controller = new AVPlayerViewController;
        controller->setPlayer(std::make_unique<AVPlayer>(itemFor(path)));
        screen->present(controller, false);
        return controller;
    }

    QTemporaryDir dir;
    ApplicationWindow window;
    UIViewController* screen = nullptr;
};

TEST(AVPlayerTimeText, MinutesAndSecondsThenHours) {
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},       {3.9, "0:03"},     {80, "1:20"}, {3599, "59:59"},
        {3600, "1:00:00"}, {3725, "1:02:05"}, {-4, "0:00"}, {std::nan(""), "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(AVPlayerViewController::timeText(seconds), text) << seconds;
}

TEST_F(AVPlayerTest, AGeneratedClipPlaysPausesSeeksAndCloses) {
    const QString clip = dir.filePath("clip.mp4");
    ASSERT_TRUE(test::writeVideo(clip, {160, 120}, 2.0));
    QPointer<AVPlayerViewController> controller = present(clip);
    AVPlayer* player = controller->player();
    player->play();
    ASSERT_TRUE(test::waitUntil([&] { return !controller->shownFrame().isNull(); }, 20000));
    EXPECT_EQ(player->status(), AVPlayerStatus::readyToPlay);
    EXPECT_EQ(controller->shownFrame().size(), QSize(160, 120));
    EXPECT_NEAR(player->duration(), 2.0, 0.2);
    EXPECT_FALSE(controller->errorLabel()->isVisible());
    EXPECT_TRUE(controller->timeLabel()->text().endsWith(" / 0:02"));
    EXPECT_EQ(controller->positionSlider()->maximum(), 20);
    EXPECT_GT(player->rate(), 0);

    QTest::keyClick(controller->playerPage(), Qt::Key_Space);
    EXPECT_EQ(player->rate(), 0);
    QTest::keyClick(controller->playerPage(), Qt::Key_Space);
    EXPECT_GT(player->rate(), 0);
    controller->playButton()->click();
    EXPECT_EQ(player->rate(), 0);

    controller->positionSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_TRUE(test::waitUntil([&] { return player->currentTime() >= 0.9; }));
    EXPECT_TRUE(controller->timeLabel()->text().startsWith("0:01 / "));

    controller->volumeSlider()->setValue(40);
    EXPECT_FLOAT_EQ(player->volume(), 0.4f);

    QTest::keyClick(controller->playerPage(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return controller == nullptr; }));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

// At the end of a clip, played to it or positioned there, the time reads
// the length over the length and the slider stands at its end: also where
// the backend's last frame lies a frame before the end (1.9 s of a 2 s clip
// at 10 frames a second, 1.96 s at 25), and for a length that is no whole
// second (whole seconds round down: 0:01 of a 1.5 s clip) or of the
// slider's steps.
TEST_F(AVPlayerTest, AtTheEndOfAClipTheTimeIsItsLength) {
    struct Clip {
        double seconds;
        int framesPerSecond;
        const char* time;
    };
    const Clip clips[] = {
        {2.0, 10, "0:02 / 0:02"},
        {2.0, 25, "0:02 / 0:02"},
        {1.5, 10, "0:01 / 0:01"},
        // A length that is no whole step of the slider's tenths.
        {1.54, 50, "0:01 / 0:01"},
    };
    for (const Clip& clip : clips) {
        for (const bool played : {true, false}) {
            SCOPED_TRACE(testing::Message() << clip.seconds << " s at " << clip.framesPerSecond
                                            << (played ? ", played" : ", positioned"));
            const QString path = dir.filePath(
                QStringLiteral("clip-%1-%2.mp4").arg(clip.seconds).arg(clip.framesPerSecond));
            test::VideoSpec spec;
            spec.seconds = clip.seconds;
            spec.framesPerSecond = clip.framesPerSecond;
            ASSERT_TRUE(QFileInfo::exists(path) || test::MediaFixtures::writeVideo(path, spec));
            QPointer<AVPlayerViewController> controller = present(path);
            AVPlayer* player = controller->player();
            ASSERT_TRUE(test::waitUntil(
                [&] { return player->status() == AVPlayerStatus::readyToPlay; }, 20000));
            const QSlider* slider = controller->positionSlider();
            if (played) {
                player->play();
                ASSERT_TRUE(test::waitUntil([&] { return player->rate() > 0; }, 20000));
                // Nothing pauses it: a stop is its end.
                ASSERT_TRUE(test::waitUntil([&] { return player->rate() == 0; }, 20000));
                // The backend reports its last frame's time a moment after the
                // end (a fixed time: nothing shows that it will not come).
                QTest::qWait(500);
            } else {
                controller->positionSlider()->triggerAction(QAbstractSlider::SliderToMaximum);
                ASSERT_TRUE(test::waitUntil(
                    [&] { return player->currentTime() >= player->duration(); }, 20000))
                    << player->currentTime() << " of " << player->duration();
            }
            EXPECT_EQ(controller->timeLabel()->text(), QString::fromLatin1(clip.time));
            EXPECT_GT(slider->maximum(), 0);
            EXPECT_EQ(slider->value(), slider->maximum());
            controller->dismiss(false);
            ASSERT_TRUE(test::waitUntil([&] { return controller == nullptr; }));
        }
    }
}

TEST_F(AVPlayerTest, ANewPlayerShowsTheClipsFirstFrameAndWaitsForPlay) {
    const QString clip = dir.filePath("clip.mp4");
    ASSERT_TRUE(test::writeVideo(clip, {320, 240}, 2.0));
    const QImage first = test::referenceFrame(clip);
    ASSERT_FALSE(first.isNull());
    QPointer<AVPlayerViewController> controller = present(clip);
    AVPlayer* player = controller->player();
    ASSERT_TRUE(test::waitUntil([&] { return !controller->shownFrame().isNull(); }, 20000));
    // The picture itself, in its colours, not a black or a green one.
    EXPECT_LT(test::meanDifference(controller->shownFrame(), first), 1.5);
    EXPECT_EQ(player->status(), AVPlayerStatus::readyToPlay);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(player->currentTime(), 0);
    // Still there, unplayed, a while later (a fixed time: no condition
    // shows that playing does not start).
    QTest::qWait(300);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_LT(player->currentTime(), 0.05);

    const int before = player->framesShown();
    player->play();
    ASSERT_TRUE(test::waitUntil([&] { return player->currentTime() >= 0.5; }, 20000));
    EXPECT_GT(player->framesShown(), before);
    EXPECT_GT(player->rate(), 0);
    // Later pictures of the pattern differ from the first by 6 on average.
    EXPECT_GT(test::meanDifference(controller->shownFrame(), first), 2.0);
}

TEST_F(AVPlayerTest, AClipThatCannotBePlayedSaysSo) {
    const QString clip = dir.filePath("whole.mp4");
    ASSERT_TRUE(test::writeVideo(clip, {160, 120}, 1.0));
    ASSERT_TRUE(test::MediaFixtures::writeTruncatedCopy(clip, dir.filePath("truncated.mp4"), 600));
    ASSERT_TRUE(test::writeBytes(dir.filePath("junk.mov"), QByteArray(4096, 'j')));
    for (const char* name : {"truncated.mp4", "junk.mov", "missing.mp4"}) {
        SCOPED_TRACE(name);
        QPointer<AVPlayerViewController> controller = present(dir.filePath(name));
        controller->player()->play();
        ASSERT_TRUE(test::waitUntil(
            [&] { return controller->player()->status() == AVPlayerStatus::failed; }, 20000));
        EXPECT_TRUE(controller->errorLabel()->isVisible());
        EXPECT_EQ(controller->errorLabel()->text(), "This video cannot be played.");
        EXPECT_FALSE(controller->playButton()->isEnabled());
        EXPECT_TRUE(controller->shownFrame().isNull());
        EXPECT_EQ(controller->player()->rate(), 0);
        // Closable by a pointer as well as by Escape.
        ASSERT_TRUE(controller->doneButton()->isEnabled());
        EXPECT_EQ(controller->doneButton()->text(), "Done");
        EXPECT_EQ(controller->doneButton()->palette().color(QPalette::ButtonText),
                  QColor(Qt::white))
            << "legible on the black bar";
        controller->doneButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return controller == nullptr; }));
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
}

}  // namespace
}  // namespace vorla
