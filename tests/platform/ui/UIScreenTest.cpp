// Screen size and scale from the program's window, the device idiom, and the
// project's named images chosen by scale.
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// The screen object is shared by the whole process, so what one test sets stays for the next.
// `window` is a local here, which is why the test takes it back out of the screen with a null
// pointer before returning.
TEST(UIScreen, BoundsAreTheWindowsSize) {
    ApplicationWindow window;
    window.resize(640, 480);
    UIScreen::main().setWindow(&window);
    EXPECT_EQ(UIScreen::main().bounds(), QRectF(0, 0, 640, 480));
    EXPECT_GT(UIScreen::main().scale(), 0);
    // The override wins over the window for both values while it is set. Once both parts are
    // cleared, the bounds come from the window again, at the size it has then.
    UIScreen::main().setOverride(QSizeF(1440, 900), 2.0);
    EXPECT_EQ(UIScreen::main().bounds(), QRectF(0, 0, 1440, 900));
    EXPECT_EQ(UIScreen::main().scale(), 2.0);
    UIScreen::main().setOverride(std::nullopt, std::nullopt);
    window.resize(300, 200);
    EXPECT_EQ(UIScreen::main().bounds(), QRectF(0, 0, 300, 200));
    UIScreen::main().setWindow(nullptr);
    EXPECT_EQ(UIDevice::current().userInterfaceIdiom(), UIUserInterfaceIdiom::pad);
}

// Gives each test an empty folder of its own as the resource root, with the images written as they
// are needed.
class NamedImages : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so no test works on a
        // missing folder.
        ASSERT_TRUE(folder.isValid());
        QDir(folder.path()).mkpath("images");
        // The variable belongs to the whole process, so TearDown unsets it before the folder is
        // removed with the fixture.
        qputenv("VORLA_RESOURCES", folder.path().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("VORLA_RESOURCES"); }
    void write(const QString& file, QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // This assertion returns from write() alone: the calling test is marked as failed but goes
        // on.
        ASSERT_TRUE(image.save(folder.path() + "/images/" + file));
    }
    QTemporaryDir folder;
};

TEST_F(NamedImages, DoubleSizeOnScreensOfScaleTwo) {
    write("Badge.png", QSize(10, 10));
    write("Badge@2x.png", QSize(20, 20));
    QImage plain = UIImage::named("Badge", 1);
    QImage doubled = UIImage::named("Badge", 2);
    EXPECT_EQ(plain.size(), QSize(10, 10));
    EXPECT_EQ(doubled.size(), QSize(20, 20));
    // 20 pixels at a ratio of 2 make 10 points, so both files take up the same space in a layout.
    EXPECT_EQ(doubled.devicePixelRatio(), 2);
    EXPECT_EQ(doubled.deviceIndependentSize(), QSizeF(10, 10));
}

TEST_F(NamedImages, EachSizeFallsBackToTheOther) {
    write("OnlyDouble@2x.png", QSize(8, 8));
    write("OnlyPlain.png", QSize(3, 3));
    // The 8 pixel file keeps its ratio of 2 even when scale 1 is asked for, and so measures 4
    // points.
    EXPECT_EQ(UIImage::named("OnlyDouble", 1).deviceIndependentSize(), QSizeF(4, 4));
    EXPECT_EQ(UIImage::named("OnlyPlain", 3).size(), QSize(3, 3));
}

TEST_F(NamedImages, UnknownOrBrokenNamesGiveAnEmptyImage) {
    QFile broken(folder.path() + "/images/Broken.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file exists and can be read, but does not decode as a picture, unlike the missing name
    // below.
    broken.write("not a picture");
    broken.close();
    EXPECT_TRUE(UIImage::named("NoSuchImage", 2).isNull());
    EXPECT_TRUE(UIImage::named("Broken", 1).isNull());
    EXPECT_TRUE(UIImage::named("../images/Broken", 1).isNull());
    EXPECT_TRUE(UIImage::named("", 1).isNull());
}

TEST_F(NamedImages, RenderingModeTravelsWithTheImage) {
    write("Glyph.png", QSize(4, 4));
    QImage image = UIImage::named("Glyph", 1);
    EXPECT_EQ(UIImage::renderingMode(image), UIImageRenderingMode::automatic);
    // The mode is set on the returned image. The one passed in must stay automatic, as the last
    // check shows.
    QImage glyph = UIImage::withRenderingMode(image, UIImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(UIImage::renderingMode(glyph), UIImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(UIImage::renderingMode(image), UIImageRenderingMode::automatic);
}

}  // namespace
}  // namespace vorla
