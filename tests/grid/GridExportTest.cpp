// The grid's export of its selection, on a fake library of real files made
// by MediaFixtures: the names of the written files, the hand-over to the
// folder chooser, the stops (the cancel button, a click, a selection change,
// leaving the grid), a failed download's alert before the chooser, a late
// result of a stopped export, and the grid going away mid-export.
#include "grid/CollectionViewController.h"
#include "grid/GridExport.h"
#include "grid/ImageViewCell.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "platform/imagemanager/FakeRemoteOriginalsProvider.h"
#include "platform/media/AVURLAsset.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UIVisualEffectView.h"

#include "ExportFailures.h"
#include "GridTestSupport.h"
#include "MediaFixtures.h"
#include "ShownScreenTest.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

namespace vorla {
namespace {

using gridtest::day;
using test::MediaFixtures;
using test::waitUntil;

// A video asset that is not a file, as a library may hand out for a video
// it keeps elsewhere.
class StreamedAsset : public AVAsset {
  public:
    StreamedAsset() : AVAsset(1.0, QSize(64, 48)) {}
};

// The library's requests with a few changes a case chooses: originals
// fetched from a fake remote provider (through a manager of its own, so the
// grid's thumbnails stay local), assets without files listed, videos that
// come as no file, image requests whose result the test delivers itself.
class ScriptedLibrary : public ExportLibrary {
  public:
    void useRemote(std::shared_ptr<FakeRemoteOriginalsProvider> remote) {
        PHImageManagerConfiguration configuration = PHImageManager::defaultConfiguration();
        configuration.remoteOriginals = std::move(remote);
        std::lock_guard lock(mutex);
        manager = std::make_shared<PHImageManager>(configuration);
    }
    PHImageRequestID requestImageData(const PHAsset& asset, const PHImageRequestOptions& options,
                                      PHImageManager::ImageDataResultHandler handler) override {
        std::lock_guard lock(mutex);
        if (held.contains(asset.localIdentifier())) {
            heldHandlers.push_back(std::move(handler));
            return 0x7000000 + static_cast<PHImageRequestID>(heldHandlers.size());
        }
        return images().requestImageDataAndOrientation(asset, options, std::move(handler));
    }
    PHImageRequestID requestAVAsset(const PHAsset& asset, const PHVideoRequestOptions& options,
                                    PHImageManager::AVAssetResultHandler handler) override {
        std::lock_guard lock(mutex);
        if (!streamed.contains(asset.localIdentifier()))
            return images().requestAVAsset(asset, options, std::move(handler));
        return images().requestAVAsset(
            asset, options,
            [handler](const std::shared_ptr<AVAsset>&, const std::shared_ptr<AVAudioMix>& mix,
                      const QVariantMap& info) {
                handler(std::make_shared<StreamedAsset>(), mix, info);
            });
    }
    PHImageRequestID requestExportSession(
        const PHAsset& asset, const PHVideoRequestOptions& options, const QString& preset,
        PHImageManager::ExportSessionResultHandler handler) override {
        std::lock_guard lock(mutex);
        return images().requestExportSession(asset, options, preset, std::move(handler));
    }
    std::optional<QString> firstResourceName(const PHAsset& asset) override {
        std::lock_guard lock(mutex);
        if (withoutResources.contains(asset.localIdentifier()))
            return std::nullopt;
        return ExportLibrary::firstResourceName(asset);
    }
    PHImageManager::ImageDataResultHandler heldHandler(size_t index) {
        std::lock_guard lock(mutex);
        return index < heldHandlers.size() ? heldHandlers[index] : nullptr;
    }

    std::mutex mutex;  // guards the fields below
    QSet<QString> withoutResources;
    QSet<QString> streamed;
    QSet<QString> held;
    std::vector<PHImageManager::ImageDataResultHandler> heldHandlers;
    std::shared_ptr<PHImageManager> manager;

  private:
    PHImageManager& images() { return manager ? *manager : PHImageManager::defaultManager(); }
};

class GridExportScreen : public test::ShownScreenTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setScreenScale(2.0);
        exportFolder = dir.filePath(QStringLiteral("export"));
        QDir().mkpath(exportFolder);
        startDelegate().exportDirURL.set(exportFolder);
        library = std::make_shared<ScriptedLibrary>();
    }

    QString file(const QString& relative) const { return dir.filePath(relative); }

    static FakeAsset photo(const QString& path, int dayNumber) {
        FakeAsset asset;
        asset.filePath = FilePath(path);
        asset.creationDate = day(dayNumber);
        asset.pixelWidth = 64;
        asset.pixelHeight = 48;
        return asset;
    }

    // The library, one album of every asset in this order, and the grid on
    // it in a window, in selection mode with everything selected.
    CollectionViewController* showAll(const QVector<FakeAsset>& assets) {
        startLibrary(assets);
        recordEveryAsset();
        const QString albumId = album(QStringLiteral("Trip"), ids);
        const auto collections = PHAssetCollection::fetchAssetCollections({albumId});
        EXPECT_EQ(collections.count(), 1);

        auto* grid = new CollectionViewController(delegate.get());
        grid->setCollectionInfo(std::make_shared<CollectionInfo>(
            collections[0], true, QStringLiteral("Trip"), std::nullopt, std::nullopt));
        grid->exporter().setLibrary(library);
        showWindow(nullptr, QSize(1024, 768));
        push(grid, [grid] { return grid->isShown(); });
        grid->toggleSelectionMode();
        grid->selectAllItems();
        EXPECT_EQ(grid->selection().count(), assets.size());
        return grid;
    }

    ImageViewCell* cellAt(CollectionViewController* grid, qint64 row) {
        grid->collectionView()->scrollToItem({0, row}, UICollectionViewScrollPosition::top, false);
        grid->collectionView()->layoutIfNeeded();
        return dynamic_cast<ImageViewCell*>(grid->collectionView()->cellForItem({0, row}));
    }

    static QStringList fileNames(const QVector<QUrl>& urls) {
        QStringList names;
        for (const QUrl& url : urls)
            names << QFileInfo(url.toLocalFile()).fileName();
        return names;
    }

    QStringList exportFolderNames() const {
        return QDir(exportFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    static QByteArray head(const QString& path, int bytes) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
    }

    // A stopped export: the collecting ends, the overlay fades, nothing is
    // handed over.
    static void expectStopped(CollectionViewController* grid) {
        // The hand-over comes on the main queue after the collecting; once
        // it has run, nothing of this export is left to come.
        ASSERT_TRUE(waitUntil([grid] { return grid->exporter().hasEnded(); }));
        EXPECT_FALSE(grid->exporter().isCollecting());
        EXPECT_TRUE(waitUntil([grid] {
            return grid->exporter().activityView()->isHidden() &&
                   !grid->exporter().isActivityViewShown();
        }));
        EXPECT_EQ(grid->exporter().documentPicker(), nullptr);
        EXPECT_EQ(grid->exporter().failureAlert(), nullptr);
        EXPECT_EQ(grid->exporter().imageRequestID(), 0);
    }

    void selectOnly(CollectionViewController* grid, qint64 row) {
        grid->deselectAllItems();
        grid->imageSelected(*cellAt(grid, row), false);
    }

    // The failed export's alert comes, says `title` and `message`, and once
    // dismissed leaves no chooser and no file.
    void expectFailureAlert(CollectionViewController* grid, const QString& title,
                            const QString& message) {
        ASSERT_TRUE(waitUntil([grid] { return grid->exporter().failureAlert() != nullptr; }));
        UIAlertController* alert = grid->exporter().failureAlert();
        EXPECT_EQ(alert->alertTitle(), title);
        EXPECT_EQ(alert->message(), message);
        alert->choose(0);
        ASSERT_TRUE(waitUntil([grid] { return grid->exporter().failureAlert() == nullptr; }));
        EXPECT_EQ(grid->exporter().documentPicker(), nullptr);
        EXPECT_TRUE(exportFolderNames().isEmpty());
    }

    QString exportFolder;
    std::shared_ptr<ScriptedLibrary> library;
};

TEST_F(GridExportScreen, AGridLeftIdleHasItsChooserBuiltBeforeExportIsPressed) {
    test::PhotoSpec spec;
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/a.jpg"), spec));
    CollectionViewController* grid = showAll({photo(file("lib/a.jpg"), 0)});
    ASSERT_TRUE(waitUntil(
        [&] { return UIDocumentPickerViewController::preparedFolderDialog(window) != nullptr; }));
    QPointer<QFileDialog> ahead = UIDocumentPickerViewController::preparedFolderDialog(window);
    EXPECT_FALSE(ahead->isVisible());
    grid->exportImages();
    ASSERT_TRUE(waitUntil([grid] {
        UIDocumentPickerViewController* picker = grid->exporter().documentPicker();
        return picker != nullptr && picker->folderDialog() != nullptr;
    }));
    EXPECT_EQ(grid->exporter().documentPicker()->folderDialog(), ahead.data());
    grid->exporter().documentPicker()->cancelFolderChoice();
    EXPECT_TRUE(waitUntil([grid] { return grid->exporter().documentPicker() == nullptr; }));
}

TEST_F(GridExportScreen, NamesEveryItemAndHandsTheFilesToTheFolderChooser) {
    test::PhotoSpec spec;
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/a.jpg"), spec));
    ASSERT_TRUE(MediaFixtures::writeHeic(file("lib/x/IMG_0001.HEIC"), spec));
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/c.jpg"), spec));
    // A live photo whose still is a JPEG in a file named .HEIC.
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/live/IMG_0002.HEIC"), spec));
    ASSERT_TRUE(MediaFixtures::writeVideo(file("lib/live/IMG_0002.MOV")));
    ASSERT_TRUE(MediaFixtures::writeHeic(file("lib/y/IMG_0001.HEIC"), spec));
    ASSERT_TRUE(MediaFixtures::writeVideo(file("lib/streamed.mov")));
    // An image named like the video that comes after it.
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/odd/video2.mov"), spec));
    ASSERT_TRUE(MediaFixtures::writeVideo(file("lib/clip.mov")));

    QVector<FakeAsset> assets = {
        photo(file("lib/a.jpg"), 0),           photo(file("lib/x/IMG_0001.HEIC"), 1),
        photo(file("lib/c.jpg"), 2),           photo(file("lib/live/IMG_0002.HEIC"), 3),
        photo(file("lib/y/IMG_0001.HEIC"), 4), photo(file("lib/streamed.mov"), 5),
        photo(file("lib/odd/video2.mov"), 6),  photo(file("lib/clip.mov"), 7),
    };
    assets[3].mediaSubtypes = PHAssetMediaSubtype::photoLive;
    assets[3].pairedVideoFilePath = FilePath(file("lib/live/IMG_0002.MOV"));
    for (const int video : {5, 7}) {
        assets[video].mediaType = PHAssetMediaType::video;
        assets[video].duration = 1;
    }
    // Left over from an earlier run: the export empties the folder first.
    ASSERT_TRUE(MediaFixtures::writeBytes(exportFolder + QStringLiteral("/old.jpg"), "old"));

    CollectionViewController* grid = showAll(assets);
    library->withoutResources = {ids[0], ids[2]};
    library->streamed = {ids[5]};
    ASSERT_TRUE(grid->exportButton()->isEnabled());
    grid->exportImages();
    EXPECT_TRUE(waitUntil([grid] { return grid->exporter().isActivityViewShown(); }));
    EXPECT_FALSE(grid->exporter().activityView()->isHidden());
    ASSERT_TRUE(waitUntil([grid] { return grid->exporter().documentPicker() != nullptr; }, 30000));
    UIDocumentPickerViewController* picker = grid->exporter().documentPicker();
    EXPECT_EQ(picker->documentPickerMode(), UIDocumentPickerMode::exportToService);
    const QStringList expected = {
        QStringLiteral("image1.jpeg"),    QStringLiteral("IMG_0001.JPG"),
        QStringLiteral("image3.jpeg"),    QStringLiteral("IMG_0002.jpeg"),
        QStringLiteral("IMG_0001 2.JPG"), QStringLiteral("video1.mp4"),
        QStringLiteral("video2.mov"),     QStringLiteral("video2 2.mov"),
    };
    EXPECT_EQ(fileNames(picker->urls()), expected);
    for (const QUrl& url : picker->urls())
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).absolutePath() ==
                    QFileInfo(exportFolder).absoluteFilePath());
    // Converted HEIC, the live photo's JPEG, and both videos whole: the
    // image named like a video is still the image.
    EXPECT_EQ(head(exportFolder + QStringLiteral("/IMG_0001.JPG"), 2), QByteArray("\xff\xd8"));
    EXPECT_EQ(head(exportFolder + QStringLiteral("/IMG_0002.jpeg"), 2), QByteArray("\xff\xd8"));
    EXPECT_EQ(head(exportFolder + QStringLiteral("/video2.mov"), 2), QByteArray("\xff\xd8"));
    EXPECT_EQ(QFileInfo(exportFolder + QStringLiteral("/video2 2.mov")).size(),
              QFileInfo(file("lib/clip.mov")).size());
    EXPECT_EQ(QFileInfo(exportFolder + QStringLiteral("/video1.mp4")).size(),
              QFileInfo(file("lib/streamed.mov")).size());
    EXPECT_FALSE(QFile::exists(exportFolder + QStringLiteral("/old.jpg")));
    EXPECT_TRUE(waitUntil([grid] { return grid->exporter().activityView()->isHidden(); }));

    // The chooser copies them, and the export folder is emptied.
    const QString target = file("chosen");
    QDir().mkpath(target);
    picker->chooseFolder(target);
    ASSERT_TRUE(waitUntil([&] { return exportFolderNames().isEmpty(); }, 20000));
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name).size(), expected.size());
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("/IMG_0001 2.JPG")));
}

TEST_F(GridExportScreen, TheCancelButtonStopsAGatedDownloadAndNoChooserComes) {
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/b.jpg")));
    auto remote = std::make_shared<FakeRemoteOriginalsProvider>();
    remote->setGated(true);
    library->useRemote(remote);
    CollectionViewController* grid =
        showAll({photo(file("lib/a.jpg"), 0), photo(file("lib/b.jpg"), 1)});
    grid->exportImages();
    ASSERT_TRUE(remote->waitForStep(1));
    EXPECT_TRUE(waitUntil([grid] { return grid->exporter().imageRequestID() != 0; }));
    ASSERT_TRUE(waitUntil([grid] { return !grid->exporter().activityView()->isHidden(); }));
    UIButton* cancel = grid->exporter().cancelExportButton();
    ASSERT_TRUE(cancel && cancel->isEnabled());
    cancel->sendActions(UIControlEvents::touchUpInside);
    EXPECT_TRUE(grid->abortExport());
    expectStopped(grid);
    EXPECT_EQ(remote->fetchCount(), 1);
    EXPECT_TRUE(exportFolderNames().isEmpty());
}

TEST_F(GridExportScreen, AClickASelectionChangeOrLeavingTheGridStopsIt) {
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/b.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/c.jpg")));
    auto remote = std::make_shared<FakeRemoteOriginalsProvider>();
    remote->setGated(true);
    library->useRemote(remote);
    CollectionViewController* grid = showAll(
        {photo(file("lib/a.jpg"), 0), photo(file("lib/b.jpg"), 1), photo(file("lib/c.jpg"), 2)});

    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"a click on a cell", [&] { grid->imageSelected(*cellAt(grid, 1), false); }},
        {"select all", [&] { grid->selectAllItems(); }},
        {"deselect all", [&] { grid->deselectAllItems(); }},
        {"leaving selection mode", [&] { grid->toggleSelectionMode(); }},
        {"leaving the grid", [&] { grid->viewWillDisappear(false); }},
    };
    int fetches = 0;
    for (const auto& [what, stop] : stops) {
        SCOPED_TRACE(what);
        if (!grid->isSelectingItems())
            grid->toggleSelectionMode();
        grid->selectAllItems();
        grid->exportImages();
        ASSERT_TRUE(waitUntil([&] { return remote->fetchCount() == fetches + 1; }));
        ASSERT_TRUE(remote->waitForStep(1));
        ++fetches;
        stop();
        expectStopped(grid);
        // The first photo's download was the only one.
        EXPECT_EQ(remote->fetchCount(), fetches);
    }
}

TEST_F(GridExportScreen, AFailedDownloadShowsTheAlertAndThenTheChooser) {
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/b.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/c.jpg")));
    CollectionViewController* grid = showAll(
        {photo(file("lib/a.jpg"), 0), photo(file("lib/b.jpg"), 1), photo(file("lib/c.jpg"), 2)});
    auto remote = std::make_shared<FakeRemoteOriginalsProvider>();
    remote->setRemoteIdentifiers({ids[1]});
    remote->failAtStep(2);
    library->useRemote(remote);

    grid->exportImages();
    ASSERT_TRUE(waitUntil([grid] { return grid->exporter().failureAlert() != nullptr; }));
    UIAlertController* alert = grid->exporter().failureAlert();
    EXPECT_EQ(alert->alertTitle(), QStringLiteral("Failed to Access Data of Selected Items"));
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0].title, QStringLiteral("OK"));
    // The chooser waits for the alert; the third photo was not fetched.
    EXPECT_TRUE(grid->exporter().hasEnded());
    EXPECT_EQ(grid->exporter().documentPicker(), nullptr);
    EXPECT_EQ(exportFolderNames(), QStringList({QStringLiteral("a.jpg")}));
    alert->choose(0);
    ASSERT_TRUE(waitUntil([grid] { return grid->exporter().documentPicker() != nullptr; }));
    EXPECT_EQ(fileNames(grid->exporter().documentPicker()->urls()),
              QStringList({QStringLiteral("a.jpg")}));
    EXPECT_TRUE(waitUntil([grid] { return grid->exporter().activityView()->isHidden(); }));
    grid->exporter().documentPicker()->cancelFolderChoice();
    EXPECT_TRUE(waitUntil([&] { return exportFolderNames().isEmpty(); }));

    // One photo, failing: the alert, then nothing to hand over.
    remote->setRemoteIdentifiers({ids[0]});
    remote->failAtStep(1);
    grid->deselectAllItems();
    grid->imageSelected(*cellAt(grid, 0), false);
    ASSERT_TRUE(waitUntil([grid] { return !grid->exporter().failureAlert(); }));
    grid->exportImages();
    ASSERT_TRUE(waitUntil([grid] { return grid->exporter().failureAlert() != nullptr; }));
    EXPECT_TRUE(waitUntil([grid] { return grid->exporter().activityView()->isHidden(); }));
    grid->exporter().failureAlert()->choose(0);
    // The alert's handler decides about the chooser as it lets go of the
    // alert.
    ASSERT_TRUE(waitUntil([grid] { return grid->exporter().failureAlert() == nullptr; }));
    EXPECT_EQ(grid->exporter().documentPicker(), nullptr);
    EXPECT_TRUE(exportFolderNames().isEmpty());
}

// A selected photo whose file cannot be read any more (gone, unreadable, cut
// short) ends the export with the alert that says so, and no chooser.
TEST_F(GridExportScreen, AnItemWhoseFileCannotBeReadShowsTheReadAlert) {
    const std::vector<test::FileDamage> damages = test::unreadableFileDamages();
    QVector<FakeAsset> assets;
    for (int i = 0; i < int(damages.size()); ++i) {
        const QString path = file(QStringLiteral("lib/%1.jpg").arg(i));
        ASSERT_TRUE(MediaFixtures::writeJpeg(path));
        assets.push_back(photo(path, i));
    }
    CollectionViewController* grid = showAll(assets);
    for (int i = 0; i < int(damages.size()); ++i) {
        SCOPED_TRACE(damages[i].what);
        damages[i].apply(file(QStringLiteral("lib/%1.jpg").arg(i)));
        selectOnly(grid, i);
        grid->exportImages();
        expectFailureAlert(grid, QStringLiteral("Failed to Access Data of Selected Items"),
                           QStringLiteral("The file of a selected item could not be read: it is "
                                          "missing, unreadable or damaged."));
    }
}

// An export folder that cannot be written (read-only, or on a full disk) is
// not told as an item that cannot be read: the alert says the files could
// not be written. Photos and videos alike.
TEST_F(GridExportScreen, AnExportFolderThatCannotBeWrittenSaysSo) {
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeVideo(file("lib/clip.mov")));
    QVector<FakeAsset> assets = {photo(file("lib/a.jpg"), 0), photo(file("lib/clip.mov"), 1)};
    assets[1].mediaType = PHAssetMediaType::video;
    assets[1].duration = 1;
    CollectionViewController* grid = showAll(assets);
    for (const test::UnwritableFolder& row : test::unwritableExportFolders(dir.path())) {
        delegate->exportDirURL.set(row.folder);
        for (int item = 0; item < 2; ++item) {
            SCOPED_TRACE(QStringLiteral("%1, item %2").arg(row.what).arg(item).toStdString());
            selectOnly(grid, item);
            {
                std::optional<test::FileSizeLimit> full;
                row.fill(full);
                grid->exportImages();
                ASSERT_TRUE(
                    waitUntil([grid] { return grid->exporter().failureAlert() != nullptr; }));
            }
            expectFailureAlert(grid, QStringLiteral("Failed to Export Selected Items"),
                               QStringLiteral("The files could not be written: the disk may be "
                                              "full or the program's temporary folder "
                                              "read-only."));
        }
    }
}

TEST_F(GridExportScreen, ALateResultOfAStoppedExportChangesNoLaterOne) {
    // Different bytes, so that b's file shows whose data it got.
    test::PhotoSpec red;
    red.color = Qt::red;
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/b.jpg"), red));
    CollectionViewController* grid =
        showAll({photo(file("lib/a.jpg"), 0), photo(file("lib/b.jpg"), 1)});
    library->held = {ids[0]};

    // The first export waits for a result that only comes after its stop.
    grid->deselectAllItems();
    grid->imageSelected(*cellAt(grid, 0), false);
    grid->exportImages();
    ASSERT_TRUE(waitUntil([&] { return library->heldHandler(0) != nullptr; }));
    grid->cancelExport();
    expectStopped(grid);

    // The second one is in the middle of a download when that result comes.
    auto remote = std::make_shared<FakeRemoteOriginalsProvider>();
    remote->setGated(true);
    library->useRemote(remote);
    grid->deselectAllItems();
    grid->imageSelected(*cellAt(grid, 1), false);
    grid->exportImages();
    ASSERT_TRUE(remote->waitForStep(1));
    ASSERT_TRUE(waitUntil([grid] { return grid->exporter().imageRequestID() != 0; }));
    const PHImageRequestID inFlight = grid->exporter().imageRequestID();
    QFile a(file("lib/a.jpg"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    library->heldHandler(0)(a.readAll(), QStringLiteral("public.jpeg"), 1, {});
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->exporter().isCollecting());
    EXPECT_EQ(grid->exporter().imageRequestID(), inFlight);
    EXPECT_EQ(grid->exporter().documentPicker(), nullptr);

    remote->setGated(false);
    remote->releaseSteps(8);
    ASSERT_TRUE(waitUntil([grid] { return grid->exporter().documentPicker() != nullptr; }));
    EXPECT_EQ(fileNames(grid->exporter().documentPicker()->urls()),
              QStringList({QStringLiteral("b.jpg")}));
    EXPECT_EQ(exportFolderNames(), QStringList({QStringLiteral("b.jpg")}));
    QFile b(file("lib/b.jpg")), exported(exportFolder + QStringLiteral("/b.jpg"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly) && exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), b.readAll());
    grid->exporter().documentPicker()->cancelFolderChoice();
}

TEST_F(GridExportScreen, TheGridGoingAwayMidExportDoesNotWaitForIt) {
    ASSERT_TRUE(MediaFixtures::writeJpeg(file("lib/a.jpg")));
    auto remote = std::make_shared<FakeRemoteOriginalsProvider>();
    remote->setGated(true);
    library->useRemote(remote);
    CollectionViewController* grid = showAll({photo(file("lib/a.jpg"), 0)});
    grid->exportImages();
    ASSERT_TRUE(remote->waitForStep(1));
    // The window closes with the download held: destroying the screens
    // returns although nothing releases it.
    closeWindow();
    // The stop reached the download, which ends on its own: then nothing of
    // the export holds the library's side any more.
    EXPECT_EQ(remote->stepsReported(), 0);
    ASSERT_TRUE(waitUntil([this] { return library.use_count() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QDir(exportFolder).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace vorla
