#pragma once
// Helpers shared by the tests: waiting on a condition while the main event
// loop runs, instead of sleeping.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace vorla::test {

// Runs the main event loop until `done` returns true or `timeoutMs` passes;
// returns the last value of `done`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace vorla::test
