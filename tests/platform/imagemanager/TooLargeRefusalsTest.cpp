// What the image manager remembers of its too-large refusals: the fewest
// pixels refused per file as the file is, and the oldest file going first
// past the capacity.
#include "platform/imagemanager/internal/TooLargeRefusals.h"

#include "MediaFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace vorla {
namespace {

class TooLargeRefusalsTest : public ::testing::Test {
  protected:
    QString file(const QString& name, const QByteArray& bytes = "x") const {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(test::writeBytes(path, bytes));
        return path;
    }
    QTemporaryDir dir_;
};

TEST_F(TooLargeRefusalsTest, KeepsTheFewestPixelsRefusedUntilTheFileChanges) {
    TooLargeRefusals refusals;
    const QString path = file("wide.mp4");
    EXPECT_FALSE(refusals.find(path));

    refusals.remember(path, {640, 16}, 6'400'000);
    refusals.remember(path, {640, 16}, 10'000'000);  // more: says nothing new
    ASSERT_TRUE(refusals.find(path));
    EXPECT_EQ(refusals.find(path)->fewestPixels, 6'400'000);
    EXPECT_EQ(refusals.find(path)->original, QSize(640, 16));
    refusals.remember(path, {640, 16}, 3'600'000);
    EXPECT_EQ(refusals.find(path)->fewestPixels, 3'600'000);

    // Another file in its place (another size) is not the one refused, until
    // it is refused itself.
    file("wide.mp4", "longer");
    EXPECT_FALSE(refusals.find(path));
    refusals.remember(path, {1280, 32}, 9'000'000);
    EXPECT_EQ(refusals.find(path)->fewestPixels, 9'000'000);
    EXPECT_EQ(refusals.find(path)->original, QSize(1280, 32));
    // So does a new modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_FALSE(refusals.find(path));

    // A file that is not there is not remembered.
    refusals.remember(dir_.filePath("missing.mp4"), {640, 16}, 1);
    EXPECT_FALSE(refusals.find(dir_.filePath("missing.mp4")));
    EXPECT_EQ(refusals.count(), 1);
}

TEST_F(TooLargeRefusalsTest, PastItsCapacityTheFileRememberedFirstGoesFirst) {
    TooLargeRefusals refusals(3);
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << file(QStringLiteral("%1.png").arg(i));
    for (int i = 0; i < 3; ++i)
        refusals.remember(paths[i], {100, 100}, 100);
    refusals.remember(paths[0], {100, 100}, 50);  // known: keeps its place
    refusals.remember(paths[3], {100, 100}, 100);
    EXPECT_EQ(refusals.count(), 3);
    EXPECT_FALSE(refusals.find(paths[0]));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(refusals.find(paths[i])) << i;
    refusals.remember(paths[4], {100, 100}, 100);
    EXPECT_FALSE(refusals.find(paths[1]));
    EXPECT_TRUE(refusals.find(paths[4]));
}

}  // namespace
}  // namespace vorla
