// Timings of two viewer actions on a fake library of 10,000 photos, all
// library favourites, with 2,000 albums of 5 photos; photo 0 also lies in
// 199 of them and the last photo in a shared album. Prints medians with
// their goals and each screen's share, and the load average (the machine
// may be shared):
// - the info dialog of a photo in 200 albums, from the button to the
//   dialog's picker made: under 30 ms;
// - the heart on the program's own favourite (the photo of the shared
//   album, marked and unmarked in turn) with the map (a stand-in whose key
//   photo fetch is the library pass's own), the real filter on the 2,000
//   albums, the real grid of the favourites album and two viewers on the
//   stack, the lower one browsing the favourites album: under 100 ms of
//   main-thread time, the work the call leaves queued included.
//
// Usage: viewer_actions_bench [ROUNDS]
// One core: DISPLAY=:N taskset -c 2 viewer_actions_bench (offscreen without
// a display).

#include "filter/FilterViewController.h"
#include "grid/CollectionViewController.h"
#include "library/LibraryProcessor.h"
#include "library/LibraryScreen.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/CollectionSelection.h"
#include "model/ImageInfo.h"
#include "model/LocalFavorites.h"
#include "model/ViewerSettings.h"
#include "navigation/MapScreenServices.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboard.h"
#include "viewer/ImageViewController.h"
#include "viewer/PickerViewController.h"
#include "viewer/ViewerFavorites.h"

#include "ViewerBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

using namespace vorla;
using vorla::bench::load;
using vorla::bench::median;
using vorla::bench::spinUntil;

namespace {

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// What the library pass needs of a map screen: nothing happens here.
class QuietMessageBox : public LibraryMessageBox {
  public:
    void show(const QString&, ButtonMode, BackgroundMode, const QString&, bool, bool) override {}
    void setMessage(const QString&, bool) override {}
    void dismiss(bool, bool) override {}
    ButtonMode buttonMode() const override { return ButtonMode::none; }
    void setButtonMode(ButtonMode) override {}
    bool isShowingWaitingInfo() const override { return false; }
    bool isHidden() const override { return true; }
};

// The map screen: its key photo fetch is the library pass's.
class BenchMap : public UIViewController, public MapScreenServices, public LibraryScreen {
  public:
    explicit BenchMap(AppDelegate* delegate) : processor(delegate, *this) {}
    // MapScreenServices.
    bool selectedAll() const override { return true; }
    bool selectedCollectionsChanged() const override { return false; }
    void setSelectedCollectionsChanged(bool) override {}
    void setForceResortingOfMap(bool) override {}
    QSet<QString> globalMapLocalIdentifiers() const override { return {}; }
    MapView* mapView() const override { return nullptr; }
    void fetchKeyAsset(const std::shared_ptr<CollectionInfo>& record) override {
        processor.fetchKeyAsset(record);
    }
    void showTutorialAtPan() override {}
    void showImageInMap(const PHAsset&) override {}
    void normalizeMapView(bool, bool) override {}
    void updateFilterButton(bool) override {}
    bool filterButtonsHidden() const override { return false; }
    // LibraryScreen.
    void updateGlobalMap(bool) override {}
    LibraryMessageBox& messageBox() override { return box; }
    std::vector<QObject*> navigationStack() override { return {}; }
    void setIdleTimerDisabled(bool) override {}

    QuietMessageBox box;
    LibraryProcessor processor;
};

void printRow(const char* name, double value, const char* goal) {
    std::printf("  %-58s %9.2f ms %-14s (load %.1f)\n", name, value, goal, load());
}

}  // namespace

int main(int argc, char** argv) {
    setUpProcess();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::printf("viewer_actions_bench: %d cores, platform %s, %d rounds, medians\n",
                QThread::idealThreadCount(), qPrintable(QGuiApplication::platformName()), rounds);

    constexpr int photoCount = 10000, albumCount = 2000, albumSize = 5;
    QVector<FakeAsset> assets(photoCount);
    // In UTC, as the folder library's catalog and metadata reader give them.
    const QDateTime start(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < photoCount; ++i) {
        assets[i].creationDate = start.addSecs(qint64(i) * 600);
        assets[i].isFavorite = i + 1 < photoCount;
    }
    assets[photoCount - 1].sharedAlbum = QStringLiteral("Nature");
    FakePhotoLibrary fake(assets);
    PHPhotoLibrary::setShared(fake.library());
    fake.waitUntilIdle();
    const QStringList ids = fake.initialIdentifiers();
    QStringList albumIds;
    {
        FakePhotoLibrary::Batch batch;
        for (int a = 0; a < albumCount; ++a) {
            QStringList members = ids.mid(a * albumSize, albumSize);
            if (a > 0 && a < 200)
                members.prepend(ids[0]);
            albumIds << batch.insertAlbum(QStringLiteral("Album %1").arg(a + 1), members);
        }
        fake.apply(std::move(batch));
    }
    fake.waitUntilIdle();

    AppDelegate delegate;
    ImageInfoDictionary records;
    // By identifier: a fetch of the whole library leaves out the shared
    // album's photo, whose record the program keeps all the same.
    const PHFetchResult<PHAsset> all = PHAsset::fetchAssets(ids);
    for (const PHAsset& asset : all)
        records.insert(asset.localIdentifier(),
                       std::make_shared<ImageInfo>(asset, asset.creationDate(), std::nullopt));
    delegate.store.get()->setImageInfos(records);
    CollectionInfoDictionary collections;
    const auto albums = PHAssetCollection::fetchAssetCollections(albumIds);
    for (const PHAssetCollection& album : albums) {
        auto record = std::make_shared<CollectionInfo>(album, true, album.localizedTitle(),
                                                       std::nullopt, std::nullopt);
        record->setAssetsFetchResult(PHAsset::fetchAssets(album));
        collections.insert(album.localIdentifier(), record);
    }
    const auto smart = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumFavorites);
    auto favorites = std::make_shared<CollectionInfo>(smart[0], true, smart[0].localizedTitle(),
                                                      std::nullopt, std::nullopt);
    favorites->setAssetsFetchResult(PHAsset::fetchAssets(smart[0]));
    collections.insert(smart[0].localIdentifier(), favorites);
    delegate.collectionInfos.set(collections);
    delegate.favoritesLocalIdentifier.set(smart[0].localIdentifier());
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    ViewerSettings::setNoFavoriteInfo(true);
    UIStoryboard::storyboard(QStringLiteral("Main"))
        .registerViewController(PickerDialogEntry::storyboardIdentifier,
                                [] { return new PickerViewController; });

    auto* map = new BenchMap(&delegate);
    auto* navigation = new UINavigationController(map);
    auto* window = new ApplicationWindow;
    window->resize(1440, 900);
    UIApplication::shared().setRootViewController(window, navigation);
    window->show();
    spinUntil([&] { return window->isVisible(); });
    const auto settle = [&] {
        spinUntil([&] { return !navigation->isTransitioning(); });
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    const auto push = [&](UIViewController* screen) {
        navigation->pushViewController(screen, false);
        settle();
    };
    const auto pushViewer = [&](const QString& id, const QString& collection) {
        auto* viewer = new ImageViewController(AppDelegate::shared());
        viewer->setInitialAsset(PHAsset::fetchAssets(QStringList{id}).objectAtIndex(0));
        viewer->setInitialCollectionIdentifier(collection);
        push(viewer);
        spinUntil([&] { return !viewer->collections().empty(); });
        settle();
        return viewer;
    };

    // The info dialog of photo 0, in 200 albums and its year.
    {
        ImageViewController* viewer = pushViewer(ids[0], albumIds[0]);
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer timer;
            timer.start();
            viewer->showInfo();
            auto* dialog = dynamic_cast<PickerViewController*>(viewer->presentedViewController());
            if (!dialog || !spinUntil([&] { return dialog->albumPickerView() != nullptr; })) {
                std::fprintf(stderr, "the info dialog did not open\n");
                return 1;
            }
            times.push_back(msSince(timer));
            QPointer<PickerViewController> open = dialog;
            dialog->cancel();
            spinUntil([&] { return open.isNull() && !viewer->presentedViewController(); });
            settle();
        }
        std::printf("info dialog of a photo in %zu collections:\n", viewer->collections().size());
        printRow("showInfo to the dialog's picker", median(times), "(goal < 30)");
        navigation->popViewController(false);
        settle();
    }

    // The heart of the shared album's photo.
    auto* filter = new FilterViewController(&delegate);
    push(filter);
    auto* grid = new CollectionViewController(&delegate);
    static_cast<CollectionGridEntry*>(grid)->setCollectionInfo(favorites);
    push(grid);
    spinUntil([&] { return grid->photoCount() >= photoCount - 1; });
    settle();
    const QString local = ids[photoCount - 1];
    ImageViewController* lower = pushViewer(ids[photoCount / 2], smart[0].localIdentifier());
    ImageViewController* top = pushViewer(local, QString());
    std::printf(
        "heart on the program's own favourite: the grid shows %lld photos, the lower "
        "viewer %lld, the filter %d albums\n",
        (long long)grid->photoCount(), (long long)lower->photos().size(), albumCount);

    std::vector<double> totals;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        top->changeFavorite(nullptr);
        QCoreApplication::processEvents();
        totals.push_back(msSince(timer));
        settle();
    }
    if (LocalFavorites::contains(local) != (rounds % 2 == 1))
        std::printf(
            "  (the heart's rounds did not toggle the mark: the whole action's figure "
            "is not that of a toggle)\n");

    // Each screen's share: the same steps one by one.
    const std::vector<UIViewController*> stack = navigation->viewControllers();
    const char* names[] = {"map (key photo)", "filter (lists, header, table)",
                           "grid of the favourites album", "viewer browsing the favourites",
                           "viewer with the heart"};
    std::map<std::size_t, std::vector<double>> shares;
    std::vector<double> toggles;
    const std::shared_ptr<ImageInfo> record = records.value(local);
    if (!record || !record->asset()) {
        std::fprintf(stderr, "the shared album's photo has no image record\n");
        return 1;
    }
    const PHAsset localAsset = *record->asset();
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        const FavoriteToggle toggle = toggleFavorite(delegate, *record, localAsset);
        toggles.push_back(msSince(timer));
        for (std::size_t i = 0; i < stack.size(); ++i) {
            timer.restart();
            refreshScreenAfterFavoriteChange(*stack[i], delegate, toggle.localFavoritesChanged);
            QCoreApplication::processEvents();
            shares[i].push_back(msSince(timer));
        }
        settle();
    }
    printRow("changeFavorite, the whole action", median(totals), "(goal < 100)");
    printRow("  the mark itself", median(toggles), "");
    for (std::size_t i = 0; i < stack.size(); ++i)
        printRow((std::string("  ") + (i < std::size(names) ? names[i] : "screen")).c_str(),
                 median(shares[i]), "");

    delete window;
    QCoreApplication::processEvents();
    PHPhotoLibrary::setShared(nullptr);
    return 0;
}
