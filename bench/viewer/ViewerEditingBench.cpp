// Timings of the viewer's album editing in a 1920 x 1080 window, as medians
// with their goals and the load average (the machine may be shared):
// - "Add to Album" with 10,000 albums, from the button's action to the
//   dialog's first frame drawn: under 100 ms, printed beside the same picker
//   dialog with the same 10,001 rows presented alone;
// - a deletion on a folder library of 12-megapixel JPEG files, from the
//   deletion question's yes to the next photo drawn on screen: under 150 ms
//   (the files go to a trash in a temporary folder).
//
// Usage: viewer_editing_bench [ROUNDS]
// One core: DISPLAY=:N taskset -c 1 viewer_editing_bench (offscreen without a
// display).

#include "ViewerTestAccess.h"
#include "imageviews/ImgContainerView.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/Settings.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIViewport.h"
#include "viewer/ImageViewController.h"
#include "viewer/PickerViewController.h"
#include "viewer/ViewerLibraryEditing.h"

#include "MediaFixtures.h"
#include "ViewerBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

using namespace vorla;
using namespace vorla::test;
using namespace vorla::bench;

namespace {

using Clock = std::chrono::steady_clock;

// The cast keeps the fraction, so 1,500,000 ns gives 1.5 and not a whole 1.
double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Adds to the shared window a push that returns once the viewer is in place with at least one
// photo listed. A larger collection may still be loading then, so a caller that needs all of it
// waits for the count itself, as benchDeletion does.
struct Screen : BenchWindow {
    ImageViewController* push(const PHAsset& asset, const QString& collection = {}) {
        auto* viewer = new ImageViewController(AppDelegate::shared());
        viewer->setInitialAsset(asset);
        if (!collection.isEmpty())
            viewer->setInitialCollectionIdentifier(collection);
        navigation->pushViewController(viewer, false);
        spinUntil([&] { return !navigation->isTransitioning() && !viewer->photos().isEmpty(); });
        return viewer;
    }
};

// Waits until `presenter` shows a loaded picker dialog, then draws the window.
bool drawDialog(UIViewController* presenter, ApplicationWindow* window) {
    // The cast gives null both while nothing is presented and for another kind of screen, so
    // either one keeps the wait going until the timeout.
    const bool shown = spinUntil([&] {
        auto* dialog = dynamic_cast<PickerViewController*>(presenter->presentedViewController());
        return dialog && dialog->isViewLoaded() && dialog->albumPickerView();
    });
    // repaint() paints before it returns, where update() would only queue the work, so a time
    // taken after this call includes the drawing.
    window->repaint();
    return shown;
}

// Cancels the picker and waits it out, so that the next round presents on a free screen. The
// QPointer turns null when the dialog is deleted, which makes it possible to watch for that
// without touching a dead object.
void dismissDialog(UIViewController* presenter) {
    QPointer<UIViewController> dialog = presenter->presentedViewController();
    if (auto* picker = dynamic_cast<PickerViewController*>(dialog.data()))
        picker->cancel();
    spinUntil([&] { return dialog.isNull() && !presenter->presentedViewController(); });
}

// Times two ways to the same dialog in turn within each round, so that a change in the machine's
// load falls on both. The gap between the two medians is roughly what the viewer itself adds
// before and around the dialog.
void benchAddToAlbum(int rounds) {
    constexpr int albumCount = 10000;
    FakePhotoLibrary fake({FakeAsset{}});
    PHPhotoLibrary::setShared(fake.library());
    fake.waitUntilIdle();
    FakePhotoLibrary::Batch batch;
    // Found in no particular order, as the records' dictionary holds them.
    std::vector<int> order(albumCount);
    for (int i = 0; i < albumCount; ++i)
        order[std::size_t(i)] = i;
    // The fixed seed gives the same order on each run with the same standard library, so runs can
    // be compared.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int i : order)
        batch.insertAlbum(QStringLiteral("Album %1").arg(i));
    fake.apply(std::move(batch));
    fake.waitUntilIdle();
    AppDelegate delegate;
    CollectionInfoDictionary infos;
    const auto albums = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::album, PHAssetCollectionSubtype::albumRegular);
    // The viewer's records are filled in directly, one for each fetched album under its local
    // identifier, before the viewer exists; none of this is timed.
    for (qint64 i = 0; i < albums.count(); ++i)
        infos.insert(albums[i].localIdentifier(),
                     std::make_shared<CollectionInfo>(albums[i], true, albums[i].localizedTitle(),
                                                      std::nullopt, std::nullopt));
    delegate.collectionInfos.set(infos);
    // The last album added to is preselected, far down the list.
    Settings::lastAddAlbumIdentifier.write(albums[albumCount / 2].localIdentifier());
    const PHAsset photo = PHAsset::fetchAssets()[0];

    // Declared after the fake library and the delegate, so the window is destroyed before them.
    Screen screen;
    ImageViewController* viewer = screen.push(photo);
    // "New Album" takes row 0 and album i of the fetch row i + 1, which makes 10,001 rows. An
    // album without a title still gets an empty row, so the count holds.
    QStringList titles{QStringLiteral("New Album")};
    for (qint64 i = 0; i < albums.count(); ++i)
        titles << albums[i].localizedTitle().value_or(QString());
    std::vector<double> alone, added;
    for (int round = 0; round < rounds; ++round) {
        {
            // The clock starts before the dialog is constructed, so building it and handing over
            // its titles count; making the list of titles above does not.
            Clock::time_point start = Clock::now();
            auto* dialog = new PickerViewController;
            dialog->setAlertTitle(QStringLiteral("Add to Album"));
            dialog->setPickerTitles(titles);
            dialog->setInitialSelectedRow(albumCount / 2);
            dialog->setApplyHandler([](int) {});
            viewer->present(dialog, true);
            drawDialog(viewer, screen.window);
            alone.push_back(msBetween(start, Clock::now()));
            dismissDialog(viewer);
        }
        Clock::time_point start = Clock::now();
        // Calls the button's action directly, so the delivery of a click is not part of the
        // figure.
        viewer->addImage(barsOf(viewer).addToAlbumButton);
        if (!drawDialog(viewer, screen.window))
            std::fprintf(stderr, "no dialog\n");
        added.push_back(msBetween(start, Clock::now()));
        // Checked after the time is taken: a dialog with fewer than 10,001 rows would make the
        // figure look better than it is.
        if (auto* dialog = dynamic_cast<PickerViewController*>(viewer->presentedViewController()))
            if (dialog->pickerTitles().size() != albumCount + 1)
                std::fprintf(stderr, "the dialog lists %lld rows\n",
                             qlonglong(dialog->pickerTitles().size()));
        dismissDialog(viewer);
    }
    printRow("the picker dialog alone, 10,001 rows, to its first frame", median(alone), "ms", "");
    printRow("\"Add to Album\" with 10,000 albums, to the dialog's first frame", median(added),
             "ms", "(goal < 100 ms)");
    screen.pop();
    PHPhotoLibrary::setShared(nullptr);
}

void benchDeletion(int rounds) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Pictures"));
    QDir().mkpath(folder);
    // Each round deletes one photo and needs another after it. With 9 rounds there are 11 files,
    // so the last round starts with 3 left: the one deleted, the one awaited and one beyond it.
    const int count = rounds + 2;
    for (int i = 0; i < count; ++i) {
        const QString path =
            folder + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        // The seed changes with each file (31, 32 and so on), so the grain differs from picture to
        // picture.
        if (!writeJpeg(path, photoLikeImage(QSize(4000, 3000), quint32(31 + i)), 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return;
        }
    }
    auto library = std::make_shared<PHPhotoLibrary>(
        PHPhotoLibraryConfiguration{folder, dir.filePath(QStringLiteral("catalog.sqlite")), false});
    PHPhotoLibrary::setShared(library);
    library->requestAccess();
    library->waitUntilIdle();
    // One album of them all, so that a next photo follows the deleted one.
    auto albumId = std::make_shared<QString>();
    // The block holds its own share of the string, so it can write the new album's identifier
    // whenever it runs. The value is read only after waitUntilIdle().
    library->performChanges([albumId] {
        auto request = PHAssetCollectionChangeRequest::creationRequestForAssetCollection(
            QStringLiteral("Bench"));
        request->addAssets(PHAsset::fetchAssets().objects());
        *albumId = request->placeholderForCreatedAssetCollection()->localIdentifier();
    });
    library->waitUntilIdle();
    // The moment of the yes as a plain tick count, atomic so that the handler may store it from
    // whichever thread asks the question.
    std::atomic<Clock::rep> yesAt{0};
    library->setDeletionConfirmationHandler([&yesAt](const QVector<PHAsset>&) {
        yesAt = Clock::now().time_since_epoch().count();
        return true;
    });
    const PHFetchResult<PHAsset> all = PHAsset::fetchAssets();
    if (all.count() != count) {
        std::fprintf(stderr, "the library holds %lld photos\n", qlonglong(all.count()));
        return;
    }

    Screen screen;
    ImageViewController* viewer = screen.push(all[0], *albumId);
    spinUntil([&] { return viewer->photos().size() == count; });
    // The identifier is compared because the centre may still hold the photo being deleted. An
    // image of any size counts as shown.
    const auto showsImageOf = [viewer](const QString& id) {
        const ImgContainerView* container = containerOf(viewer);
        return container && container->centerView && container->centerView->asset() &&
               container->centerView->asset()->localIdentifier() == id &&
               !container->centerView->displayedImageSize().isEmpty();
    };
    std::vector<double> deletions;
    for (int round = 0; round < rounds; ++round) {
        const qint64 index = viewer->currentPhotoIndex().value_or(0);
        if (index + 1 >= viewer->photos().size())
            break;
        // Read before the deletion, which shifts the positions: with photo 0 gone, the former
        // photo 1 stands at index 0.
        const QString next = viewer->photos()[index + 1].localIdentifier();
        // Lets the current photo appear first, so that loading left over from the previous round
        // is not counted in this one.
        spinUntil([&] { return showsImageOf(viewer->currentlyViewedAsset()->localIdentifier()); });
        yesAt = 0;
        ViewerTestAccess::libraryEditing(*viewer)->deleteImageFromLibrary();
        if (!spinUntil([&] { return showsImageOf(next); })) {
            std::fprintf(stderr, "the next photo did not show\n");
            break;
        }
        viewer->viewport()->viewport()->repaint();
        const Clock::time_point drawn = Clock::now();
        // The ticks are in the clock's own unit and need no conversion. The work before the
        // question is asked stays out of the figure.
        deletions.push_back(msBetween(Clock::time_point(Clock::duration(yesAt.load())), drawn));
    }
    printRow("a deletion, from the question's yes to the next 12 MP photo drawn", median(deletions),
             "ms", "(goal < 150 ms)");
    screen.pop();
    // Lets the library finish its pending work while its temporary folder still exists.
    library->waitUntilIdle();
    PHPhotoLibrary::setShared(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    setUpProcess();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // An empty variable counts as unset. The platform must be chosen before QApplication is
    // constructed, since that is when Qt loads it.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The deleted files' trash and the settings stay in a folder of the run.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("VORLA_SETTINGS", home.filePath(QStringLiteral("settings.conf")).toUtf8());
    QApplication application(argc, argv);
    // A locale with a real collation, as a desktop has (the C locale's is a
    // plain comparison).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // atoi() gives 0 for text that is no number, which max() raises to 1 round; without an
    // argument there are 9.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::printf("viewer_editing_bench: %d cores, platform %s, %d rounds, medians\n",
                QThread::idealThreadCount(), qPrintable(QGuiApplication::platformName()), rounds);
    // Registered before the benchmarks run, so that the storyboard can create the picker by its
    // identifier.
    UIStoryboard::storyboard(QStringLiteral("Main"))
        .registerViewController(PickerDialogEntry::storyboardIdentifier,
                                [] { return new PickerViewController; });
    benchAddToAlbum(rounds);
    benchDeletion(rounds);
    // Missed goals and failed steps show only in the printed output; the exit status does not tell
    // of them.
    return 0;
}
