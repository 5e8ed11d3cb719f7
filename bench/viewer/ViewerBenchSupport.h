#pragma once
// What the viewer's screen benchmarks share: medians, the load average beside
// each printed row, an event loop spun without sleeping, a photo-like picture
// and a 1920 x 1080 window with a plain screen at the root of its navigation
// controller, as the map screen is. Main thread only.

#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace vorla::bench {

inline constexpr QSize windowSize(1920, 1080);

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double load() {
    double average[3] = {-1, -1, -1};
    getloadavg(average, 3);
    return average[0];
}

inline void printRow(const char* name, double value, const char* unit, const char* goal) {
    std::printf("%-62s %9.2f %-3s %-22s (load %.1f)\n", name, value, unit, goal, load());
}

// A row with its goal and whether the figure meets it.
inline void printGoalRow(const char* name, double value, const char* unit, const char* goal,
                         bool met) {
    std::printf("%-62s %9.2f %-3s %-22s %-6s (load %.1f)\n", name, value, unit, goal,
                met ? "met" : "MISSED", load());
}

// Spins the event loop without sleeping, so that the time measured is the
// work's and not a poll interval's.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// A gently varying picture with grain, so that its JPEG costs what a photo's does.
inline QImage photoLikeImage(QSize size, quint32 seed) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 29) - 4;
            const double u = double(x) / size.width();
            const double v = double(y) / size.height();
            const double wave = std::sin(u * 9.0 + std::cos(v * 5.0) * 2.0);
            line[x] = qRgb(std::clamp(int(120 + 80 * wave + 40 * v) + grain, 0, 255),
                           std::clamp(int(110 + 60 * std::cos(v * 7.0 - u * 3.0)) + grain, 0, 255),
                           std::clamp(int(90 + 100 * u * v + 30 * wave) + grain, 0, 255));
        }
    }
    return image;
}

// The shown window with a plain screen at the root of its navigation controller.
struct BenchWindow {
    UIViewController* root = new UIViewController;
    UINavigationController* navigation = new UINavigationController(root);
    ApplicationWindow* window = new ApplicationWindow;

    BenchWindow() {
        window->resize(windowSize);
        UIApplication::shared().setRootViewController(window, navigation);
        window->show();
        spinUntil([&] { return window->isVisible() && root->viewport(); });
        QCoreApplication::processEvents();
    }
    ~BenchWindow() {
        delete window;
        QCoreApplication::processEvents();
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;
    // Pops the top screen without animation and waits until it is gone.
    void pop() {
        QPointer<UIViewController> gone = navigation->topViewController();
        navigation->popViewController(false);
        spinUntil([&] { return gone.isNull() && !navigation->isTransitioning(); });
    }
};

}  // namespace vorla::bench
