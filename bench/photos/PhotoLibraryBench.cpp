// photos_bench [WORKDIR]: generates (once, kept in WORKDIR) a library of
// 10,000 small JPEGs with EXIF dates and GPS positions and one of 100,000
// files (hard links to the 10,000), then prints: first scan and second start
// of the 10,000; the second start of the 100,000 in fresh processes (first
// fetch answered, rescan done, peak memory); the catalog checks; the fetch
// of all assets; change details for one changed asset in the 100,000-asset
// fetch result; before all that, in fresh processes, the scan of one
// header-only JPEG of each kind, above the decoder's pixel limit and within
// it, with a thumbnail request's decode of each, and the scan of one PNG with
// 40,000 face regions. Each figure
// comes with a baseline of the same run (a bare SELECT of every catalog row,
// a plain walk of the folder, one pass over the assets, the scan of one
// ordinary photo), so that the figures of a loaded machine can be read.

#include "GeneratedLibraries.h"
#include "MediaFixtures.h"
#include "platform/media/ImageDecoder.h"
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
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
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

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// Runs `sql` on the catalog and steps through every row; its time in ms.
double timeQuery(const QString& catalog, const char* sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(catalog).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* s = nullptr;
    qint64 bytes = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
        const int columns = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c)
                bytes += sqlite3_column_bytes(s, c);
    }
    sqlite3_finalize(s);
    const double ms = msSince(timer);
    sqlite3_close(db);
    return bytes >= 0 ? ms : -1;
}

// A walk of the folder on one thread with a stat of every entry: what any
// rescan must at least do.
int walk(const QByteArray& folder) {
    DIR* d = opendir(folder.constData());
    if (!d)
        return 0;
    int files = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            files += walk(folder + '/' + e->d_name);
        else
            ++files;
    }
    closedir(d);
    return files;
}

// The peak resident memory of this process's own image (VmHWM), in KB.
// getrusage's maxrss would also count the parent's resident memory at the
// fork, which a child keeps across its exec: a parent grown by the fixtures
// would hide what the child itself needs.
long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// One second start in this (fresh) process; prints one line for the parent:
// "start FETCH READY SELECT WALK PEAK".
int secondStart(const QString& folder, const QString& catalog) {
    QElapsedTimer timer;
    timer.start();
    auto library =
        std::make_shared<PHPhotoLibrary>(PHPhotoLibraryConfiguration{folder, catalog, false});
    library->requestAccess();
    const qint64 n =
        library->fetchAssets({PHFetchQuery::Kind::allAssets, {}, {}, {}, {}, {}, {}}).count();
    const double fetchMs = msSince(timer);
    library->waitUntilScanned();
    const double readyMs = msSince(timer);
    const long peak = peakKb();
    library.reset();
    const double selectMs = timeQuery(catalog, "SELECT * FROM assets");
    timer.restart();
    walk(QFile::encodeName(folder));
    const double walkMs = msSince(timer);
    std::printf("start %.1f %.1f %.1f %.1f %ld %lld\n", fetchMs, readyMs, selectMs, walkMs, peak,
                (long long)n);
    return 0;
}

// One first scan of a folder in this (fresh) process; prints one line for
// the parent: "scan MS PEAK_AT_START_KB PEAK_KB ASSETS".
int scanOnce(const QString& folder, const QString& catalog) {
    const long atStart = peakKb();
    QElapsedTimer timer;
    timer.start();
    auto library =
        std::make_shared<PHPhotoLibrary>(PHPhotoLibraryConfiguration{folder, catalog, false});
    library->requestAccess();
    library->waitUntilScanned();
    const double ms = msSince(timer);
    const qint64 n =
        library->fetchAssets({PHFetchQuery::Kind::allAssets, {}, {}, {}, {}, {}, {}}).count();
    std::printf("scan %.1f %ld %ld %lld\n", ms, atStart, peakKb(), (long long)n);
    return 0;
}

// One thumbnail decode of a file as the image manager asks for it (the
// 256-pixel class of a 128-point cell) in this (fresh) process; prints one
// line for the parent: "decode MS PEAK_AT_START_KB PEAK_KB STATUS".
int decodeOnce(const QString& path) {
    const long atStart = peakKb();
    QElapsedTimer timer;
    timer.start();
    ImageDecodeOptions options;
    options.fast = true;
    options.minimumSize = QSize(256, 256);
    const DecodedImage decoded = ImageDecoder::decode(FilePath(path), options);
    std::printf("decode %.1f %ld %ld %d\n", msSince(timer), atStart, peakKb(), int(decoded.status));
    return 0;
}

// Runs this program with `arguments` and answers the five fields of its last
// line ("TAG ms start-peak-kb end-peak-kb value"), or none when the child
// failed.
std::optional<QList<QByteArray>> childFigures(const QStringList& arguments, const char* tag) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(600000);
    QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (f.size() != 5 || f[0] != tag)
        return std::nullopt;
    return f;
}

double peakMbOf(const QList<QByteArray>& f) {
    return (f[3].toDouble() - f[2].toDouble()) / 1024;
}

bool decodeInChild(const QString& path, double& ms, double& peakMb, int& status) {
    const auto f = childFigures({QStringLiteral("--decode-once"), path}, "decode");
    if (!f)
        return false;
    ms = (*f)[1].toDouble();
    peakMb = peakMbOf(*f);
    status = (*f)[4].toInt();
    return true;
}

// The scan of a folder holding one file, in a fresh process: its time and
// the memory it added to the process's peak; false when the child failed.
bool scanInChild(const QString& folder, const QString& catalog, double& ms, double& peakMb,
                 qint64& assets) {
    QFile::remove(catalog);
    QFile::remove(catalog + QStringLiteral("-wal"));
    QFile::remove(catalog + QStringLiteral("-shm"));
    const auto f = childFigures({QStringLiteral("--scan-once"), folder, catalog}, "scan");
    if (!f)
        return false;
    ms = (*f)[1].toDouble();
    peakMb = peakMbOf(*f);
    assets = (*f)[4].toLongLong();
    return true;
}

// Header-only JPEGs (no scan data), each alone in a folder, above the
// decoder's pixel limit and within it, and a PNG whose XMP holds 40,000 face
// regions, against one ordinary photo: what one hostile file costs a scan,
// and what a thumbnail request of it would cost.
void hostileFiles(const QString& work) {
    const QString root = work + QStringLiteral("/hostile");
    QDir(root).removeRecursively();
    const QString ordinary = root + QStringLiteral("/ordinary");
    if (!vorla::test::MediaFixtures::writeJpeg(ordinary + QStringLiteral("/photo.jpg"))) {
        std::printf("hostile files: the fixtures could not be written\n");
        return;
    }
    double baseMs = 0, baseMb = 0;
    qint64 baseAssets = 0;
    double baseDecodeMs = 0, baseDecodeMb = 0;
    int baseStatus = 0;
    if (!scanInChild(ordinary, root + QStringLiteral("/ordinary.sqlite"), baseMs, baseMb,
                     baseAssets) ||
        !decodeInChild(ordinary + QStringLiteral("/photo.jpg"), baseDecodeMs, baseDecodeMb,
                       baseStatus)) {
        std::printf("hostile files: the ordinary photo failed\n");
        return;
    }
    std::printf("one ordinary photo: scan %.0f ms, %.1f MB; thumbnail decode %.0f ms, %.1f MB\n",
                baseMs, baseMb, baseDecodeMs, baseDecodeMb);
    struct Kind {
        const char* name;
        QSize claimed;
        bool progressive;
        bool colour;
    };
    const Kind kinds[] = {
        {"baseline grey", {65500, 65500}, false, false},
        {"baseline colour", {65500, 65500}, false, true},
        {"progressive grey", {65500, 65500}, true, false},
        {"progressive colour", {65500, 65500}, true, true},
        {"progressive colour", {65500, 1500}, true, true},
        {"progressive grey", {10000, 10000}, true, false},
        {"baseline colour", {10000, 10000}, false, true},
    };
    for (const Kind& k : kinds) {
        const QString folder = root + QStringLiteral("/%1 %2x%3")
                                          .arg(QString::fromLatin1(k.name))
                                          .arg(k.claimed.width())
                                          .arg(k.claimed.height());
        const QString file = folder + QStringLiteral("/bomb.jpg");
        const QByteArray bytes = vorla::test::jpegHeaderOnly(k.claimed, k.progressive, k.colour);
        double ms = 0, mb = 0, decodeMs = 0, decodeMb = 0;
        qint64 assets = 0;
        int status = 0;
        if (!vorla::test::MediaFixtures::writeBytes(file, bytes) ||
            !scanInChild(folder, folder + QStringLiteral(".sqlite"), ms, mb, assets) ||
            !decodeInChild(file, decodeMs, decodeMb, status)) {
            std::printf("hostile files: %s %d x %d failed\n", k.name, k.claimed.width(),
                        k.claimed.height());
            continue;
        }
        std::printf(
            "a %lld-byte %s JPEG header claiming %d x %d: first scan %.0f ms, %.1f MB above "
            "the process's start, %lld assets; thumbnail decode %.0f ms, %.1f MB, status %d "
            "(goal 200 ms, 100 MB each)\n",
            (long long)bytes.size(), k.name, k.claimed.width(), k.claimed.height(), ms, mb,
            (long long)assets, decodeMs, decodeMb, status);
    }

    const QString faces = root + QStringLiteral("/faces");
    vorla::test::PhotoSpec spec;
    for (int i = 0; i < 40000; ++i)
        spec.faces << QStringLiteral("Person %1").arg(i);
    double ms = 0, mb = 0;
    qint64 assets = 0;
    if (!vorla::test::MediaFixtures::writePng(faces + QStringLiteral("/faces.png"), spec) ||
        !scanInChild(faces, faces + QStringLiteral(".sqlite"), ms, mb, assets)) {
        std::printf("hostile files: the face regions failed\n");
        return;
    }
    std::printf(
        "first scan of a %.1f MB PNG with 40,000 face regions: %.0f ms, %.1f MB above the "
        "process's start, %lld assets (goal 1000 ms, 100 MB)\n",
        QFileInfo(faces + QStringLiteral("/faces.png")).size() / 1e6, ms, mb, (long long)assets);
}

}  // namespace

int main(int argc, char** argv) {
    vorla::setUpProcess();
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--second-start")
        return secondStart(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && QByteArray(argv[1]) == "--scan-once")
        return scanOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && QByteArray(argv[1]) == "--decode-once")
        return decodeOnce(QString::fromLocal8Bit(argv[2]));
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::homePath() + QStringLiteral("/.cache/vorla-photo-bench");
    const QString small = work + QStringLiteral("/library-10k");
    const QString large = work + QStringLiteral("/library-100k");
    const QString catalogs = work + QStringLiteral("/catalogs");
    QDir().mkpath(catalogs);

    hostileFiles(work);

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
        std::printf("second start, 10,000 photos: constructor returned %.1f ms, ready %.0f ms\n",
                    second.loadMs, second.readyMs);
    }

    const QString largeCatalog = catalogs + QStringLiteral("/large.sqlite");
    if (!QFile::exists(largeCatalog)) {
        Opened first = open(large, largeCatalog);
        std::printf("first scan, 100,000 files: %.0f ms\n", first.readyMs);
    }
    // Fresh processes, as the program starts: nothing of the runs above in
    // memory, the catalog in the page cache as after any earlier start.
    std::vector<double> fetch, ready, select, walked, peak;
    for (int i = 0; i < 5; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--second-start"), large, largeCatalog});
        child.waitForFinished(600000);
        const QList<QByteArray> f =
            child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (f.size() != 7 || f[0] != "start") {
            std::printf("second start failed\n");
            return 1;
        }
        fetch.push_back(f[1].toDouble());
        ready.push_back(f[2].toDouble());
        select.push_back(f[3].toDouble());
        walked.push_back(f[4].toDouble());
        peak.push_back(f[5].toDouble() / 1024);
    }
    std::printf(
        "second start, 100,000 photos (median of 5 processes): first fetch answered %.0f ms "
        "(baseline: SELECT of all catalog rows %.0f ms), rescan done %.0f ms (baseline: "
        "walk and stat of the folder on one thread %.0f ms), peak %.0f MB\n",
        median(fetch), median(select), median(ready), median(walked), median(peak));
    std::printf("catalog checks, 100,000 rows: quick_check %.0f ms, integrity_check %.0f ms\n",
                timeQuery(largeCatalog, "PRAGMA quick_check"),
                timeQuery(largeCatalog, "PRAGMA integrity_check"));

    Opened opened = open(large, largeCatalog);
    PHPhotoLibrary& library = *opened.library;
    PHPhotoLibrary::setShared(opened.library);

    std::vector<double> fetches;
    PHFetchResult<PHAsset> all;
    for (int i = 0; i < 5; ++i) {
        timer.restart();
        all = PHAsset::fetchAssets();
        fetches.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Baseline: one pass over the assets that hashes their identifiers.
    std::vector<double> passes;
    for (int i = 0; i < 5; ++i) {
        timer.restart();
        QSet<QString> ids;
        ids.reserve(all.count());
        for (const PHAsset& a : all)
            ids.insert(a.localIdentifier());
        passes.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double pass = median(passes);
    std::printf(
        "fetch of all %lld assets: %.1f ms (median of 5; baseline: one pass hashing "
        "the identifiers %.1f ms)\n",
        (long long)all.count(), median(fetches), pass);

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
        std::printf(
            "change details, 1 changed asset in %lld: %.1f ms (median of %zu; "
            "baseline: one pass hashing the identifiers %.1f ms)\n",
            (long long)all.count(), median(details), details.size(), pass);
    PHPhotoLibrary::setShared(nullptr);
    return 0;
}
