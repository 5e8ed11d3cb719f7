/*
 * Runs a UI test case around one window, one fake photo library and one app delegate, which the
 * cases and helpers reach through shared members. A case usually builds assets with photo,
 * installs them with startLibrary, adds albums or records, then calls showWindow and pushes
 * screens. Helpers that change the library or the navigation wait until it has settled before they
 * return. TearDown undoes this in reverse: window first, then background decodes, library,
 * delegate, storyboards and screen override.
 */
#include "ShownScreenTest.h"

#include "MediaFixtures.h"
#include "TestSupport.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "model/ImageInfoStorage.h"
#include "platform/dispatch/DispatchPool.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIStoryboard.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

namespace vorla::test {

ShownScreenTest::ShownScreenTest() = default;

ShownScreenTest::~ShownScreenTest() = default;

void ShownScreenTest::TearDown() {
    closeWindow();
    // The decodes of the image views just gone still run on the pool: they
    // end before the case's files and library go.
    EXPECT_TRUE(waitUntil(
        [] {
            // Queued, running and blocked work are counted apart, so all three must be zero before
            // the pool is idle.
            const DispatchPool::Statistics pool = DispatchPool::shared().statistics();
            return pool.queued == 0 && pool.running == 0 && pool.blocked == 0;
        },
        60000));
    QCoreApplication::processEvents();
    // Only the library the case made: the program's own is made once per
    // process, and a case without a fake keeps it for the next one.
    if (fake) {
        fake->waitUntilIdle();
        PHPhotoLibrary::setShared(nullptr);
    }
    delegate.reset();
    // Only storyboards requested through storyboard() are listed here, so one fetched directly
    // keeps its state for the next case.
    for (const QString& name : storyboards_)
        UIStoryboard::storyboard(name).clear();
    UIScreen::main().setOverride(std::nullopt, std::nullopt);
}

// Can be called by a case and again by TearDown, because deleting a null window does nothing. root
// and navigation are only forgotten here, so pointers to them must not be used afterwards.
void ShownScreenTest::closeWindow() {
    delete window;
    window = nullptr;
    root = nullptr;
    navigation = nullptr;
    QCoreApplication::processEvents();
}

// A local time in July 2019: day(3) is 3 July, 09:30:05. Values outside 1 to 31 give an invalid
// date.
QDateTime ShownScreenTest::day(int day) {
    return QDateTime(QDate(2019, 7, day), QTime(9, 30, 5));
}

// The date goes only into the returned asset, not into the JPEG. Reusing a name overwrites the
// earlier file, and lossy coding means decoded colours need a tolerance.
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
    // A failed ASSERT leaves only this function, so the case goes on with ids not filled in.
    ASSERT_TRUE(fake->waitUntilIdle());
    ids = fake->initialIdentifiers();
}

QString ShownScreenTest::album(const QString& title, const QStringList& members) {
    const QString identifier = fake->insertAlbum(title, members);
    EXPECT_TRUE(fake->waitUntilIdle());
    return identifier;
}

// Needs startLibrary first and an i within ids, which is not checked. The asset is fetched anew on
// each call.
PHAsset ShownScreenTest::asset(int i) const {
    return PHAsset::fetchAssets(QStringList{ids[i]}).objectAtIndex(0);
}

QStringList ShownScreenTest::identifiers(const QVector<PHAsset>& assets) {
    QStringList list;
    for (const PHAsset& asset : assets)
        list << asset.localIdentifier();
    return list;
}

AppDelegate& ShownScreenTest::startDelegate() {
    if (!delegate)
        delegate = std::make_unique<AppDelegate>();
    return *delegate;
}

// The number given to features is the position in fetch order: with three assets it is called with
// 0, 1 and 2. An empty function leaves the records without features.
void ShownScreenTest::recordEveryAsset(const std::function<std::vector<float>(int)>& features) {
    ImageInfoDictionary records;
    int index = 0;
    for (const PHAsset& asset : PHAsset::fetchAssets()) {
        auto record = std::make_shared<ImageInfo>(asset, asset.creationDate(), std::nullopt);
        if (features)
            record->setFeatures(features(index));
        ++index;
        records.insert(asset.localIdentifier(), record);
    }
    startDelegate().store.get()->setImageInfos(records);
}

std::shared_ptr<CollectionInfo> ShownScreenTest::albumRecord(const std::optional<QString>& title,
                                                             const QStringList& members) {
    // Without a title the library's album gets an empty one, while the record below keeps nullopt.
    const QString identifier = album(title.value_or(QString()), members);
    const auto collections = PHAssetCollection::fetchAssetCollections({identifier});
    EXPECT_EQ(collections.count(), 1);
    // EXPECT_EQ does not stop the function, so this return keeps collections[0] from being read
    // when nothing was found.
    if (collections.count() != 1)
        return nullptr;
    auto record =
        std::make_shared<CollectionInfo>(collections[0], true, title, std::nullopt, std::nullopt);
    startDelegate().collectionInfos.update(
        [&](CollectionInfoDictionary& records) { records.insert(identifier, record); });
    return record;
}

UIStoryboard& ShownScreenTest::storyboard(const QString& name) {
    if (!storyboards_.contains(name))
        storyboards_ << name;
    return UIStoryboard::storyboard(name);
}

void ShownScreenTest::setScreenScale(double scale) {
    UIScreen::main().setOverride(std::nullopt, scale);
}

// A null rootScreen is replaced by a plain controller. Call closeWindow before showing a second
// window, since the members are overwritten.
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
    // QPointer turns null when its object is destroyed, so the wait below ends only once the
    // popped screen is really gone.
    QPointer<UIViewController> top = navigation->topViewController();
    navigation->popViewController(false);
    EXPECT_TRUE(waitUntil([&] { return top.isNull() && !navigation->isTransitioning(); }));
}

}  // namespace vorla::test
