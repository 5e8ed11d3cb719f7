// Frames per second of a 4096 x 4096 contents image drawn through a tilted
// perspective (zoom 2, tilt swept between 25 and 50 degrees, an offset that
// moves every frame) into a 1920 x 1080 viewport, for the raster viewport and,
// where an OpenGL context can be made, the OpenGL one. The two kinds take turns
// for several rounds; the medians are printed with the Qt platform and the
// OpenGL renderer. Each frame is painted and flushed synchronously (repaint),
// and an OpenGL frame is waited for (glFinish), so a figure is the real cost of
// a frame.
//
// The raster viewport is measured twice per round: as the layer draws (a
// tilted image row by row) and with VORLA_PERSPECTIVE_ROWS=0 (the image in one
// drawImage call through the projection), so that the two figures come from
// the same run.
//
// The contents image is given once; after the run the program checks that the
// layer still holds the very same pixels (no copy on the CPU side) and prints
// the first OpenGL frame's time, which includes the image's upload into a
// texture.
//
// Usage: ui_bench [SECONDS_PER_ROUND [ROUNDS]]
// One core, offscreen:  QT_QPA_PLATFORM=offscreen taskset -c 2 ui_bench
// One core, under Xvfb: xvfb-run -s "-screen 0 1920x1080x24" taskset -c 2 ui_bench

#include "platform/ui/CATransform3D.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using vorla::UIView;
using vorla::UIViewport;

constexpr int contentsSide = 4096;
constexpr int windowWidth = 1920;
constexpr int windowHeight = 1080;
constexpr double zoom = 2;

// A pattern with detail at every scale, so that filtering does real work.
QImage makeContents() {
    QImage image(contentsSide, contentsSide, QImage::Format_RGB32);
    for (int y = 0; y < contentsSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < contentsSide; ++x) {
            int cell = ((x >> 6) + (y >> 6)) & 1;
            line[x] = qRgb((x * 255) / contentsSide, (y * 255) / contentsSide,
                           cell != 0 ? 200 : ((x ^ y) & 0xff));
        }
    }
    return image;
}

// Zoom, tilt about the x axis and perspective (m34 = -0.002), applied to a
// map point after the offset.
vorla::CATransform3D tilted(double degrees, QPointF offset) {
    vorla::CATransform3D t = vorla::CATransform3DIdentity;
    t.m34 = -0.002;
    t = vorla::CATransform3DRotate(t, degrees * std::numbers::pi / 180, 1, 0, 0);
    t = vorla::CATransform3DScale(t, zoom, zoom, 1);
    return vorla::CATransform3DTranslate(t, offset.x(), offset.y(), 0);
}

struct Stage {
    std::unique_ptr<QWidget> window;
    UIViewport* viewport = nullptr;
    UIView* map = nullptr;
    long frame = 0;
};

Stage makeStage(UIViewport::Kind kind, const QImage& contents) {
    Stage stage;
    stage.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(stage.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    stage.viewport = new UIViewport(kind);
    layout->addWidget(stage.viewport);
    stage.window->resize(windowWidth, windowHeight);
    stage.window->show();
    QElapsedTimer waited;
    waited.start();
    while (stage.window->windowHandle() == nullptr || !stage.window->windowHandle()->isExposed()) {
        if (waited.elapsed() > 5000) {
            std::fprintf(stderr, "the window was not exposed\n");
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    UIView* root = stage.viewport->rootView();
    root->setBackgroundColor(Qt::black);
    stage.map = new UIView(QRectF(0, 0, contentsSide, contentsSide));
    stage.map->setCenter(QPointF(windowWidth / 2.0, windowHeight / 2.0));
    stage.map->layer()->setContents(contents);
    root->addSubview(stage.map);
    return stage;
}

void finishGL(Stage& stage) {
    auto* gl = qobject_cast<QOpenGLWidget*>(stage.viewport->viewport());
    if (gl == nullptr || gl->context() == nullptr)
        return;
    gl->makeCurrent();
    gl->context()->functions()->glFinish();
    gl->doneCurrent();
}

// One frame: a new tilt and offset, painted and flushed now.
double drawFrame(Stage& stage) {
    QElapsedTimer timer;
    timer.start();
    double phase = double(stage.frame++) * 0.05;
    double degrees = 37.5 - 12.5 * std::cos(phase);
    QPointF offset(400 * std::sin(phase * 0.7), 300 * std::cos(phase * 0.9));
    stage.map->layer()->setTransform(tilted(degrees, offset));
    stage.viewport->viewport()->repaint();
    finishGL(stage);
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e9;
}

// This process's processor time in seconds (all its threads).
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Rate {
    double wall = 0;       // frames per second of elapsed time
    double processor = 0;  // frames per second of this process's processor time
};

// On a busy machine the elapsed-time figure includes waiting for the core;
// the processor-time figure is what the frames themselves cost.
Rate framesPerSecond(Stage& stage, double seconds) {
    QElapsedTimer timer;
    timer.start();
    double startProcessor = processorSeconds();
    long frames = 0;
    while (double(timer.nsecsElapsed()) / 1e9 < seconds) {
        drawFrame(stage);
        ++frames;
    }
    Rate rate;
    rate.wall = double(frames) / (double(timer.nsecsElapsed()) / 1e9);
    rate.processor = double(frames) / std::max(1e-9, processorSeconds() - startProcessor);
    return rate;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (seconds <= 0)
        seconds = 3.0;
    if (rounds <= 0)
        rounds = 5;

    const QImage contents = makeContents();
    const uchar* pixels = contents.constBits();
    QString platform = QGuiApplication::platformName();
    // The offscreen platform has no OpenGL windows worth measuring.
    bool withGL = platform != QLatin1String("offscreen") && UIViewport::openGLAvailable();

    std::printf("platform %s, window %dx%d, contents %dx%d, zoom %.0f, tilt 25-50 degrees\n",
                qPrintable(platform), windowWidth, windowHeight, contentsSide, contentsSide, zoom);
    if (withGL)
        std::printf("OpenGL renderer: %s\n", qPrintable(UIViewport::openGLRenderer()));
    else
        std::printf("OpenGL: not measured here\n");

    Stage raster = makeStage(UIViewport::Kind::raster, contents);
    Stage gl;
    double firstGLFrame = 0;
    if (withGL) {
        gl = makeStage(UIViewport::Kind::openGL, contents);
        firstGLFrame = drawFrame(gl);
    }
    // Warm up (caches, first-use allocations).
    framesPerSecond(raster, 0.5);
    if (withGL)
        framesPerSecond(gl, 0.5);

    std::vector<double> rasterFps, rasterProcessorFps;
    std::vector<double> directFps, directProcessorFps;
    std::vector<double> glFps, glProcessorFps;
    for (int round = 0; round < rounds; ++round) {
        qputenv("VORLA_PERSPECTIVE_ROWS", "0");
        Rate rate = framesPerSecond(raster, seconds);
        qunsetenv("VORLA_PERSPECTIVE_ROWS");
        directFps.push_back(rate.wall);
        directProcessorFps.push_back(rate.processor);
        std::printf("round %d: raster in one call %.1f fps (%.1f per processor second)", round + 1,
                    rate.wall, rate.processor);
        rate = framesPerSecond(raster, seconds);
        rasterFps.push_back(rate.wall);
        rasterProcessorFps.push_back(rate.processor);
        std::printf(", raster %.1f fps (%.1f per processor second)", rate.wall, rate.processor);
        if (withGL) {
            rate = framesPerSecond(gl, seconds);
            glFps.push_back(rate.wall);
            glProcessorFps.push_back(rate.processor);
            std::printf(", opengl %.1f fps (%.1f per processor second)", rate.wall, rate.processor);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("median raster in one call: %.1f fps (%.1f per processor second)\n",
                median(directFps), median(directProcessorFps));
    std::printf("median raster: %.1f fps (%.1f per processor second)\n", median(rasterFps),
                median(rasterProcessorFps));
    if (withGL) {
        std::printf("median opengl: %.1f fps (%.1f per processor second)\n", median(glFps),
                    median(glProcessorFps));
        std::printf("first OpenGL frame (with the texture upload): %.1f ms\n", firstGLFrame * 1000);
    }
    std::printf("default viewport: %s\n",
                UIViewport::defaultKind() == UIViewport::Kind::openGL ? "opengl" : "raster");
    bool shared = raster.map->layer()->contents().constBits() == pixels &&
                  (!withGL || gl.map->layer()->contents().constBits() == pixels);
    std::printf("contents image shared, not copied: %s\n", shared ? "yes" : "NO");
    return shared ? 0 : 1;
}
