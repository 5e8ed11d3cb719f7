#include "ShownScreenTest.h"

#include "MediaFixtures.h"
#include "TestSupport.h"
#include "model/AppDelegate.h"
#include "platform/dispatch/DispatchPool.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

namespace vorla::test {

ShownScreenTest::ShownScreenTest() = default;

ShownScreenTest::~ShownScreenTest() = default;

void ShownScreenTest::TearDown() {
    delete window;
    window = nullptr;
    root = nullptr;
    navigation = nullptr;
    QCoreApplication::processEvents();
    // The decodes of the image views just gone still run on the pool: they
    // end before the case's files and library go.
    EXPECT_TRUE(waitUntil(
        [] {
            const DispatchPool::Statistics pool = DispatchPool::shared().statistics();
            return pool.queued == 0 && pool.running == 0 && pool.blocked == 0;
        },
        60000));
    QCoreApplication::processEvents();
    if (fake)
        fake->waitUntilIdle();
    PHPhotoLibrary::setShared(nullptr);
    delegate.reset();
}

QDateTime ShownScreenTest::day(int day) {
    return QDateTime(QDate(2019, 7, day), QTime(9, 30, 5));
}

FakeAsset ShownScreenTest::photo(const QString& name, QSize size, const QColor& colour,
                                 const QDateTime& date) {
    const QString path = dir.filePath(name + QStringLiteral(".jpg"));
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(writeJpeg(path, image, 90)) << path.toStdString();
    FakeAsset asset;
    asset.filePath = FilePath(path);
    asset.pixelWidth = size.width();
    asset.pixelHeight = size.height();
    asset.creationDate = date;
    return asset;
}

void ShownScreenTest::startLibrary(const QVector<FakeAsset>& assets) {
    fake = std::make_unique<FakePhotoLibrary>(assets);
    PHPhotoLibrary::setShared(fake->library());
    ASSERT_TRUE(fake->waitUntilIdle());
    ids = fake->initialIdentifiers();
}

QString ShownScreenTest::album(const QString& title, const QStringList& members) {
    const QString identifier = fake->insertAlbum(title, members);
    EXPECT_TRUE(fake->waitUntilIdle());
    return identifier;
}

PHAsset ShownScreenTest::asset(int i) const {
    return PHAsset::fetchAssets(QStringList{ids[i]}).objectAtIndex(0);
}

AppDelegate& ShownScreenTest::startDelegate() {
    if (!delegate)
        delegate = std::make_unique<AppDelegate>();
    return *delegate;
}

void ShownScreenTest::showWindow(UIViewController* rootScreen, QSize size) {
    root = rootScreen ? rootScreen : new UIViewController;
    navigation = new UINavigationController(root);
    window = new ApplicationWindow;
    window->resize(size);
    UIApplication::shared().setRootViewController(window, navigation);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
}

void ShownScreenTest::pushScreen(UIViewController* screen, const std::function<bool()>& ready) {
    navigation->pushViewController(screen, false);
    EXPECT_TRUE(waitUntil([&] { return !navigation->isTransitioning() && (!ready || ready()); }));
}

void ShownScreenTest::pop() {
    QPointer<UIViewController> top = navigation->topViewController();
    navigation->popViewController(false);
    EXPECT_TRUE(waitUntil([&] { return top.isNull() && !navigation->isTransitioning(); }));
}

}  // namespace vorla::test
