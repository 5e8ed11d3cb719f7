// The program itself (bin/vorla beside the benchmark) on the first-map
// fixture, as a user starts it: timed from its exec to the first frame on the
// display that shows the sorted map, read back from the display; then, once
// the library's check and rescan have ended (the program uses no processor
// for a while), its peak memory as the kernel counts it so far, and then,
// after it quit on SIGTERM (saving what it holds, as on Quit), for the whole
// run (what `/usr/bin/time -v` prints as the maximum resident set size).
// Beside them: the program's processor time up to the map by thread, and the
// moments its diagnostic log names the stages of the start.
//
// The program runs on the core this benchmark was started on; the benchmark,
// every thread of it, watches from the other cores, so that its reading of the
// display takes nothing from the start it times.

#include "ProgramStart.h"

#include "BenchFixture.h"
#include "ProcessFigures.h"
#include "ProgramProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace vorla::bench {

namespace {

// The program's window as the display shows it: at the screen's top left
// (Xvfb has no window manager). Read back is a band across its middle only,
// below the menu bar and the box that shows the progress: a grab of the whole
// window takes long enough on a busy machine to blur the time it finds.
constexpr int windowWidth = 1440;
constexpr int bandTop = 560;
constexpr int bandHeight = 160;

// The share of a grid of points that show a picture: neither white (the
// launch view, the map's background), nor black, nor grey (the empty
// display). The fixture's photos are all strongly coloured.
double pictureShare(const QImage& band) {
    int shown = 0;
    int points = 0;
    for (int y = 5; y < band.height(); y += 10) {
        for (int x = 10; x < band.width() - 10; x += 20) {
            const QRgb p = band.pixel(x, y);
            const int spread =
                std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
            ++points;
            if (spread >= 24)
                ++shown;
        }
    }
    return points == 0 ? 0 : double(shown) / double(points);
}

// The window is there once its light menu bar is: the launch view below it is
// as black as the empty display.
bool showsWindow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage bar =
        screen
            ? screen->grabWindow(0, 200, 8, 400, 2).toImage().convertToFormat(QImage::Format_RGB32)
            : QImage();
    for (int x = 0; x < bar.width(); x += 20) {
        if (qGray(bar.pixel(x, 0)) > 128)
            return true;
    }
    return false;
}

// Grabs start at most this often: without a pause the X server and this
// process copy the band a few hundred times a second beside the start they
// time, sharing the memory and caches with it; the map's moment is known
// within this much.
constexpr double grabIntervalMs = 10;

// Most of the band shows photos: the map, under the message box that may
// still be fading out.
constexpr double mapShownShare = 0.6;

QImage grabBand() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return screen->grabWindow(0, 0, bandTop, windowWidth, bandHeight)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Processor time of a process so far, in clock ticks; -1 once it is gone.
long long cpuTicks(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the name, which is in parentheses and may hold blanks.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return f.size() > 12 ? f[11].toLongLong() + f[12].toLongLong() : -1;
}

// The peak resident size of a running process so far (VmHWM), in MB.
double residentPeakMb(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// Every thread of this process onto `cores`: not only the one that grabs the
// display but also Qt's thread that reads the X server's replies, which
// receives each grabbed band and would otherwise take its time from the
// core of the program it times.
void moveThisProcessTo(const cpu_set_t& cores) {
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t tid = pid_t(task.toLong(&ok));
        if (ok)
            sched_setaffinity(tid, sizeof cores, &cores);
    }
}

struct Run {
    double mapMs = -1;     // exec to the first frame that showed the map
    double frameGap = 0;   // the grab before it, so: shown within this much
    double windowMs = -1;  // the first frame with the program's window
    double settledMs = -1;
    double settledPeakMb = -1;               // with the map on screen, the library settled
    double peakMb = -1;                      // over the whole run, the save at its quit included
    ThreadTimes atMap;                       // processor time up to the map, by thread
    std::array<double, stageCount> stageMs;  // by the program's log, -1 where missing
};

Run runOnce(const QString& program, const StartFixture& fixture) {
    Run run;
    run.stageMs.fill(-1);
    // The program gets this process's core; the watching moves off it.
    cpu_set_t start;
    sched_getaffinity(0, sizeof start, &start);
    const std::optional<StartedProgram> started = startProgram(program, fixture);
    if (!started)
        return run;
    const pid_t pid = started->pid;
    const double execAt = started->execAt;
    cpu_set_t others;
    CPU_ZERO(&others);
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &start) && c < QThread::idealThreadCount())
            CPU_SET(c, &others);
    }
    if (CPU_COUNT(&others) > 0)
        moveThisProcessTo(others);
    // Made on the other cores, as this thread is now.
    StageReader stageReader(started->logFd, execAt);

    double lastGrab = execAt;
    while (nowMs() - execAt < 60000) {
        const double at = nowMs();
        const QImage frame = grabBand();
        if (!frame.isNull()) {
            if (run.windowMs < 0 && showsWindow())
                run.windowMs = at - execAt;
            if (pictureShare(frame) >= mapShownShare) {
                run.atMap = threadTimes(pid);
                run.mapMs = at - execAt;
                run.frameGap = at - lastGrab;
                break;
            }
        }
        lastGrab = at;
        while (nowMs() - at < grabIntervalMs)
            QThread::usleep(500);
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::printf("program: ended before its map\n");
            moveThisProcessTo(start);
            return run;
        }
    }
    // Settled: no processor time used for a second and a half.
    long long ticks = cpuTicks(pid);
    QElapsedTimer still;
    still.start();
    while (ticks >= 0 && still.elapsed() < 1500 && nowMs() - execAt < 600000) {
        QThread::msleep(100);
        const long long now = cpuTicks(pid);
        if (now != ticks) {
            ticks = now;
            still.restart();
        }
    }
    run.settledMs = nowMs() - execAt - 1500;
    run.settledPeakMb = residentPeakMb(pid);
    // The program quits as on Quit, saving what it holds.
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peakMb = double(usage.ru_maxrss) / 1024;
    run.stageMs = stageReader.at();
    moveThisProcessTo(start);
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int programStart(int count, int runs, const QString& anchorProgram) {
    const StartFixture fixture = startFixture(count);
    if (!QFile::exists(fixture.warmMark())) {
        std::printf("program: no warm state for %d photos; run first-map %d first\n", count, count);
        return 1;
    }
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/vorla");
    if (!QFile::exists(program)) {
        std::printf("program: %s is not built\n", qPrintable(program));
        return 1;
    }
    struct Figures {
        QString name;
        std::vector<double> map, window, settledPeak, peak;
        std::array<std::vector<double>, stageCount> stages;
    };
    std::vector<Figures> programs(anchorProgram.isEmpty() ? 1 : 2);
    programs[0].name = program;
    if (!anchorProgram.isEmpty())
        programs[1].name = anchorProgram;
    std::printf("the program on %d photos with cached state, %d runs%s\n", count, runs,
                anchorProgram.isEmpty() ? "" : ", each beside the anchor's");
    for (int i = 0; i < runs; ++i) {
        for (Figures& p : programs) {
            const double load = loadAverage();
            const Run run = runOnce(p.name, fixture);
            std::printf(
                "  %-8s map on screen %6.0f ms (frames %2.0f ms apart), window %5.0f ms, "
                "settled %6.0f ms, peak %5.0f MB then, %5.0f MB with the quit, load %.1f\n",
                &p == &programs.front() ? "program" : "anchor", run.mapMs, run.frameGap,
                run.windowMs, run.settledMs, run.settledPeakMb, run.peakMb, load);
            // On one core the threads share it: where the time to the map went.
            std::printf("           processor time up to the map %6.0f ms:", run.atMap.total);
            for (const auto& [name, ms] : run.atMap.byName) {
                if (ms >= 1)
                    std::printf(" %s %.0f,", name.c_str(), ms);
            }
            std::printf(" ended threads %.0f\n", run.atMap.ended);
            std::printf("           the log's stages end at (ms, as in the table below):");
            for (double at : run.stageMs)
                std::printf(" %.0f", at);
            std::printf("\n");
            if (run.mapMs >= 0) {
                p.map.push_back(run.mapMs);
                p.window.push_back(run.windowMs);
                p.settledPeak.push_back(run.settledPeakMb);
                p.peak.push_back(run.peakMb);
                for (int s = 0; s < stageCount; ++s) {
                    if (run.stageMs[s] >= 0)
                        p.stages[s].push_back(run.stageMs[s]);
                }
            }
        }
    }
    for (const Figures& p : programs) {
        std::printf(
            "%s: median of %zu: map on screen %.0f ms, window %.0f ms, peak %.0f MB settled, "
            "%.0f MB with the quit\n",
            qPrintable(p.name), p.map.size(), median(p.map), median(p.window),
            median(p.settledPeak), median(p.peak));
    }
    // The stages by the program's log, and the display's two moments, medians.
    std::printf("  %-48s %9s %9s\n", "stage (ms since exec, median)", "program",
                programs.size() > 1 ? "anchor" : "");
    const auto stageLine = [&](const char* name, const auto& figures) {
        std::printf("  %-48s", name);
        for (const Figures& p : programs)
            std::printf(" %9.0f", median(figures(p)));
        std::printf("\n");
    };
    for (int s = 0; s < stageCount; ++s) {
        if (s == 3)
            stageLine("window on the display", [](const Figures& p) { return p.window; });
        stageLine(stages[s].name, [s](const Figures& p) { return p.stages[s]; });
    }
    stageLine("map on the display", [](const Figures& p) { return p.map; });
    const Figures& ours = programs.front();
    const double map = median(ours.map), peak = median(ours.settledPeak);
    std::printf("goal: the program's first map from exec: %.0f ms, goal under 1000 ms: %s\n", map,
                map >= 0 && map < 1000 ? "met" : "missed");
    std::printf("goal: the program's peak memory, map on screen: %.0f MB, goal under 250 MB: %s\n",
                peak, peak >= 0 && peak < 250 ? "met" : "missed");
    return 0;
}

}  // namespace vorla::bench
