// The viewer's export and playback in a shown window, on a fake library of
// generated photos and videos. Export and Play go through the image
// manager's default remote originals, a FakeRemoteOriginalsProvider whose
// steps the cases hold and release; the image views load from a manager of
// their own that finds every original on this machine.

#include "ExportFailures.h"
#include "FolderContents.h"
#include "ImageViewTestSupport.h"
#include "MediaFixtures.h"
#include "SteppingAnimationDriver.h"
#include "TestSupport.h"
#include "ViewerDoubleTap.h"
#include "ViewerTestAccess.h"
#include "imageviews/CircularProgressView.h"
#include "imageviews/ImgContainerView.h"
#include "model/AppDelegate.h"
#include "model/ViewerSettings.h"
#include "platform/dispatch/DispatchPool.h"
#include "platform/imagemanager/FakeRemoteOriginalsProvider.h"
#include "platform/media/AVURLAsset.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/ui/AVPlayerViewController.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UINavigationController.h"
#include "viewer/ImageViewController.h"
#include "viewer/ViewerExport.h"
#include "viewer/ViewerOverlays.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vorla::test {
namespace {

// Every original is on this machine (the image views' manager).
class LocalOriginals : public RemoteOriginalsProvider {
  public:
    bool isRemote(const QString&) const override { return false; }
    Result fetch(const QString&, const FilePath& libraryPath, const Progress&,
                 const std::atomic<bool>&) override {
        Result result;
        result.localPath = libraryPath;
        return result;
    }
};

enum Photo { plain0, plain1, plain2, live, png, video, count };

class ViewerExportFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        PHImageManager::setDefaultConfiguration(PHImageManagerConfiguration{});
        remote = std::make_shared<FakeRemoteOriginalsProvider>();
        remote->setRemoteIdentifiers({QStringLiteral("nothing is remote")});
        PHImageManager::setDefaultRemoteOriginalsProvider(remote);
        PHImageManagerConfiguration local;
        local.remoteOriginals = std::make_shared<LocalOriginals>();
        manager = std::make_unique<PHImageManager>(local);
        recorder = std::make_shared<RecordingRequests>(manager.get());
        ImageViewRequests::setShared(recorder);

        QVector<FakeAsset> assets(count);
        for (int i : {plain0, plain1, plain2}) {
            const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
            QImage image(400, 300, QImage::Format_RGB32);
            image.fill(QColor(60 * i, 100, 200));
            ASSERT_TRUE(writeJpeg(path, image, 90));
            assets[i].filePath = FilePath(path);
        }
        PhotoSpec spec;
        spec.width = 320;
        spec.height = 240;
        ASSERT_TRUE(MediaFixtures::writeLivePhoto(dir.path(), "IMG_0001", spec));
        assets[live].filePath = FilePath(dir.filePath("IMG_0001.HEIC"));
        assets[live].pairedVideoFilePath = FilePath(dir.filePath("IMG_0001.MOV"));
        assets[live].mediaSubtypes = PHAssetMediaSubtype::photoLive;
        // JPEG bytes under a PNG name.
        ASSERT_TRUE(MediaFixtures::writeJpeg(dir.filePath("IMG_0002.PNG"), spec));
        assets[png].filePath = FilePath(dir.filePath("IMG_0002.PNG"));
        VideoSpec clip;
        clip.seconds = 1;
        ASSERT_TRUE(MediaFixtures::writeVideo(dir.filePath("IMG_0003.MOV"), clip));
        assets[video].filePath = FilePath(dir.filePath("IMG_0003.MOV"));
        assets[video].mediaType = PHAssetMediaType::video;
        assets[video].duration = 1;
        for (int i = 0; i < count; ++i) {
            assets[i].creationDate = QDateTime(QDate(2020, 5, 1 + i), QTime(10, 0));
            assets[i].pixelWidth = i == video ? 64 : 400;
            assets[i].pixelHeight = i == video ? 48 : 300;
        }
        fake = std::make_unique<FakePhotoLibrary>(assets);
        PHPhotoLibrary::setShared(fake->library());
        ASSERT_TRUE(fake->waitUntilIdle());
        ids = fake->initialIdentifiers();
        album = fake->insertAlbum(QStringLiteral("Export"), ids);
        ASSERT_TRUE(fake->waitUntilIdle());

        delegate = std::make_unique<AppDelegate>();
        delegate->exportDirURL.set(exportDir.path());

        root = new UIViewController;
        navigation = new UINavigationController(root);
        window = new ApplicationWindow;
        window->resize(1000, 750);
        UIApplication::shared().setRootViewController(window, navigation);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        remote->setGated(false);
        delete window;
        QCoreApplication::processEvents();
        // The downloads just let go and the decodes of the views just gone
        // still run on the pool: they end before the case's files and library
        // go, and (after the last case) the application.
        EXPECT_TRUE(waitUntil(
            [] {
                const DispatchPool::Statistics pool = DispatchPool::shared().statistics();
                return pool.queued == 0 && pool.running == 0 && pool.blocked == 0;
            },
            60000));
        ImageViewRequests::setShared(nullptr);
        PHPhotoLibrary::setShared(nullptr);
        PHImageManager::setDefaultRemoteOriginalsProvider(nullptr);
        delegate.reset();
    }

    PHAsset asset(int i) const {
        return PHAsset::fetchAssets(QStringList{ids[i]}).objectAtIndex(0);
    }
    ImageViewController* open(int i) {
        auto* viewer = new ImageViewController(delegate.get());
        viewer->setInitialAsset(asset(i));
        viewer->setInitialCollectionIdentifier(album);
        navigation->pushViewController(viewer, false);
        EXPECT_TRUE(waitUntil(
            [&] { return !navigation->isTransitioning() && !viewer->collections().empty(); }));
        EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[i]);
        shown = viewer;
        return viewer;
    }
    void makeRemote(std::initializer_list<int> which, int steps = 4) {
        QSet<QString> remoteIds;
        for (int i : which)
            remoteIds.insert(ids[i]);
        remote->setRemoteIdentifiers(remoteIds);
        remote->setSteps(steps);
        remote->setGated(true);
    }
    // The centre view's progress view, which the next export or playback takes.
    CircularProgressView* ring() const { return containerOf(shown)->centerView->progressView(); }
    UIDocumentPickerViewController* picker() const {
        return dynamic_cast<UIDocumentPickerViewController*>(shown->presentedViewController());
    }
    UIAlertController* alert() const {
        return dynamic_cast<UIAlertController*>(shown->presentedViewController());
    }
    // The one file the open chooser offers.
    QString offered() const {
        UIDocumentPickerViewController* open = picker();
        if (!open || open->urls().size() != 1)
            return {};
        return QFileInfo(FilePath::fromFileUrl(open->urls()[0]).displayString()).fileName();
    }
    bool nothingPresented() const { return shown->presentedViewController() == nullptr; }
    void dismissAlert() {
        ASSERT_TRUE(alert());
        alert()->choose(0);
        ASSERT_TRUE(waitUntil([&] { return nothingPresented(); }));
    }
    // The alert comes, says `title` and `message`, and once dismissed leaves
    // nothing presented.
    void expectAlert(const QString& title, const QString& message) {
        ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
        EXPECT_EQ(alert()->alertTitle(), title);
        EXPECT_EQ(alert()->message(), message);
        dismissAlert();
    }

    // An export started from the more overlay, which `close` closes during
    // the download: the download stops at its next report, with no file and
    // no chooser.
    void exportStoppedWhenMoreOverlayCloses(
        const std::function<void(ImageViewController*)>& close) {
        makeRemote({plain1});
        ImageViewController* viewer = open(plain1);
        overlaysOf(viewer)->showMoreOverlay();
        ASSERT_TRUE(viewer->moreOverlayIsVisible());
        QPointer<CircularProgressView> progress = ring();
        viewer->exportCurrentAsset();
        ASSERT_TRUE(remote->waitForStep(1));
        remote->releaseSteps(1);
        ASSERT_TRUE(waitUntil([&] { return progress->alpha() == 1; }));
        close(viewer);
        EXPECT_TRUE(waitUntil([&] { return !viewer->moreOverlayIsVisible(); }));
        remote->releaseSteps(1);
        ASSERT_TRUE(waitUntil([&] { return progress->alpha() == 0; }));
        EXPECT_EQ(remote->stepsReported(), 2);
        EXPECT_TRUE(nothingPresented());
        EXPECT_TRUE(folderEntries(exportDir.path()).isEmpty());
    }

    QTemporaryDir dir;
    QTemporaryDir exportDir;
    QTemporaryDir chosen;
    std::shared_ptr<FakeRemoteOriginalsProvider> remote;
    std::unique_ptr<PHImageManager> manager;
    std::shared_ptr<RecordingRequests> recorder;
    std::unique_ptr<FakePhotoLibrary> fake;
    std::unique_ptr<AppDelegate> delegate;
    QStringList ids;
    QString album;
    UIViewController* root = nullptr;
    UINavigationController* navigation = nullptr;
    ApplicationWindow* window = nullptr;
    ImageViewController* shown = nullptr;
};

TEST_F(ViewerExportFlow, PhotosGoToTheChooserUnderTheirLibraryNamesAndMoveWhereChosen) {
    ImageViewController* viewer = open(plain0);
    struct Row {
        int photo;
        QString written;
    };
    // The live HEIC is proposed as "IMG_0001.heic" and converted; the PNG
    // name of JPEG data stays.
    const Row rows[] = {
        {plain0, "p0.jpg"}, {live, "IMG_0001.JPG"}, {png, "IMG_0002.PNG"}, {plain0, "p0.jpg"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.written.toStdString());
        viewer->showAsset(asset(row.photo));
        viewer->sendAction(ImageViewController::exportAction, nullptr);
        ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
        EXPECT_EQ(picker()->documentPickerMode(), UIDocumentPickerMode::moveToService);
        EXPECT_EQ(offered(), row.written);
        EXPECT_EQ(folderEntries(exportDir.path()), QStringList{row.written});
        EXPECT_TRUE(fileBytes(exportDir.filePath(row.written)).startsWith("\xff\xd8"));
        // Cancelled: the export folder is emptied.
        picker()->cancelFolderChoice();
        ASSERT_TRUE(waitUntil([&] { return nothingPresented(); }));
        // The delegate hears of it once the chooser has gone.
        EXPECT_TRUE(waitUntil([&] { return folderEntries(exportDir.path()).isEmpty(); }));
    }
    // A folder chosen twice: the second move does not replace the first file.
    for (const QString& expected : {QStringLiteral("p0.jpg"), QStringLiteral("p0 2.jpg")}) {
        viewer->exportCurrentAsset();
        ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
        EXPECT_EQ(offered(), "p0.jpg");
        picker()->chooseFolder(chosen.path());
        ASSERT_TRUE(waitUntil([&] { return nothingPresented(); }));
        EXPECT_TRUE(folderEntries(chosen.path()).contains(expected));
        EXPECT_TRUE(folderEntries(exportDir.path()).isEmpty());
    }
    EXPECT_EQ(fileBytes(chosen.filePath("p0 2.jpg")), fileBytes(dir.filePath("p0.jpg")));
}

TEST_F(ViewerExportFlow, AViewerLeftIdleHasItsChooserBuiltBeforeExportIsPressed) {
    ImageViewController* viewer = open(plain0);
    QWidget* own = viewer->pageWidget()->window();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Built while the viewer sits idle (again after the chooser before
        // took the first), not by Export.
        ASSERT_TRUE(waitUntil(
            [&] { return UIDocumentPickerViewController::preparedFolderDialog(own) != nullptr; }));
        QPointer<QFileDialog> ahead = UIDocumentPickerViewController::preparedFolderDialog(own);
        viewer->exportCurrentAsset();
        ASSERT_TRUE(waitUntil([&] { return picker() != nullptr && picker()->folderDialog(); }));
        EXPECT_EQ(picker()->folderDialog(), ahead.data());
        EXPECT_EQ(offered(), "p0.jpg");
        picker()->cancelFolderChoice();
        ASSERT_TRUE(waitUntil([&] { return nothingPresented() && ahead.isNull(); }));
    }
}

TEST_F(ViewerExportFlow, BrowsingDuringTheDownloadGivesNoFileAndNoChooser) {
    makeRemote({plain1});
    ImageViewController* viewer = open(plain1);
    QPointer<CircularProgressView> progress = ring();
    viewer->exportCurrentAsset();
    ASSERT_TRUE(remote->waitForStep(1));
    remote->releaseSteps(1);
    ASSERT_TRUE(waitUntil([&] { return progress->alpha() == 1 && progress->current == 0.25; }));
    EXPECT_FALSE(progress->isHidden());
    viewer->nextPhoto();
    EXPECT_TRUE(ViewerTestAccess::viewerExport(*viewer)->isExportAborted());
    // The next report stops the download; its result clears the ring.
    remote->releaseSteps(1);
    ASSERT_TRUE(waitUntil([&] { return progress->alpha() == 0; }));
    EXPECT_EQ(remote->stepsReported(), 2);
    EXPECT_FALSE(progress->isHidden());
    EXPECT_TRUE(nothingPresented());
    EXPECT_TRUE(folderEntries(exportDir.path()).isEmpty());
}

TEST_F(ViewerExportFlow, ASecondExportDuringTheFirstOpensOnlyItsOwnChooser) {
    makeRemote({plain1});
    ImageViewController* viewer = open(plain1);
    QPointer<CircularProgressView> progress = ring();
    viewer->exportCurrentAsset();
    ASSERT_TRUE(remote->waitForStep(1));
    remote->releaseSteps(1);
    ASSERT_TRUE(waitUntil([&] { return progress->alpha() == 1; }));
    // Another photo's export while the first still downloads.
    ViewerTestAccess::viewerExport(*viewer)->exportAsset(asset(plain2));
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    EXPECT_EQ(offered(), "p2.jpg");
    // The first stops at its next report and its result leaves everything.
    UIDocumentPickerViewController* own = picker();
    remote->releaseSteps(1);
    ASSERT_TRUE(waitUntil([&] { return progress->alpha() == 0; }));
    EXPECT_EQ(remote->stepsReported(), 2);
    EXPECT_EQ(picker(), own);
    EXPECT_EQ(folderEntries(exportDir.path()), QStringList{"p2.jpg"});
}

// An export started from the more overlay, which `close` closes during the
// download: the download stops at its next report, with no file and no
// chooser.
TEST_F(ViewerExportFlow, ClosingTheMoreOverlayStopsTheExport) {
    exportStoppedWhenMoreOverlayCloses(
        [](ImageViewController* viewer) { overlaysOf(viewer)->hideMoreOverlay(); });
}

// A double tap zooms without going full screen: it still closes the overlay.
TEST_F(ViewerExportFlow, ADoubleTapThatLeavesTheBarsClosesTheMoreOverlayAndStopsTheExport) {
    ViewerSettings::setEnterFullScreenWhenZooming(false);
    exportStoppedWhenMoreOverlayCloses([](ImageViewController* viewer) { doubleTapPhoto(viewer); });
    ViewerSettings::setEnterFullScreenWhenZooming(true);
}

TEST_F(ViewerExportFlow, ADownloadErrorSuspendsTheRingAndShowsThePhotoAlert) {
    makeRemote({plain1});
    remote->failAtStep(2);
    ImageViewController* viewer = open(plain1);
    QPointer<CircularProgressView> progress = ring();
    viewer->exportCurrentAsset();
    ASSERT_TRUE(remote->waitForStep(1));
    remote->releaseSteps(1);
    ASSERT_TRUE(waitUntil([&] { return progress->alpha() == 1; }));
    EXPECT_FALSE(progress->isSuspended);
    remote->releaseSteps(1);
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->alertTitle(), "Failed to Access Photo Data");
    EXPECT_EQ(alert()->message(),
              "The file could not be read: it is missing, unreadable or damaged.");
    ASSERT_EQ(alert()->actions().size(), 1u);
    EXPECT_EQ(alert()->actions()[0].title, "OK");
    EXPECT_EQ(alert()->actions()[0].style, UIAlertActionStyle::cancel);
    ASSERT_TRUE(waitUntil([&] { return progress->alpha() == 0; }));
    EXPECT_TRUE(progress->isSuspended);
    EXPECT_FALSE(progress->isHidden());
    dismissAlert();
    EXPECT_TRUE(folderEntries(exportDir.path()).isEmpty());
}

TEST_F(ViewerExportFlow, VideosAreCopiedOrWrittenByAnExportSession) {
    ImageViewController* viewer = open(video);
    const QByteArray original = fileBytes(dir.filePath("IMG_0003.MOV"));
    // A video with its file: copied under its extension, no spinner.
    viewer->exportCurrentAsset();
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    EXPECT_EQ(offered(), "video.MOV");
    EXPECT_EQ(fileBytes(exportDir.filePath("video.MOV")), original);
    EXPECT_FALSE(ViewerTestAccess::activityIndicator(*viewer)->isAnimating());
    picker()->cancelFolderChoice();
    ASSERT_TRUE(waitUntil([&] { return nothingPresented(); }));

    // Without one (its download failed): the alert, then an export session
    // writes "video.mp4" while the spinner turns.
    makeRemote({video});
    remote->failAtStep(1);
    viewer->exportCurrentAsset();
    ASSERT_TRUE(remote->waitForStep(1));
    remote->failAtStep(99);
    remote->releaseSteps(1);
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->alertTitle(), "Failed to Access Video Data");
    ASSERT_TRUE(
        waitUntil([&] { return ViewerTestAccess::activityIndicator(*viewer)->isAnimating(); }));
    dismissAlert();
    ASSERT_TRUE(remote->waitForStep(1));
    remote->setGated(false);
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }, 10000));
    EXPECT_EQ(offered(), "video.mp4");
    EXPECT_EQ(fileBytes(exportDir.filePath("video.mp4")), original);
    ASSERT_TRUE(
        waitUntil([&] { return !ViewerTestAccess::activityIndicator(*viewer)->isAnimating(); }));
    EXPECT_FALSE(ViewerTestAccess::viewerExport(*viewer)->videoExportSession());
    EXPECT_EQ(remote->fetchCount(), 2);
}

TEST_F(ViewerExportFlow, AFailedExportSessionShowsTheVideoAlertAndStopsTheSpinner) {
    makeRemote({video});
    remote->failAtStep(1);
    ImageViewController* viewer = open(video);
    // "video.mp4" cannot be replaced: a folder of that name is in the way.
    ASSERT_TRUE(QDir(exportDir.path()).mkdir("video.mp4"));
    viewer->exportCurrentAsset();
    ASSERT_TRUE(remote->waitForStep(1));
    remote->failAtStep(99);
    remote->releaseSteps(1);
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    dismissAlert();
    remote->setGated(false);
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }, 10000));
    EXPECT_EQ(alert()->alertTitle(), "Failed to Access Video Data");
    EXPECT_FALSE(ViewerTestAccess::activityIndicator(*viewer)->isAnimating());
    EXPECT_FALSE(ViewerTestAccess::viewerExport(*viewer)->videoExportSession());
    dismissAlert();
}

TEST_F(ViewerExportFlow, SessionCompletionsActOnlyForTheCurrentExport) {
    // The exports wait for a download that never comes: their sessions'
    // ends are the test's.
    makeRemote({video});
    ImageViewController* viewer = open(video);
    ViewerExport* exporter = ViewerTestAccess::viewerExport(*viewer);
    UIActivityIndicatorView* spinner = ViewerTestAccess::activityIndicator(*viewer);
    const QString target = exportDir.filePath("video.mp4");
    ASSERT_TRUE(MediaFixtures::writeBytes(target, "what the session wrote"));
    viewer->exportCurrentAsset();
    const std::shared_ptr<ExportJob> job = exporter->currentJob();
    ASSERT_TRUE(job);

    // Cancelled (5): the spinner stops, nothing is shown.
    spinner->startAnimating();
    exporter->handleVideoExportCompletion(job, AVAssetExportSessionStatus::cancelled, target);
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(nothingPresented());

    // Failed (4): the alert.
    spinner->startAnimating();
    exporter->handleVideoExportCompletion(job, AVAssetExportSessionStatus::failed, target);
    EXPECT_FALSE(spinner->isAnimating());
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->alertTitle(), "Failed to Access Video Data");
    dismissAlert();

    // Completed (3): the chooser; the spinner stops once it is shown.
    spinner->startAnimating();
    exporter->handleVideoExportCompletion(job, AVAssetExportSessionStatus::completed, target);
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    EXPECT_EQ(offered(), "video.mp4");
    ASSERT_TRUE(waitUntil([&] { return !spinner->isAnimating(); }));
    picker()->cancelFolderChoice();
    ASSERT_TRUE(waitUntil([&] { return nothingPresented(); }));
    ASSERT_TRUE(MediaFixtures::writeBytes(target, "what the session wrote"));

    // An older export's end leaves the newer one's spinner and shows
    // nothing; a stopped export's completed session neither.
    viewer->exportCurrentAsset();
    const std::shared_ptr<ExportJob> newer = exporter->currentJob();
    ASSERT_NE(newer, job);
    EXPECT_TRUE(job->isAborted());
    spinner->startAnimating();
    for (const auto status :
         {AVAssetExportSessionStatus::completed, AVAssetExportSessionStatus::failed,
          AVAssetExportSessionStatus::cancelled})
        exporter->handleVideoExportCompletion(job, status, target);
    turn();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_TRUE(nothingPresented());
    viewer->abortExport();
    exporter->handleVideoExportCompletion(newer, AVAssetExportSessionStatus::completed, target);
    turn();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(nothingPresented());
}

// A photo whose file cannot be read any more (gone, unreadable, cut short),
// or a video gone, shows its alert instead of doing nothing: no file, no
// chooser.
TEST_F(ViewerExportFlow, AnItemWhoseFileCannotBeReadShowsItsAlert) {
    ImageViewController* viewer = open(plain0);
    struct Row {
        test::FileDamage damage;
        int item;
        QString title;
    };
    const std::vector<FileDamage> damages = unreadableFileDamages();
    const QString photoTitle = QStringLiteral("Failed to Access Photo Data");
    const Row rows[] = {
        {damages[0], plain0, photoTitle},
        {damages[1], plain1, photoTitle},
        {damages[2], plain2, photoTitle},
        {damages[0], video, QStringLiteral("Failed to Access Video Data")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(
            QStringLiteral("%1, item %2").arg(row.damage.what).arg(row.item).toStdString());
        viewer->showAsset(asset(row.item));
        row.damage.apply(row.item == video ? dir.filePath("IMG_0003.MOV")
                                           : dir.filePath(QStringLiteral("p%1.jpg").arg(row.item)));
        viewer->exportCurrentAsset();
        expectAlert(row.title, "The file could not be read: it is missing, unreadable or damaged.");
        EXPECT_TRUE(folderEntries(exportDir.path()).isEmpty());
    }
}

// An export folder that cannot be written (read-only, or on a full disk)
// shows the export's alert, which says so.
TEST_F(ViewerExportFlow, AnExportFolderThatCannotBeWrittenShowsTheExportAlert) {
    ImageViewController* viewer = open(plain0);
    for (const UnwritableFolder& row : unwritableExportFolders(exportDir.path())) {
        delegate->exportDirURL.set(row.folder);
        for (const auto& [item, title] :
             {std::pair{int(plain0), QStringLiteral("Failed to Export Photo")},
              std::pair{int(video), QStringLiteral("Failed to Export Video")}}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(row.what, title).toStdString());
            viewer->showAsset(asset(item));
            {
                std::optional<FileSizeLimit> full;
                row.fill(full);
                viewer->exportCurrentAsset();
                ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
            }
            expectAlert(title,
                        "The file could not be written: the disk may be full or the program's "
                        "temporary folder read-only.");
            EXPECT_TRUE(folderEntries(exportDir.filePath("full")).isEmpty());
        }
    }
}

TEST_F(ViewerExportFlow, PlayDoesNothingOnAPhoto) {
    makeRemote({plain0});
    ImageViewController* viewer = open(plain0);
    viewer->sendAction(ImageViewController::playVideoAction, nullptr);
    EXPECT_TRUE(nothingPresented());
    EXPECT_EQ(remote->fetchCount(), 0);
}

TEST_F(ViewerExportFlow, PlayOnARemoteVideoShowsTheRingUntilThePlayerPlays) {
    makeRemote({video}, 2);
    ImageViewController* viewer = open(video);
    QPointer<CircularProgressView> progress = ring();
    viewer->playVideo();
    ASSERT_TRUE(remote->waitForStep(1));
    remote->releaseSteps(1);
    ASSERT_TRUE(waitUntil([&] { return progress->alpha() == 1 && progress->current == 0.5; }));
    EXPECT_TRUE(nothingPresented());
    remote->releaseSteps(1);
    ASSERT_TRUE(waitUntil(
        [&] { return dynamic_cast<AVPlayerViewController*>(viewer->presentedViewController()); }));
    auto* player = dynamic_cast<AVPlayerViewController*>(viewer->presentedViewController());
    ASSERT_TRUE(waitUntil([&] { return progress->alpha() == 0; }));
    EXPECT_FALSE(progress->isHidden());
    ASSERT_TRUE(player->player());
    // The first frame may show before the player plays: it plays once shown.
    EXPECT_TRUE(waitUntil([&] { return player->player()->rate() == 1; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return player->player()->framesShown() > 0; }, 10000));
}

TEST_F(ViewerExportFlow, PlayShowsTheFirstFrameWhileThePlayerSlidesInAndPlaysOnceShown) {
    ImageViewController* viewer = open(video);
    SteppingAnimationDriver clock;
    viewer->playVideo();
    ASSERT_TRUE(waitUntil(
        [&] { return dynamic_cast<AVPlayerViewController*>(viewer->presentedViewController()); }));
    auto* player = dynamic_cast<AVPlayerViewController*>(viewer->presentedViewController());
    turn();
    // The slide is held at its start: the frame comes anyway, unplayed.
    ASSERT_TRUE(waitUntil([&] { return !player->shownFrame().isNull(); }, 20000));
    EXPECT_TRUE(player->isAppearing());
    EXPECT_EQ(player->player()->rate(), 0);
    EXPECT_FALSE(player->errorLabel()->isVisible());
    clock.advanceBy(150);
    turn();
    EXPECT_EQ(player->player()->rate(), 0);
    clock.advanceBy(int(1000 * 0.3));
    turn();
    ASSERT_TRUE(waitUntil([&] { return player->player()->rate() == 1; }));
    EXPECT_TRUE(player->isShown());
    const int frames = player->player()->framesShown();
    EXPECT_TRUE(waitUntil([&] { return player->player()->framesShown() > frames; }, 10000));
}

TEST_F(ViewerExportFlow, PlayAgainAfterClosingThePlayerEvenBeforeItsFirstFrame) {
    ImageViewController* viewer = open(video);
    const auto presented = [&] {
        return dynamic_cast<AVPlayerViewController*>(viewer->presentedViewController());
    };
    // Closed at once, while the backend still decodes its first frame.
    viewer->playVideo();
    ASSERT_TRUE(waitUntil([&] { return presented() != nullptr; }));
    QPointer<AVPlayerViewController> first = presented();
    first->dismiss(false);
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    EXPECT_TRUE(nothingPresented());
    // Twice more at once, each to its frames and playing, closed with the
    // slide: a late result of the first backend lands during their waits.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        viewer->playVideo();
        ASSERT_TRUE(waitUntil([&] { return presented() != nullptr; }));
        QPointer<AVPlayerViewController> player = presented();
        ASSERT_TRUE(waitUntil([&] { return player->player()->rate() == 1; }, 10000));
        EXPECT_TRUE(waitUntil([&] { return !player->shownFrame().isNull(); }, 10000));
        player->dismiss(true);
        ASSERT_TRUE(waitUntil([&] { return player.isNull(); }));
        EXPECT_TRUE(nothingPresented());
    }
}

TEST_F(ViewerExportFlow, ThePlayersKeysActAtOnceAndSpaceAtTheEndPlaysAgainFromTheStart) {
    ImageViewController* viewer = open(video);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    ASSERT_TRUE(focusBefore);
    viewer->playVideo();
    ASSERT_TRUE(waitUntil(
        [&] { return dynamic_cast<AVPlayerViewController*>(viewer->presentedViewController()); }));
    QPointer<AVPlayerViewController> player =
        dynamic_cast<AVPlayerViewController*>(viewer->presentedViewController());
    ASSERT_TRUE(
        waitUntil([&] { return player->isShown() && player->player()->rate() == 1; }, 60000));
    // Space right after the player is shown, without a click into it.
    const auto press = [](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key);
    };
    press(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return player->player()->rate() == 0; }));
    press(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return player->player()->rate() == 1; }));
    // To the end of the one-second clip, then Space: again from its start,
    // the time and the slider agreeing. Nothing pauses it, so a stop is its
    // end; the last time reported is its last frame's, which may lie a
    // frame before the duration.
    AVPlayer* playing = player->player();
    ASSERT_TRUE(waitUntil(
        [&] {
            return playing->rate() == 0 && playing->duration() > 0 &&
                   playing->currentTime() >= playing->duration() / 2;
        },
        60000))
        << "rate " << playing->rate() << " time " << playing->currentTime() << " duration "
        << playing->duration();
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return playing->rate() == 1; }));
    EXPECT_LT(playing->currentTime(), 0.5);
    const QSlider* slider = player->positionSlider();
    ASSERT_GT(slider->maximum(), 0);
    EXPECT_NEAR(double(slider->value()) / slider->maximum(),
                playing->currentTime() / playing->duration(), 0.25);
    EXPECT_TRUE(player->timeLabel()->text().startsWith(QStringLiteral("0:00")))
        << player->timeLabel()->text().toStdString();
    // Escape closes it, and the keys go to the viewer again.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return player.isNull() && nothingPresented(); }));
    EXPECT_EQ(QApplication::focusWidget(), focusBefore.data());
}

}  // namespace
}  // namespace vorla::test
