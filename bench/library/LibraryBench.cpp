// library_bench [WORKDIR] [PARTS]: timings and memory of the library
// processing, printed. WORKDIR (default ~/.cache/vorla-photo-bench, the photo
// library benchmark's, whose generated libraries it reuses) keeps the
// generated libraries and photos between runs. PARTS is a comma-separated
// choice of:
// - pass: the library pass over 100,000 assets with the catalog loaded,
//   without and with matching stored records (feature computation excluded),
//   and the memory of the model it builds;
// - latency: a photo added to the 100,000-asset library: the folder event to
//   the notification, the analysis, the features, the map update (a stand-in
//   that sorts the map with SSM);
// - e2e: the same end to end in a 1,000-photo library;
// - throughput: missing-feature computation over 200 photographs of 12
//   megapixels made from the corpus photographs, in photos per second, on
//   as many workers as the process has cores and on one, with the split
//   between decoding, the tiny image, the network and the descriptor one
//   photo after another on one thread; the goal is 0.8 x cores x the rate
//   that split gives.
// Run it pinned (`taskset -c 0`, `-c 0,1`, `-c 0-7`) and compare the core
// counts; it prints medians.

#include "GeneratedLibraries.h"
#include "MainLoop.h"
#include "features/FeatureGenerator.h"
#include "features/FeatureVector.h"
#include "features/MobileNet.h"
#include "features/MobileNetFeatures.h"
#include "library/LibraryProcessor.h"
#include "model/AppDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/UsableCores.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/ml/NetworkFile.h"
#include "platform/ml/NetworkRunner.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PHPhotoLibraryChangeObserver.h"
#include "platform/system/FileLocations.h"
#include "platform/system/ProcessSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <time.h>

using namespace vorla;
using bench::runMainLoopUntil;

namespace {

// The process's processor time, all threads.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The calling thread's processor time.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    return 0;
}
long long residentBytes() {
    return statusKb("VmRSS:") * 1024;
}
// The highest resident size while it lives, read every millisecond: the
// kernel's own high-water mark is only brought up to date at unmaps and exit,
// so a peak freed within the pass would not show in it.
class PeakSampler {
  public:
    PeakSampler() : peak_(residentBytes()) {
        thread_ = std::thread([this] {
            while (!stop_) {
                peak_ = std::max(peak_.load(), residentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~PeakSampler() { stopped(); }
    long long stopped() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return std::max(peak_.load(), residentBytes());
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<long long> peak_;
    std::thread thread_;
};

// Runs `work` on its own thread while the main loop turns (the processing
// waits for the main queue).
void offMain(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
        work();
        done = true;
    });
    runMainLoopUntil([&] { return done.load(); });
    thread.join();
}

class QuietBox : public LibraryMessageBox {
  public:
    void show(const QString&, ButtonMode, BackgroundMode, const QString&, bool, bool) override {}
    void setMessage(const QString&, bool) override {}
    void dismiss(bool, bool) override {}
    ButtonMode buttonMode() const override { return ButtonMode::waitingInfo; }
    void setButtonMode(ButtonMode) override {}
    bool isShowingWaitingInfo() const override { return false; }
    bool isHidden() const override { return true; }
};

// Stands in for the map screen: its map update sorts the records with SSM
// when asked to, and notes when it ran.
class HostScreen : public LibraryScreen {
  public:
    void updateGlobalMap(bool) override {
        mapStart = nowSeconds();
        if (sortMap && processor) {
            std::vector<std::shared_ptr<MapPlace>> cells;
            for (const auto& record : processor->store()->imageInfos())
                if (record->isFeatureVectorValid())
                    cells.push_back(record);
            const int side = int(std::ceil(std::sqrt(double(std::max<size_t>(cells.size(), 1)))));
            Map map;
            for (int y = 0; y < side; ++y) {
                Map::Row row;
                for (int x = 0; x < side; ++x) {
                    const size_t k = size_t(y) * side + x;
                    row.push_back(k < cells.size() ? cells[k]
                                                   : std::static_pointer_cast<MapPlace>(
                                                         std::static_pointer_cast<ImageInfo>(
                                                             cells[k % cells.size()])
                                                             ->clone()));
                }
                map.places.push_back(std::move(row));
            }
            if (!cells.empty())
                processor->appDelegate()->ssm.sort(map, true, 2, 0, 1.0f);
        }
        mapEnd = nowSeconds();
        ++mapUpdates;
    }
    void updateFilterButton(bool) override {}
    LibraryMessageBox& messageBox() override { return box; }
    std::vector<QObject*> navigationStack() override { return {}; }
    void setIdleTimerDisabled(bool) override {}

    LibraryProcessor* processor = nullptr;
    bool sortMap = false;
    QuietBox box;
    std::atomic<double> mapStart{0};
    std::atomic<double> mapEnd{0};
    std::atomic<int> mapUpdates{0};
};

// Notes when a change reaches the processor.
class TimedObserver : public PHPhotoLibraryChangeObserver {
  public:
    explicit TimedObserver(LibraryProcessor& processor) : processor_(processor) {}
    void photoLibraryDidChange(const PHChange& change) override {
        notified = nowSeconds();
        processor_.photoLibraryDidChange(change);
        finished = nowSeconds();
    }
    std::atomic<double> notified{0};
    std::atomic<double> finished{0};

  private:
    LibraryProcessor& processor_;
};

std::shared_ptr<PHPhotoLibrary> openLibrary(const QString& folder, const QString& catalog) {
    auto library =
        std::make_shared<PHPhotoLibrary>(PHPhotoLibraryConfiguration{folder, catalog, true});
    library->requestAccess();
    library->waitUntilIdle(3600000);
    PHPhotoLibrary::setShared(library);
    return library;
}

// A stand-in vector at no cost: the pass is measured without the features.
void instantFeatures(ImageInfo& record, const PHAsset& asset) {
    std::vector<float> v(featureVectorLength, 0.0f);
    v[0] = float(qHash(asset.localIdentifier()) % 255);
    record.setFeatures(std::move(v));
    record.setFeatureVectorValid(true);
}

struct Setup {
    AppDelegate delegate;
    HostScreen host;
    LibraryProcessor processor{&delegate, host};
    Setup() { host.processor = &processor; }
    void pass() {
        offMain([&] {
            LibraryProcessingHold hold(processor.processLibrarySemaphore());
            processor.processLibrary();
        });
        runMainLoopUntil([&] { return processor.isIdle(); });
    }
};

void benchPass(const QString& work) {
    const QString small = work + QStringLiteral("/library-10k");
    const QString large = work + QStringLiteral("/library-100k");
    bench::generate(small, 10000);
    bench::generateLinked(large, small, 10000, 100000);
    QDir().mkpath(work + QStringLiteral("/catalogs"));
    auto library = openLibrary(large, work + QStringLiteral("/catalogs/large.sqlite"));
    const long long base = residentBytes();
    Setup s;
    s.processor.setFeatureComputation(
        [](ImageInfo& r, const PHAsset& a, bool, std::atomic<bool>&) { instantFeatures(r, a); });
    PeakSampler sampler;
    double t = nowSeconds();
    s.pass();
    const double cold = nowSeconds() - t;
    const long long peak = sampler.stopped();
    const long long model = residentBytes() - base;
    const qint64 assets = s.processor.store()->imageInfos().size();
    std::vector<double> warm;
    for (int i = 0; i < 5; ++i) {
        t = nowSeconds();
        s.pass();
        warm.push_back(nowSeconds() - t);
    }
    std::printf("pass over %lld assets, catalog loaded:\n", (long long)assets);
    std::printf("  without stored records (features excluded): %.0f ms (goal 2000)\n", cold * 1000);
    std::printf("  with matching stored records: %.0f ms, median of 5 (goal 1000)\n",
                median(warm) * 1000);
    std::printf("  resident model: %.1f MB, %.0f bytes per asset (goal 300 MB)\n", model / 1e6,
                double(model) / double(std::max<qint64>(assets, 1)));
    // Never below zero: the sampler reads the final size too.
    std::printf("  pass peak above the model: %.1f MB (goal 100 MB)\n",
                double(peak - base - model) / 1e6);
    PHPhotoLibrary::setShared(nullptr);
}

// A photo added to a library the processor observes, timed stage by stage.
void benchAddedPhoto(const QString& libraryFolder, const QString& catalog, const QString& photo,
                     int rounds, bool sortMap, const char* title) {
    auto library = openLibrary(libraryFolder, catalog);
    Setup s;
    std::atomic<double> computeStart{0}, computeEnd{0};
    s.processor.setFeatureComputation(
        [&](ImageInfo& r, const PHAsset& a, bool opportunistic, std::atomic<bool>& error) {
            const bool added = a.originalFilename().startsWith(QLatin1String("added-"));
            // The library's own photos count as analysed at an earlier
            // start; computing 100,000 vectors first would take half an hour.
            if (!added) {
                instantFeatures(r, a);
                return;
            }
            computeStart = nowSeconds();
            if (opportunistic)
                r.calculateFeaturesOpportunistic(a, error, s.delegate.featureGenerator, s.delegate);
            else
                r.calculateFeatures(a, error, s.delegate.featureGenerator, s.delegate);
            computeEnd = nowSeconds();
        });
    s.pass();
    s.host.sortMap = sortMap;
    TimedObserver observer(s.processor);
    library->registerChangeObserver(&observer);
    std::vector<double> event, analysis, features, map, total;
    const QString staging = QFileInfo(catalog).absolutePath() + QStringLiteral("/staging.jpg");
    for (int i = 0; i < rounds; ++i) {
        const QString target =
            libraryFolder +
            QStringLiteral("/added-%1-%2.jpg").arg(QCoreApplication::applicationPid()).arg(i);
        QFile::remove(staging);
        QFile::copy(photo, staging);
        const int updates = s.host.mapUpdates;
        const double t0 = nowSeconds();
        std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData());
        runMainLoopUntil([&] { return s.host.mapUpdates != updates; });
        const double t5 = s.host.mapEnd;
        event.push_back(observer.notified - t0);
        analysis.push_back((computeStart - observer.notified) + (s.host.mapStart - computeEnd));
        features.push_back(computeEnd - computeStart);
        map.push_back(s.host.mapEnd - s.host.mapStart);
        total.push_back(t5 - t0);
        library->waitUntilIdle();
        QFile::remove(target);
        library->rescan();
        library->waitUntilIdle();
        runMainLoopUntil([&] { return s.processor.isIdle(); });
    }
    library->unregisterChangeObserver(&observer);
    // The processor's main-queue blocks hold it: they run before it goes.
    runMainLoopUntil([&] { return s.processor.isIdle(); });
    QCoreApplication::sendPostedEvents();
    std::printf("%s (median of %d):\n", title, rounds);
    std::printf("  folder event to notification: %.0f ms (goal 2000)\n", median(event) * 1000);
    std::printf("  analysis without features and map: %.1f ms (goal 100)\n",
                median(analysis) * 1000);
    std::printf("  features: %.0f ms\n", median(features) * 1000);
    std::printf("  map update (SSM.sort stand-in%s): %.0f ms\n", sortMap ? "" : ", no sorting",
                median(map) * 1000);
    std::printf("  end to end: %.0f ms\n", median(total) * 1000);
    PHPhotoLibrary::setShared(nullptr);
}

// 200 photographs of 4000 x 3000 pixels, varied crops of the corpus.
QString twelveMegapixelPhotos(const QString& work) {
    const QString folder = work + QStringLiteral("/photos-12mp");
    if (!bench::generateCameraPhotos(
            folder, 200,
            bench::corpusPhotos(QStringLiteral(VORLA_SOURCE_DIR "/tools/pca/corpus.txt")))) {
        std::printf("no corpus photographs installed (scripts/deps-tools.txt)\n");
        return {};
    }
    return folder;
}

void clearThumbnails(const QString& cache) {
    QDir(cache + QStringLiteral("/thumbnails")).removeRecursively();
}

// The network step of the split beside the same step alone, one image after
// another on this thread, and the classifier runner alone on an input
// already converted (its buffers as the step's own network has them).
void printNetworkAnchors(double stepInPass, double stepInPassCpu, const QImage& image) {
    std::vector<double> alone, runner;
    std::vector<float> features(featureVectorLength, 0.0f);
    for (int i = 0; i < 30 && !image.isNull(); ++i) {
        std::fill(features.begin(), features.end(), 0.0f);
        const double t = nowSeconds();
        MobileNetFeatures::computeFeatures(image, features, descriptorLength,
                                           descriptorLength + 64);
        alone.push_back((nowSeconds() - t) * 1000);
    }
    QString error;
    const auto network = readNetworkFile(MobileNet::modelURL(), &error);
    std::unique_ptr<NetworkRunner> run =
        network ? NetworkRunner::create(*network, 1, &error) : nullptr;
    if (run) {
        std::vector<float> input(run->inputShape().count(), 0.5f);
        for (int i = 0; i < 30; ++i) {
            const double t = nowSeconds();
            run->run(input);
            runner.push_back((nowSeconds() - t) * 1000);
        }
    } else {
        std::printf("  no classifier runner: %s\n", qPrintable(error));
    }
    const double runnerAlone = runner.empty() ? std::nan("") : median(runner);
    std::printf(
        "  the network step in the split %.1f ms (of it this thread ran %.1f ms); the same step "
        "alone, one image after another, %.1f ms; the runner alone %.1f ms: %.2f x the runner "
        "(goal: at most 1.5 x)\n",
        stepInPass, stepInPassCpu, alone.empty() ? std::nan("") : median(alone), runnerAlone,
        stepInPass / runnerAlone);
}

void benchThroughput(const QString& work, const QString& cache) {
    const QString photos = twelveMegapixelPhotos(work);
    if (photos.isEmpty())
        return;
    auto library = openLibrary(photos, work + QStringLiteral("/catalogs/photos-12mp.sqlite"));
    const PHFetchResult<PHAsset> assets = PHAsset::fetchAssets();

    // The whole computation, as the feature passes run it: 0 workers is one
    // per usable core.
    double coresUsed = 0;
    auto rate = [&](std::size_t workers) {
        clearThumbnails(cache);
        Setup s;
        s.processor.setFeatureWorkers(workers);
        const double t = nowSeconds();
        const double cpu = cpuSeconds();
        s.pass();
        const double elapsed = nowSeconds() - t;
        if (workers == 0)
            coresUsed = std::max(coresUsed, (cpuSeconds() - cpu) / elapsed);
        int valid = 0;
        for (const auto& r : s.processor.store()->imageInfos())
            valid += r->isFeatureVectorValid();
        return valid / elapsed;
    };
    // Alternately, so that both see the same load.
    std::vector<double> rates, oneWorkerRates;
    for (int round = 0; round < 3; ++round) {
        rates.push_back(rate(0));
        // One photo after another, the next two decoded ahead.
        oneWorkerRates.push_back(rate(1));
    }

    // The stages one by one over the same photos, from a cold thumbnail cache.
    clearThumbnails(cache);
    FeatureGenerator descriptorOnly(
        [](const QImage&, std::vector<float>&, int, int) { return true; });
    double decode = 0, tiny = 0, network = 0, networkCpu = 0, descriptor = 0;
    QImage lastImage;
    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::none;
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
    options.synchronous = true;
    options.networkAccessAllowed = true;
    for (const PHAsset& asset : assets) {
        QImage image;
        double t = nowSeconds();
        PHImageManager::defaultManager().requestImage(
            asset, ImageInfo::featureImageSize, PHImageContentMode::aspectFit, options,
            [&](const QImage& result, const QVariantMap&) { image = result; });
        decode += nowSeconds() - t;
        t = nowSeconds();
        const std::optional<QImage> small = ImageInfo::requestTinyImage(asset);
        tiny += nowSeconds() - t;
        std::vector<float> features(featureVectorLength, 0.0f);
        t = nowSeconds();
        const double cpu = threadSeconds();
        MobileNetFeatures::computeFeatures(image, features, descriptorLength,
                                           descriptorLength + 64);
        network += nowSeconds() - t;
        networkCpu += threadSeconds() - cpu;
        lastImage = image;
        t = nowSeconds();
        if (small)
            descriptorOnly.computeFeatureVector(image, *small);
        descriptor += nowSeconds() - t;
    }
    const double n = double(std::max<qint64>(assets.count(), 1));
    std::printf("missing-feature throughput, %lld photos of 4000 x 3000:\n",
                (long long)assets.count());
    const int cores = usableCores();
    // The split runs one photo after another on one thread: decode, network
    // and descriptor together are the rate of one core (the tiny image, which
    // the pass also requests, is left out of it, so the goal is the stricter).
    const double oneCore = n / (decode + network + descriptor);
    std::printf(
        "  %d usable cores, one worker each: %.1f photos/s, median of 3 passes (goal "
        "%.1f = 0.8 x %d x %.1f)\n",
        cores, median(rates), 0.8 * cores * oneCore, cores, oneCore);
    std::printf("  cores busy during those passes: at most %.2f\n", coresUsed);
    std::printf("  one worker, decoding ahead: %.1f photos/s\n", median(oneWorkerRates));
    std::printf(
        "  split per photo on one thread: decode %.1f ms, tiny image %.1f ms, network %.1f ms, "
        "descriptor %.1f ms (%.1f photos/s)\n",
        decode / n * 1000, tiny / n * 1000, network / n * 1000, descriptor / n * 1000, oneCore);
    printNetworkAnchors(network / n * 1000, networkCpu / n * 1000, lastImage);
    PHPhotoLibrary::setShared(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    setUpProcess();
    // Thumbnails go to a folder of the benchmark's own, never the user's.
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::homePath() + QStringLiteral("/.cache/vorla-photo-bench");
    const QString cache = work + QStringLiteral("/cache");
    QDir().mkpath(cache);
    setenv("XDG_CACHE_HOME", QFile::encodeName(cache).constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const QStringList parts =
        (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("pass,latency,e2e,throughput"))
            .split(',');
    std::printf("library_bench, %u cores available, load %s\n", std::thread::hardware_concurrency(),
                qPrintable(QString::fromLatin1([] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
                }())));
    if (parts.contains("pass"))
        benchPass(work);
    const QString photos =
        parts.contains("latency") || parts.contains("e2e") || parts.contains("throughput")
            ? twelveMegapixelPhotos(work)
            : QString();
    const QString sample = photos.isEmpty()
                               ? work + QStringLiteral("/library-10k/000/IMG_000000.jpg")
                               : photos + QStringLiteral("/IMG_0000.jpg");
    // A linked library of `count` files and its catalog, made once.
    auto linkedLibrary = [&](const QString& name, int sources, int count) {
        const QString small = work + QStringLiteral("/library-10k");
        bench::generate(small, 10000);
        bench::generateLinked(work + QStringLiteral("/") + name, small, sources, count);
        return work + QStringLiteral("/") + name;
    };
    if (parts.contains("latency"))
        benchAddedPhoto(linkedLibrary(QStringLiteral("library-100k"), 10000, 100000),
                        work + QStringLiteral("/catalogs/large.sqlite"), sample, 5, false,
                        "photo added to the 100,000-asset library");
    if (parts.contains("e2e"))
        benchAddedPhoto(linkedLibrary(QStringLiteral("library-1k"), 1000, 1000),
                        work + QStringLiteral("/catalogs/library-1k.sqlite"), sample, 5, true,
                        "photo added to a 1,000-photo library");
    if (parts.contains("throughput"))
        benchThroughput(work, cache);
    return 0;
}
