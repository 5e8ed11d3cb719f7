#pragma once
// Fakes of the screens the library processing talks to, a fake clock, and a
// fixture with a temporary photo library, an application delegate and a
// processor whose feature computation is a stand-in.

#include "PhotoLibraryTestSupport.h"
#include "TestSupport.h"
#include "features/FeatureVector.h"
#include "library/LibraryChangeScreens.h"
#include "library/LibraryProcessor.h"
#include "model/AppDelegate.h"
#include "model/CollectionSelection.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <cstdio>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vorla::test {

class FakeMessageBox : public LibraryMessageBox {
  public:
    struct Shown {
        QString message;
        ButtonMode button;
        QString title;
    };
    void show(const QString& message, ButtonMode buttonMode, BackgroundMode, const QString& title,
              bool, bool) override {
        std::lock_guard lock(mutex);
        shows.push_back({message, buttonMode, title});
        button = buttonMode;
        hidden = false;
    }
    void setMessage(const QString& text, bool) override {
        // Like the real box: from another thread it waits for the main queue.
        DispatchQueue::main().sync([&] {
            std::lock_guard lock(mutex);
            messages.push_back(text);
        });
    }
    void dismiss(bool force, bool) override {
        std::lock_guard lock(mutex);
        ++dismissals;
        if (force || button != ButtonMode::ok)
            hidden = true;
    }
    ButtonMode buttonMode() const override { return button; }
    void setButtonMode(ButtonMode mode) override {
        EXPECT_TRUE(DispatchQueue::isMainThread());
        button = mode;
    }
    bool isShowingWaitingInfo() const override { return false; }
    bool isHidden() const override { return hidden; }

    std::vector<Shown> showsCopy() {
        std::lock_guard lock(mutex);
        return shows;
    }
    std::vector<QString> messagesCopy() {
        std::lock_guard lock(mutex);
        return messages;
    }

    std::mutex mutex;
    std::vector<Shown> shows;
    std::vector<QString> messages;
    int dismissals = 0;
    std::atomic<ButtonMode> button{ButtonMode::none};
    std::atomic<bool> hidden{true};
};

// The map screen's side: the map update records what it was asked and, like
// the real one, puts the records on the map and starts the key-photo fetch.
class FakeLibraryScreen : public LibraryScreen {
  public:
    void updateGlobalMap(bool animated) override {
        EXPECT_FALSE(DispatchQueue::isMainThread());
        if (onMapUpdate)
            onMapUpdate();
        std::lock_guard lock(mutex);
        ++mapUpdates;
        lastAnimated = animated;
        if (processor) {
            forcedResorts.push_back(processor->forceResortingOfMap.load());
            processor->forceResortingOfMap = false;
            QSet<QString> ids;
            for (const auto& record : processor->store()->imageInfos())
                if (record->asset())
                    ids.insert(record->asset()->localIdentifier());
            processor->globalMapLocalIdentifiers.set(ids);
            AppDelegate* d = processor->appDelegate();
            if (startKeyAssetFetch && d && !d->collectionInfosHasKeyAssets)
                processor->queueFetchKeyAssets();
        }
    }
    void updateFilterButton(bool hidden) override {
        EXPECT_TRUE(DispatchQueue::isMainThread());
        filterButtonHidden = hidden;
    }
    LibraryMessageBox& messageBox() override { return box; }
    std::vector<QObject*> navigationStack() override {
        EXPECT_TRUE(DispatchQueue::isMainThread());
        return stack;
    }
    void setIdleTimerDisabled(bool disabled) override {
        EXPECT_TRUE(DispatchQueue::isMainThread());
        idleTimerDisabled = disabled;
        ++idleTimerCalls;
    }
    void showLibraryMissing() override {
        EXPECT_TRUE(DispatchQueue::isMainThread());
        ++libraryMissingShown;
    }
    int mapUpdateCount() {
        std::lock_guard lock(mutex);
        return mapUpdates;
    }

    LibraryProcessor* processor = nullptr;
    // Runs first in each map update, on its thread.
    std::function<void()> onMapUpdate;
    bool startKeyAssetFetch = true;
    FakeMessageBox box;
    std::vector<QObject*> stack;
    std::mutex mutex;
    int mapUpdates = 0;
    bool lastAnimated = false;
    std::vector<bool> forcedResorts;
    std::atomic<bool> filterButtonHidden{false};
    std::atomic<bool> idleTimerDisabled{false};
    std::atomic<int> idleTimerCalls{0};
    std::atomic<int> libraryMissingShown{0};
};

class FakeViewer : public QObject, public LibraryViewerScreen {
  public:
    QVector<PHAsset> photos() const override { return assets; }
    std::optional<qint64> currentPhotoIndex() const override { return index; }
    void reloadCurrentCollection(bool keepCenterImage) override {
        reloads.push_back(keepCenterImage);
    }
    QVector<PHAsset> assets;
    std::optional<qint64> index;
    std::vector<bool> reloads;
};

class FakeGrid : public QObject, public LibraryGridScreen {
  public:
    std::shared_ptr<CollectionInfo> collectionInfo() const override { return album; }
    std::shared_ptr<YearInfo> yearInfo() const override { return year; }
    std::shared_ptr<SmartCollectionInfo> smartCollectionInfo() const override { return search; }
    bool showSimilarImages() const override { return similar; }
    void reloadCollection() override { ++collectionReloads; }
    void reloadSimilarImages() override { ++similarReloads; }
    std::shared_ptr<CollectionInfo> album;
    std::shared_ptr<YearInfo> year;
    std::shared_ptr<SmartCollectionInfo> search;
    bool similar = false;
    int collectionReloads = 0;
    int similarReloads = 0;
};

class FakeFilter : public QObject, public LibraryFilterScreen {
  public:
    void updateSortedInfos() override { calls.push_back("lists"); }
    void saveOriginalSelection() override { calls.push_back("snapshot"); }
    void updateFilterHeader() override { calls.push_back("header"); }
    void reloadTableData() override { calls.push_back("table"); }
    std::vector<std::string> calls;
};

// Seconds from a count of milliseconds, so that sums of steps stay exact.
class FakeClock {
  public:
    double now() const { return double(ms.load()) / 1000.0; }
    void advance(long long milliseconds) { ms += milliseconds; }
    std::atomic<long long> ms{1'000'000};
};

// A vector that tells which record it was computed for.
inline std::vector<float> fakeVector(const QString& id) {
    std::vector<float> v(featureVectorLength, 0.0f);
    v[0] = float(qHash(id) % 1000);
    v[1] = 1.0f;
    return v;
}

// Runs `work` on a thread of its own while the main loop turns (the work
// waits for the main queue), and waits for it.
inline bool runOffMain(const std::function<void()>& work, int timeoutMs = 60000) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
        work();
        done = true;
    });
    const bool finished = waitUntil([&] { return done.load(); }, timeoutMs);
    if (!finished) {
        thread.detach();
        return false;
    }
    thread.join();
    return true;
}

// Holds the library-processing semaphore on a thread of its own, as a running
// analysis or map rebuild would, until released.
class SemaphoreHolder {
  public:
    explicit SemaphoreHolder(LibraryProcessingSemaphore& semaphore)
        : thread_([this, &semaphore] {
              LibraryProcessingHold hold(semaphore);
              holding_ = true;
              release_.wait();
          }) {
        EXPECT_TRUE(waitUntil([this] { return holding_.load(); }));
    }
    ~SemaphoreHolder() { release(); }
    void release() {
        if (!thread_.joinable())
            return;
        release_.signal();
        thread_.join();
    }

  private:
    DispatchSemaphore release_{0};
    std::atomic<bool> holding_{false};
    std::thread thread_;
};

class LibraryFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        CollectionSelection::setSelectedCollectionType(CollectionType::years);
        screen.processor = &processor;
        processor.setClock([this] { return clock.now(); });
        processor.setFeatureComputation(
            [this](ImageInfo& record, const PHAsset& asset, bool, std::atomic<bool>&) {
                clock.advance(computeMs);
                std::lock_guard lock(computedMutex);
                ++computed[asset.localIdentifier()];
                if (failing.contains(asset.localIdentifier())) {
                    record.setFeatureVectorValid(false);
                    delegate.hasMissingFeatureVectors = true;
                    return;
                }
                record.setFeatures(fakeVector(asset.localIdentifier()));
                record.setFeatureVectorValid(true);
            });
    }
    void TearDown() override {
        if (observing)
            library.library->unregisterChangeObserver(&processor);
        settleProcessor();
    }

    // Observes the library from now on (the map screen's registration).
    void observe() {
        library.library->registerChangeObserver(&processor);
        observing = true;
    }
    // Waits until the library has delivered everything and the processor's
    // queued work (passes, refreshes) is done.
    void settleProcessor() {
        EXPECT_TRUE(waitUntil(
            [&] {
                return (!library.library || library.library->waitUntilIdle(0)) &&
                       processor.isIdle();
            },
            60000));
        QCoreApplication::processEvents();
    }
    // A pass as the start-up work runs it.
    void pass() {
        ASSERT_TRUE(runOffMain([&] {
            LibraryProcessingHold hold(processor.processLibrarySemaphore());
            processor.processLibrary();
        }));
        settleProcessor();
    }
    // Runs the change block and waits for it, turning the main loop: the
    // processor may be analysing the change and waiting for the main queue.
    void changeLibrary(const PHPhotoLibrary::ChangeBlock& block) {
        std::atomic<bool> done{false};
        library.library->performChanges(block, [&](bool ok, const QString& error) {
            EXPECT_TRUE(ok) << error.toStdString();
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done.load(); }, 30000));
        settleProcessor();
    }
    // Writes the photo beside the library and moves it in (or over the file
    // of that name), so that the library never sees it half written.
    bool writePhoto(const QString& name, const PhotoSpec& spec = {}) {
        const QString staging = library.dir.path() + QStringLiteral("/staging/") + name;
        QDir().mkpath(QFileInfo(staging).absolutePath());
        QDir().mkpath(QFileInfo(library.path(name)).absolutePath());
        return MediaFixtures::writeJpeg(staging, spec) &&
               std::rename(QFile::encodeName(staging).constData(),
                           QFile::encodeName(library.path(name)).constData()) == 0;
    }
    // Writes the photos and rescans; the change reaches the processor when it observes.
    void addPhotos(const std::vector<std::pair<QString, std::optional<QDateTime>>>& photos) {
        for (const auto& [name, date] : photos) {
            PhotoSpec spec;
            spec.dateTaken = date;
            ASSERT_TRUE(writePhoto(name, spec));
        }
        library.library->rescan();
        settleProcessor();
    }
    std::shared_ptr<CollectionInfo> albumTitled(const QString& title) {
        for (const auto& record : delegate.collectionInfos.get())
            if (record->title() == title)
                return record;
        return nullptr;
    }
    std::shared_ptr<ImageInfo> recordOf(const QString& fileName) {
        const std::optional<PHAsset> asset = TemporaryLibrary::assetNamed(fileName);
        if (!asset)
            return nullptr;
        return processor.store()->imageInfos().value(asset->localIdentifier());
    }
    int computedCount(const QString& fileName) {
        const std::optional<PHAsset> asset = TemporaryLibrary::assetNamed(fileName);
        std::lock_guard lock(computedMutex);
        return asset ? computed[asset->localIdentifier()] : 0;
    }
    int computedTotal() {
        std::lock_guard lock(computedMutex);
        int total = 0;
        for (const auto& [id, n] : computed)
            total += n;
        return total;
    }

    TemporaryLibrary library;
    AppDelegate delegate;
    FakeLibraryScreen screen;
    LibraryProcessor processor{&delegate, screen};
    FakeClock clock;
    long long computeMs = 100;
    std::mutex computedMutex;
    std::map<QString, int> computed;
    QSet<QString> failing;
    bool observing = false;
};

}  // namespace vorla::test
