// Save and load of "images.archive" for a large library: 100,000 image
// records with full vectors and dates, and a sorted 317 x 317 map whose 489
// spare cells hold filler copies. Prints the seconds of each step (best of a
// few rounds) and the file size. Goals: each step under 1 s on one core, the
// file under 80 MB.

#include "model/ImageInfoStorage.h"
#include "model/ModelArchive.h"
#include "platform/system/ProcessSetup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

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
    for (int i = 0; i < records; ++i) {
        const QDateTime created = start.addMSecs(static_cast<qint64>(i) * 3'600'123);
        auto info = std::make_shared<ImageInfo>(std::nullopt, created, created.addSecs(86400));
        info->calculateYear();
        std::vector<float> features(117);
        for (float& f : features)
            f = value(random);
        info->setFeatures(std::move(features));
        info->setFeatureVectorValid(true);
        infos.insert(
            QStringLiteral("%1-4A2B-9C3D-%2/L0/001").arg(i * 7919, 8, 16, QLatin1Char('0')).arg(i),
            info);
        cells.push_back(info);
    }
    for (int i = 0; static_cast<int>(cells.size()) < side * side; ++i)
        cells.push_back(cells[i]->clone());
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

}  // namespace

int main(int argc, char** argv) {
    vorla::setUpProcess();
    QCoreApplication app(argc, argv);
    constexpr int records = 100'000;
    constexpr int side = 317;
    constexpr int rounds = 3;
    const auto storage = makeStorage(records, side);
    QTemporaryDir dir;
    const QString path = dir.filePath("images.archive");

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
        if (!loaded || loaded->imageInfos().size() != records || !loaded->sortedMap() ||
            loaded->sortedMap()->rows() != side) {
            std::fprintf(stderr, "reading failed\n");
            return 1;
        }
    }
    std::printf("images.archive: %d records, %d x %d sorted map\n", records, side, side);
    std::printf("  save  %.3f s wall, %.3f s cpu (best of %d)\n", saveWall, saveCpu, rounds);
    std::printf("  load  %.3f s wall, %.3f s cpu (best of %d)\n", loadWall, loadCpu, rounds);
    std::printf("  file  %.1f MB\n", static_cast<double>(QFileInfo(path).size()) / 1e6);
    return 0;
}
