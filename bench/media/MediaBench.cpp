// media_bench [--copy-mib N] [--runs N]: medians and 95th percentiles of
// - CIContext::jpegRepresentation of a 12-megapixel grid HEIC beside
//   `heif-convert -q 80` on the same file (libheif-examples);
// - a copy from /dev/shm to the build's file system through FileTransfer
//   (synced, as the picker does) beside `cp` and `cp` + `sync FILE`;
// - the player's first 1080p H.264 frame after its presentation.
// Run it pinned to one core under a display server (Xvfb, raster):
//     taskset -c 3 xvfb-run -s "-screen 0 1920x1080x24" build-bench/bin/media_bench
#include "platform/media/CIContext.h"
#include "platform/system/FileTransfer.h"
#include "platform/ui/AVPlayerViewController.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIViewController.h"

#include "HeicGridWriter.h"
#include "MediaFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace vorla;

// Times three media jobs one after another and prints a median and a 95th percentile for each.
// Every benchmark prepares its own input outside the timed part, collects milliseconds per run in
// vectors, reduces them with figures() and prints them; the first two also time command-line tools
// through timeProcess for comparison. main owns the temporary folder that the HEIC and player
// parts share, while the copy part makes its own two. A part whose input can't be made reports to
// stderr and returns, and the next one still runs.
struct Figures {
    double median = 0;
    double p95 = 0;
};

// Picks real samples by nearest rank and doesn't average. Five runs give index 2 for the median
// and int(3.8 + 0.5) = 4 for p95, so with up to ten runs p95 is simply the slowest. Four runs give
// index 2, the upper of the middle pair. No samples give zeros, and the early return also keeps
// size() - 1 from wrapping.
Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {};
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.95)};
}

void print(const char* what, const Figures& f, const char* unit = "ms") {
    std::printf("%-48s median %9.1f %s   p95 %9.1f %s\n", what, f.median, unit, f.p95, unit);
}

// Wall time of a whole process, start-up included. A program that can't start, runs past ten
// minutes or exits with a non-zero code yields -1, which can't be mistaken for a time.
double timeProcess(const QString& program, const QStringList& arguments) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void benchHeic(const QTemporaryDir& dir, int runs) {
    const QString heic = dir.filePath("photo.heic");
    // A camera's 12 megapixels in 512-pixel tiles, with detail to code.
    QImage picture = test::quadrantImage(QSize(4032, 3024));
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = (y * 13) % 11; x < picture.width(); x += 11)
            picture.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, (x + y) & 255));
    test::HeicGridSpec spec;
    spec.threads = 8;
    if (!test::writeGridHeic(heic, picture, spec)) {
        std::fprintf(stderr, "could not write the HEIC\n");
        return;
    }
    QFile file(heic);
    file.open(QIODevice::ReadOnly);
    // Read before timing: our figure covers bytes in memory to JPEG bytes, while heif-convert's
    // also covers its start-up and file access.
    const QByteArray bytes = file.readAll();
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // A new context per run, so its construction counts. Quality 0.8 corresponds to the tool's
        // -q 80.
        const std::optional<QByteArray> jpeg = CIContext().jpegRepresentation(bytes, 0.8);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!jpeg)
            std::fprintf(stderr, "jpegRepresentation failed\n");
        const double t = timeProcess("heif-convert", {"-q", "80", heic, dir.filePath("out.jpg")});
        // Failed runs are left out. If the tool is missing, the vector stays empty, its median is
        // 0 and the ratio below isn't printed.
        if (t >= 0)
            theirs.push_back(t);
    }
    const Figures a = figures(ours);
    const Figures b = figures(theirs);
    print("jpegRepresentation, 12 MP grid HEIC", a);
    print("heif-convert -q 80, same file", b);
    if (b.median > 0)
        std::printf("%-48s %.2f (goal: at most 1.2)\n", "ratio of medians", a.median / b.median);
}

// The source lies in memory, so reading it doesn't load the disk being measured. It needs mib of
// room in /dev/shm and up to twice that on the disk, since our copy is still there while cp writes
// its own.
void benchCopy(const QString& buildFolder, int mib, int runs) {
    QTemporaryDir memory(QStringLiteral("/dev/shm/vorla-bench-XXXXXX"));
    QTemporaryDir disk(buildFolder + QStringLiteral("/media-bench-XXXXXX"));
    if (!memory.isValid() || !disk.isValid()) {
        std::fprintf(stderr, "no folders for the copy\n");
        return;
    }
    const QString source = memory.filePath("video.mov");
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, 'v');
        for (int i = 0; i < mib; ++i) {
            // Each pass changes one more byte and earlier changes stay: after i = 2 the chunk
            // starts with 0, 1, 2. The surrounding block closes the file, and so flushes it,
            // before the first copy.
            chunk[i % chunk.size()] = char(i);
            file.write(chunk);
        }
    }
    std::vector<double> ours;
    std::vector<double> cp;
    std::vector<double> cpSync;
    // Each copy starts on a quiet disk: the write-back of the one before
    // would otherwise land in the next one's sync.
    const auto settle = [] { QProcess::execute("sync", {}); };
    for (int i = 0; i < runs; ++i) {
        // Empties the folder of the previous run's files, so no old copy is in the way. This comes
        // before settle() so that the deletions are written back outside the timing too.
        QDir(disk.path()).removeRecursively();
        QDir().mkpath(disk.path());
        settle();
        QElapsedTimer timer;
        timer.start();
        const FileTransferResult result =
            FileTransfer(FileTransfer::Mode::copy, disk.path()).run({FilePath(source)});
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (result.status != FileTransferResult::Status::done)
            std::fprintf(stderr, "transfer failed: %s\n", qPrintable(result.error));
        const QString target = disk.filePath("cp.mov");
        QFile::remove(target);
        settle();
        cp.push_back(timeProcess("cp", {source, target}));
        QFile::remove(target);
        settle();
        // Arguments after the script start at $0, so $0 is the source and $1 the target, and paths
        // with spaces survive. The && lets a failed cp show in the exit code.
        cpSync.push_back(
            timeProcess("sh", {"-c", "cp \"$0\" \"$1\" && sync \"$1\"", source, target}));
    }
    const Figures a = figures(ours);
    const Figures b = figures(cp);
    const Figures c = figures(cpSync);
    const QByteArray label = QByteArray::number(mib) + " MiB, /dev/shm to the build's disk";
    std::printf("%s\n", label.constData());
    print("  FileTransfer copy (synced, linked into place)", a);
    print("  cp", b);
    print("  cp + sync FILE", c);
    // Converts MiB to decimal megabytes and milliseconds to seconds: 2048 MiB in 2000 ms is 2147.5
    // / 2, about 1074 MB/s.
    std::printf("%-48s %.0f / %.0f / %.0f MB/s\n", "  throughput (ours / cp / cp+sync)",
                mib * 1.048576 / (a.median / 1000), mib * 1.048576 / (b.median / 1000),
                mib * 1.048576 / (c.median / 1000));
    // Speeds are the inverse of times, so the other tool's time is on top and higher is better:
    // 800 ms for cp against our 1000 ms gives 0.80.
    std::printf("%-48s %.2f and %.2f (goal: at least 0.8)\n", "  speed against cp, cp + sync",
                b.median / a.median, c.median / a.median);
}

void benchFirstFrame(const QTemporaryDir& dir, int runs) {
    const QString clip = dir.filePath("1080p.mp4");
    if (QProcess::execute(
            "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                       "-t", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p", clip}) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return;
    }
    ApplicationWindow window;
    window.resize(1920, 1080);
    auto* screen = new UIViewController;
    window.setCentralWidget(screen->pageWidget());
    screen->setParent(&window);
    window.show();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        // Started before the controller exists, so creating the player and opening the clip count
        // as well as presenting. The window is already shown and isn't part of it.
        QElapsedTimer timer;
        timer.start();
        auto* controller = new AVPlayerViewController;
        controller->setPlayer(std::make_unique<AVPlayer>(
            std::make_shared<AVPlayerItem>(AVURLAsset::make(QUrl::fromLocalFile(clip)))));
        // Becomes null when the controller is destroyed, which lets the callback and both loops
        // notice that it has gone.
        QPointer<AVPlayerViewController> shown(controller);
        screen->present(controller, false, [shown] {
            if (shown != nullptr)
                shown->player()->play();
        });
        // Ends the wait after ten seconds, so a run without a frame is recorded at roughly 10,000
        // ms.
        QDeadlineTimer deadline(10000);
        while (shown != nullptr && shown->shownFrame().isNull() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Until the frame is painted.
        QCoreApplication::processEvents();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        controller->dismiss(false);
        // The next run starts only once this controller has been destroyed, so two players never
        // overlap.
        while (shown != nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    print("player: first 1080p frame after presenting", figures(ms));
    std::printf("%-48s 500 ms\n", "  goal");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QStringList arguments = application.arguments();
    int copyMib = 2048;
    int runs = 5;
    // Stops one short of the end, so an option without a value is ignored. A value that isn't a
    // number reads as 0, which --runs raises to 1.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--copy-mib")
            copyMib = arguments[i + 1].toInt();
        if (arguments[i] == "--runs")
            runs = std::max(1, arguments[i + 1].toInt());
    }
    QTemporaryDir dir;
    benchHeic(dir, runs);
    // The copy is capped at three runs: --runs 10 gives ten for the other two parts and three
    // here.
    benchCopy(QCoreApplication::applicationDirPath(), copyMib, std::min(runs, 3));
    benchFirstFrame(dir, runs);
    return 0;
}
