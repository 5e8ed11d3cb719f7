#pragma once
// The benchmarks' main loop while they wait for the work they measure.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace vorla::bench {

// Turns the main loop until `done` holds, sleeping between events as the
// program's own loop does: a loop that polls without waiting would take a
// whole core from the work measured on the other. A 1 ms tick wakes it to
// look at `done`, which may be set by another thread. False when `seconds`
// (if positive) pass first.
inline bool runMainLoopUntil(const std::function<bool()>& done, double seconds = 0) {
    QTimer tick;
    tick.start(1);
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (seconds > 0 && double(timer.elapsed()) > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace vorla::bench
