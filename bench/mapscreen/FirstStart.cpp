// The program itself (bin/vorla beside the benchmark) on a library it has
// never seen: a first start, with an empty data folder and thumbnail cache,
// which computes every photo's vectors on every core, then a second start of
// the same library, which reads them. For each, the memory it holds a while
// (SECONDS) after its first map is drawn, read from outside (/proc/PID), and
// its peak up to then; the goal: the first start holds at most 1.5 times
// what the second holds.

#include "FirstStart.h"

#include "BenchGoals.h"
#include "GeneratedLibraries.h"
#include "ProcessFigures.h"
#include "ProgramProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace vorla::bench {

namespace {

struct StartFigures {
    double mapMs = -1;     // exec to the map drawn, by the program's log
    MemoryFigures memory;  // its peak is the one so far
};

std::optional<StartFigures> startOnce(const QString& program, const StartFixture& fixture,
                                      const QString& cache, int seconds) {
    const std::optional<StartedProgram> started =
        startProgram(program, fixture, {"XDG_CACHE_HOME=" + QFile::encodeName(cache)});
    if (!started)
        return std::nullopt;
    StageReader stageReader(started->logFd, started->execAt);
    StartFigures figures;
    int status = 0;
    bool ended = false;
    while (nowMs() - started->execAt < 30 * 60 * 1000) {
        figures.mapMs = stageReader.at()[mapDrawnStage];
        if (figures.mapMs >= 0)
            break;
        if (waitpid(started->pid, &status, WNOHANG) == started->pid) {
            ended = true;
            break;
        }
        QThread::msleep(20);
    }
    if (figures.mapMs >= 0) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        figures.memory = memoryFigures(started->pid);
    }
    if (!ended) {
        // The program quits as on Quit, saving what it holds. (Its peak is
        // read before: the kernel's count at its end would include this
        // process's memory at the moment it was started.)
        kill(started->pid, SIGTERM);
        waitpid(started->pid, &status, 0);
    }
    if (figures.mapMs < 0) {
        std::printf("first-start: the program %s before its map\n",
                    ended ? "ended" : "did not draw its map in 30 minutes");
        return std::nullopt;
    }
    return figures;
}

void printStart(const char* name, const StartFigures& f, int seconds) {
    std::printf(
        "  %-6s start: map drawn at %6.0f ms; %d s later %5.0f MB resident (anonymous %.0f, of "
        "it %.0f on huge pages; files %.0f, shared memory %.0f); peak so far %.0f MB\n",
        name, f.mapMs, seconds, f.memory.residentMb, f.memory.anonymousMb, f.memory.hugePagesMb,
        f.memory.filesMb, f.memory.sharedMemoryMb, f.memory.peakMb);
}

}  // namespace

int firstStart(const QString& libraryOrCount, int seconds, const QString& otherProgram) {
    bool isCount = false;
    const int count = libraryOrCount.toInt(&isCount);
    QString library = libraryOrCount;
    if (isCount) {
        library = workDir() + QStringLiteral("/camera-%1").arg(count);
        std::printf("first-start: %d photos of 4000 x 3000 pixels in %s (made once)\n", count,
                    qPrintable(library));
        if (!generateCameraPhotos(
                library, count,
                corpusPhotos(QStringLiteral(VORLA_SOURCE_DIR "/tools/pca/corpus.txt")))) {
            std::printf("first-start: no corpus photographs installed (scripts/deps-tools.txt)\n");
            return 1;
        }
    }
    if (!QFileInfo(library).isDir()) {
        std::printf("first-start: %s is not a folder\n", qPrintable(library));
        return 1;
    }
    const QString program = otherProgram.isEmpty()
                                ? QCoreApplication::applicationDirPath() + QStringLiteral("/vorla")
                                : otherProgram;
    const QString dir = workDir() + QStringLiteral("/first-start");
    const StartFixture fixture{library, QFileInfo(library).absoluteFilePath(),
                               dir + QStringLiteral("/data"),
                               dir + QStringLiteral("/data/settings.conf")};
    const QString cache = dir + QStringLiteral("/cache");
    QDir(dir).removeRecursively();
    QDir().mkpath(fixture.data);
    QDir().mkpath(cache);
    std::printf("%s on %s, %d cores: a first start (no data, no thumbnails), then a second\n",
                qPrintable(program), qPrintable(fixture.folder), QThread::idealThreadCount());
    const auto first = startOnce(program, fixture, cache, seconds);
    const auto second = first ? startOnce(program, fixture, cache, seconds) : std::nullopt;
    if (!second)
        return 1;
    printStart("first", *first, seconds);
    printStart("second", *second, seconds);
    BenchGoals goals;
    goals.atMost("first start's resident memory against the second's, " + std::to_string(seconds) +
                     " s after the map",
                 first->memory.residentMb / second->memory.residentMb, 1.5, "x");
    goals.print();
    return 0;
}

}  // namespace vorla::bench
