#pragma once
// The program itself (bin/vorla) started by a benchmark as a child process,
// on a fixture's library, data folder and settings file, with its
// diagnostic log (VORLA_DEBUG) on a pipe that a thread of the benchmark reads,
// noting when each stage of the start ended. Shared by the modes that start
// the program: its first map's time (ProgramStart.cpp) and the memory it
// holds after a first start and a second one (FirstStart.cpp).

#include "BenchFixture.h"

#include <QByteArray>
#include <QString>

#include <poll.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vorla::bench {

inline double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The stages of the program's start, as its diagnostic log (VORLA_DEBUG) names
// them, in the order they end (the program mode adds the window and the map
// on the display from its grabs).
struct Stage {
    const char* name;
    QByteArray line;        // how the log's line begins
    bool endsInMs = false;  // and that it ends in " ms" right after a number
};
inline const Stage stages[] = {
    {"delegate made (process, Qt, library started)", "AppDelegate: feature generator made"},
    {"launch finished (screens, menus, window)", "application did finish launching"},
    {"archives start (the map screen's view loaded)", "loadData: start"},
    {"catalog read (the library's thread)", "PhotoLibrary: catalog of"},
    {"archives loaded (the pool)", "loadData: ", true},
    {"pass's fetches", "fetchPhotos:"},
    {"map built (stored map to the window)", "updateGlobalMap: window filled"},
    {"map drawn (the backing image)", "MapView: showing"},
};
constexpr int stageCount = int(std::size(stages));

inline bool endsInMilliseconds(const QByteArray& line) {
    if (!line.endsWith(" ms"))
        return false;
    const int space = line.lastIndexOf(' ', line.size() - 4);
    bool number = false;
    line.mid(space + 1, line.size() - 4 - space).toDouble(&number);
    return number;
}

// Reads the program's log from `fd` until it closes or the reader goes,
// noting when each stage's line came (ms since `execAt`); the first line of
// each stage counts. Going does not wait for the pipe's end, which a child
// the program started may hold open.
class StageReader {
  public:
    StageReader(int fd, double execAt) : fd_(fd), execAt_(execAt) {
        at_.fill(-1);
        thread_ = std::thread([this] { read(); });
    }
    ~StageReader() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::array<double, stageCount> at() {
        std::lock_guard lock(mutex_);
        return at_;
    }

  private:
    void read() {
        QByteArray pending;
        char buffer[4096];
        for (;;) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) {
                if (stop_)
                    return;
                continue;
            }
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            const double when = nowMs() - execAt_;
            pending.append(buffer, n);
            qsizetype end = 0;
            while ((end = pending.indexOf('\n')) >= 0) {
                note(pending.left(end), when);
                pending.remove(0, end + 1);
            }
        }
    }
    void note(const QByteArray& line, double when) {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < stageCount; ++i) {
            if (at_[i] < 0 && line.startsWith(stages[i].line) &&
                (!stages[i].endsInMs || endsInMilliseconds(line))) {
                at_[i] = when;
                return;
            }
        }
    }

    int fd_;
    double execAt_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::array<double, stageCount> at_;
    std::thread thread_;
};

// The stage whose line says that the map is drawn: in a first start the
// map sorted from the vectors just computed.
inline constexpr int mapDrawnStage = stageCount - 1;

struct StartedProgram {
    pid_t pid = 0;
    int logFd = -1;  // the read end of its log's pipe, for a StageReader
    double execAt = 0;
};

// Starts `program` on the fixture's three places, with `extraVariables`
// ("NAME=value") set besides and the diagnostic log on a pipe; none (with a
// line printed) when it cannot be started.
std::optional<StartedProgram> startProgram(const QString& program, const StartFixture& fixture,
                                           const std::vector<QByteArray>& extraVariables = {});

}  // namespace vorla::bench
