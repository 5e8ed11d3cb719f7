// Save and load of "images.archive" for a large library: 100,000 image
// records with full vectors and dates, and a sorted 317 x 317 map whose 489
// spare cells hold filler copies. The program saves and loads the archive once
// per process, so each step is timed as the first call of a fresh process (the
// benchmark starts itself as a child for each), then as the best of a few
// warm rounds. The load also prints its peak memory growth beside what the
// loaded state still holds afterwards, and so does the first load of an
// archive in which one record in a hundred is under a key that is no text
// (skipped, and the map dropped with it). Goals: each first call under 1 s on
// one core, the peak growth at most 1.2 times the loaded state, a load that
// skips records no more memory than a clean one, the file under 80 MB.

#include "model/ImageInfoStorage.h"
#include "model/MapArchive.h"
#include "model/ModelArchive.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/system/ProcessSetup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <thread>

using namespace vorla;

namespace {

// Wall-clock and CPU seconds of the calling thread: on a busy machine the CPU
// time is the figure that says what one core needs.
struct Stopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = threadCpuSeconds();

    static double threadCpuSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    double wallSeconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    }
    double cpuSeconds() const { return threadCpuSeconds() - cpu; }
};

std::shared_ptr<ImageInfoStorage> makeStorage(int records, int side) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    const QDateTime start = QDateTime::fromString("2005-01-01T00:00:00Z", Qt::ISODate);
    ImageInfoDictionary infos;
    infos.reserve(records);
    std::vector<std::shared_ptr<ImageInfo>> cells;
    cells.reserve(static_cast<std::size_t>(side) * side);
    std::vector<QString> ids;
    ids.reserve(records);
    for (int i = 0; i < records; ++i) {
        const QDateTime created = start.addMSecs(static_cast<qint64>(i) * 3'600'123);
        auto info = std::make_shared<ImageInfo>(std::nullopt, created, created.addSecs(86400));
        info->calculateYear();
        std::vector<float> features(117);
        for (float& f : features)
            f = value(random);
        info->setFeatures(std::move(features));
        info->setFeatureVectorValid(true);
        const QString id =
            QStringLiteral("%1-4A2B-9C3D-%2/L0/001").arg(i * 7919, 8, 16, QLatin1Char('0')).arg(i);
        infos.insert(id, info);
        cells.push_back(info);
        ids.push_back(id);
    }
    // Filler copies name the record they copy, as the map building's do (the
    // records here have no asset to take the name from).
    for (int i = 0; static_cast<int>(cells.size()) < side * side; ++i) {
        auto filler = cells[i]->clone();
        filler->setCloneOfLocalIdentifier(ids[i]);
        cells.push_back(std::move(filler));
    }
    std::shuffle(cells.begin(), cells.end(), random);
    auto map = std::make_shared<Map>();
    map->places.resize(side);
    for (int y = 0; y < side; ++y) {
        map->places[y].assign(cells.begin() + y * side, cells.begin() + (y + 1) * side);
    }
    auto storage = std::make_shared<ImageInfoStorage>();
    storage->setImageInfos(std::move(infos));
    storage->setSortedMap(std::move(map));
    return storage;
}

constexpr int records = 100'000;
constexpr int side = 317;

bool isComplete(const std::shared_ptr<ImageInfoStorage>& loaded) {
    return loaded && loaded->imageInfos().size() == records && loaded->sortedMap() &&
           loaded->sortedMap()->rows() == side;
}

// Every so many records of the damaged archive is stored under an integer key.
constexpr int damagedEvery = 100;
constexpr int damagedRecords = (records + damagedEvery - 1) / damagedEvery;

// What the damaged archive loads as: the other records, and no map (its cells
// hold the skipped ones).
bool isDamagedAsMade(const std::shared_ptr<ImageInfoStorage>& loaded) {
    return loaded && loaded->imageInfos().size() == records - damagedRecords &&
           !loaded->sortedMap() && loaded->decodingDamage().skippedRecords == damagedRecords;
}

// The storage's archive with every damagedEvery-th key an integer.
class DamagedStorage : public KeyedCodable {
  public:
    explicit DamagedStorage(std::shared_ptr<ImageInfoStorage> storage)
        : storage_(std::move(storage)) {}
    QString archiveClassName() const override { return ImageInfoStorage::className; }
    void encode(KeyedEncoder& coder) const override {
        const auto [infos, map] = storage_->contents();
        ArchiveDictionary dictionary;
        int i = 0;
        for (auto it = infos.cbegin(); it != infos.cend(); ++it, ++i) {
            dictionary.emplace_back(
                i % damagedEvery == 0 ? ArchiveValue::integer(i) : ArchiveValue::string(it.key()),
                ArchiveValue::object(it.value()));
        }
        coder.encodeObject("imageInfos", ArchiveValue::dictionary(std::move(dictionary)));
        coder.encodeObject("sortedMap", ArchiveValue::object(std::make_shared<MapArchive>(map)));
    }

  private:
    std::shared_ptr<ImageInfoStorage> storage_;
};

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024.0;
    }
    return 0.0;
}

int firstSave(const QString& path) {
    const auto storage = makeStorage(records, side);
    Stopwatch save;
    if (!ModelArchive::write(storage, path)) {
        std::fprintf(stderr, "writing failed\n");
        return 1;
    }
    std::printf("  save  %.3f s wall, %.3f s cpu (first call of a fresh process)\n",
                save.wallSeconds(), save.cpuSeconds());
    return 0;
}

// The highest anonymous resident memory while it runs: the file is read in
// place, and its mapped pages (counted in VmHWM) are the page cache's, gone
// from the process when the load ends.
class AnonymousPeak {
  public:
    AnonymousPeak()
        : sampler_([this] {
              while (!stop_.load()) {
                  peak_ = std::max(peak_.load(), statusBytes("RssAnon"));
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    double stop() {
        stop_.store(true);
        sampler_.join();
        return std::max(peak_.load(), statusBytes("RssAnon"));
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<double> peak_{0.0};
    std::thread sampler_;
};

int firstLoad(const QString& path, bool damaged) {
    const double anonymousBefore = statusBytes("RssAnon");
    const double residentBefore = statusBytes("VmRSS");
    const double allocatedBefore = static_cast<double>(mallinfo2().uordblks);
    AnonymousPeak anonymousPeak;
    Stopwatch load;
    auto loaded = ModelArchive::readImageInfoStorage(path);
    const double wall = load.wallSeconds(), cpu = load.cpuSeconds();
    const double anonymousGrowth = anonymousPeak.stop() - anonymousBefore;
    if (damaged ? !isDamagedAsMade(loaded) : !isComplete(loaded)) {
        std::fprintf(stderr, "reading failed\n");
        return 1;
    }
    const double peakGrowth = statusBytes("VmHWM") - residentBefore;
    const double held = static_cast<double>(mallinfo2().uordblks) - allocatedBefore;
    const char* name = damaged ? "damaged load" : "load";
    std::printf("  %s  %.3f s wall, %.3f s cpu (first call of a fresh process)\n", name, wall, cpu);
    std::printf(
        "  %s  loaded state %.1f MB; peak growth %.1f MB anonymous (%.2f x), %.1f MB "
        "with the mapped file (%.2f x)\n",
        name, held / 1e6, anonymousGrowth / 1e6, anonymousGrowth / held, peakGrowth / 1e6,
        peakGrowth / held);
    return 0;
}

// Runs this program again with MODE and PATH and waits for it.
bool runChild(const char* self, const char* mode, const QString& path) {
    const QByteArray file = path.toLocal8Bit();
    char* arguments[] = {const_cast<char*>(self), const_cast<char*>(mode),
                         const_cast<char*>(file.constData()), nullptr};
    std::fflush(stdout);
    pid_t child = 0;
    if (posix_spawn(&child, self, nullptr, nullptr, arguments, environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The children start with the program's heap set-up.
    vorla::useHugePageHeap(argv);
    vorla::setUpProcess();
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "save")
        return firstSave(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "load")
        return firstLoad(QString::fromLocal8Bit(argv[2]), false);
    if (argc == 3 && std::string(argv[1]) == "load-damaged")
        return firstLoad(QString::fromLocal8Bit(argv[2]), true);

    QTemporaryDir dir;
    const QString path = dir.filePath("images.archive");
    std::printf("images.archive: %d records, %d x %d sorted map\n", records, side, side);
    if (!runChild("/proc/self/exe", "save", path) || !runChild("/proc/self/exe", "load", path))
        return 1;

    constexpr int rounds = 3;
    const auto storage = makeStorage(records, side);
    const QString damagedPath = dir.filePath("damaged.archive");
    if (!KeyedArchiver::archiveRootObject(
            ArchiveValue::object(std::make_shared<DamagedStorage>(storage)), damagedPath) ||
        !runChild("/proc/self/exe", "load-damaged", damagedPath))
        return 1;

    double saveWall = 1e9, saveCpu = 1e9, loadWall = 1e9, loadCpu = 1e9;
    for (int round = 0; round < rounds; ++round) {
        Stopwatch save;
        if (!ModelArchive::write(storage, path)) {
            std::fprintf(stderr, "writing failed\n");
            return 1;
        }
        saveWall = std::min(saveWall, save.wallSeconds());
        saveCpu = std::min(saveCpu, save.cpuSeconds());
        Stopwatch load;
        auto loaded = ModelArchive::readImageInfoStorage(path);
        loadWall = std::min(loadWall, load.wallSeconds());
        loadCpu = std::min(loadCpu, load.cpuSeconds());
        if (!isComplete(loaded)) {
            std::fprintf(stderr, "reading failed\n");
            return 1;
        }
    }
    std::printf("  save  %.3f s wall, %.3f s cpu (best of %d warm)\n", saveWall, saveCpu, rounds);
    std::printf("  load  %.3f s wall, %.3f s cpu (best of %d warm)\n", loadWall, loadCpu, rounds);
    std::printf("  file  %.1f MB\n", static_cast<double>(QFileInfo(path).size()) / 1e6);
    return 0;
}
