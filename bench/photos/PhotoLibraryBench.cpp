// photos_bench [WORKDIR]: generates (once, kept in WORKDIR) a library of
// 10,000 small JPEGs with EXIF dates and GPS positions and one of 100,000
// files (hard links to a few hundred generated JPEGs), then prints:
// first scan and second start of the 10,000, second start of the 100,000,
// fetch of all assets, and change details for one changed asset in the
// 100,000-asset fetch result.

#include "GeneratedLibraries.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHChange.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PHPhotoLibraryChangeObserver.h"
#include "platform/system/ProcessSetup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace vorla;
using vorla::bench::generate;
using vorla::bench::generateLinked;

namespace {

class LastChange : public PHPhotoLibraryChangeObserver {
  public:
    void photoLibraryDidChange(const PHChange& change) override {
        std::lock_guard lock(mutex);
        last = change;
    }
    std::mutex mutex;
    std::optional<PHChange> last;
};

struct Opened {
    std::shared_ptr<PHPhotoLibrary> library;
    double loadMs;
    double readyMs;
};

Opened open(const QString& folder, const QString& catalog) {
    QElapsedTimer timer;
    timer.start();
    auto library =
        std::make_shared<PHPhotoLibrary>(PHPhotoLibraryConfiguration{folder, catalog, true});
    const double loadMs = timer.nsecsElapsed() / 1e6;
    library->requestAccess();
    library->waitUntilIdle(1800000);
    return {library, loadMs, timer.nsecsElapsed() / 1e6};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    vorla::setUpProcess();
    QCoreApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::homePath() + QStringLiteral("/.cache/vorla-photo-bench");
    const QString small = work + QStringLiteral("/library-10k");
    const QString large = work + QStringLiteral("/library-100k");
    const QString catalogs = work + QStringLiteral("/catalogs");
    QDir().mkpath(catalogs);

    QElapsedTimer timer;
    timer.start();
    generate(small, 10000);
    generateLinked(large, small, 10000, 100000);
    std::printf("libraries ready in %.1f s (cached in %s)\n", timer.elapsed() / 1000.0,
                qPrintable(work));

    QFile::remove(catalogs + QStringLiteral("/small.sqlite"));
    {
        Opened first = open(small, catalogs + QStringLiteral("/small.sqlite"));
        const qint64 n =
            first.library->fetchAssets({PHFetchQuery::Kind::allAssets, {}, {}, {}, {}, {}, {}})
                .count();
        std::printf("first scan, %lld photos, %u threads: %.0f ms\n", (long long)n,
                    std::thread::hardware_concurrency(), first.readyMs);
    }
    {
        Opened second = open(small, catalogs + QStringLiteral("/small.sqlite"));
        std::printf("second start, 10,000 photos: catalog load %.0f ms, ready %.0f ms\n",
                    second.loadMs, second.readyMs);
    }

    const QString largeCatalog = catalogs + QStringLiteral("/large.sqlite");
    if (!QFile::exists(largeCatalog)) {
        Opened first = open(large, largeCatalog);
        std::printf("first scan, 100,000 files: %.0f ms\n", first.readyMs);
    }
    Opened opened = open(large, largeCatalog);
    std::printf("second start, 100,000 photos: catalog load %.0f ms, ready %.0f ms\n",
                opened.loadMs, opened.readyMs);
    PHPhotoLibrary& library = *opened.library;
    PHPhotoLibrary::setShared(opened.library);

    std::vector<double> fetches;
    PHFetchResult<PHAsset> all;
    for (int i = 0; i < 5; ++i) {
        timer.restart();
        all = PHAsset::fetchAssets();
        fetches.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("fetch of all %lld assets: %.1f ms (median of 5)\n", (long long)all.count(),
                median(fetches));

    LastChange observer;
    library.registerChangeObserver(&observer);
    std::vector<double> details;
    for (int i = 0; i < 5; ++i) {
        const PHAsset target = all[all.count() / 2 + i];
        all.contains(target);
        library.performChanges([&] {
            PHAssetChangeRequest::changeRequestForAsset(target)->setFavorite(!target.isFavorite());
        });
        library.waitUntilIdle();
        std::optional<PHChange> change;
        {
            std::lock_guard lock(observer.mutex);
            change = observer.last;
        }
        if (!change)
            break;
        timer.restart();
        auto d = change->changeDetails(all);
        details.push_back(timer.nsecsElapsed() / 1e6);
        if (!d || d->changedObjects.size() != 1) {
            std::printf("unexpected change details\n");
            break;
        }
        all = d->fetchResultAfterChanges;
        // A result the program has looked into already has its index.
        all.contains(target);
    }
    library.unregisterChangeObserver(&observer);
    if (!details.empty())
        std::printf("change details, 1 changed asset in %lld: %.1f ms (median of %zu)\n",
                    (long long)all.count(), median(details), details.size());
    PHPhotoLibrary::setShared(nullptr);
    return 0;
}
