// The window's icon: every size of the resource folder's icon theme, and
// nothing else there.
#include "platform/ui/ApplicationIcon.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace vorla {
namespace {

bool hasSize(const QIcon& icon, int side) {
    const QList<QSize> sizes = icon.availableSizes();
    return std::find(sizes.begin(), sizes.end(), QSize(side, side)) != sizes.end();
}

TEST(ApplicationIcon, NamesEverySizeTheBuildDrew) {
    const QIcon icon = applicationIcon();
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        EXPECT_TRUE(hasSize(icon, side)) << side;
    EXPECT_EQ(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
}

// The resource folder of the program named for one scope.
struct ResourcesAt {
    explicit ResourcesAt(const QString& folder) {
        qputenv("VORLA_RESOURCES", folder.toLocal8Bit());
    }
    ~ResourcesAt() { qunsetenv("VORLA_RESOURCES"); }
};

TEST(ApplicationIcon, TakesOnlySquareSizeFoldersWithTheIcon) {
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    ResourcesAt named(resources.path());
    EXPECT_TRUE(applicationIcon().isNull());

    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QDir theme(resources.filePath("icons/hicolor"));
    for (const char* folder : {"32x32/apps", "32x16/apps", "x32/apps", "scalable/apps"}) {
        ASSERT_TRUE(theme.mkpath(folder));
        ASSERT_TRUE(image.save(theme.filePath(QString::fromLatin1(folder) + "/vorla.png")));
    }
    ASSERT_TRUE(theme.mkpath("64x64/apps"));  // a size without the file
    EXPECT_EQ(applicationIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
}

}  // namespace
}  // namespace vorla
