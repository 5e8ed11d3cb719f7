/*
 * A timer reads the pressure file, and `poll` passes the value through a gate with two thresholds
 * before `warn_` runs. The gap between them keeps a value that hovers around the upper one from
 * warning again and again.
 */
#include "platform/ui/MemoryPressureMonitor.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MediaTime.h"
#include "platform/ui/UIApplication.h"

#include <QFile>

namespace vorla {

MemoryPressureMonitor::MemoryPressureMonitor(QString path, Warn warn)
    : path_(std::move(path)), warn_(std::move(warn)) {
    if (!warn_)
        warn_ = [] { UIApplication::shared().postMemoryWarning(); };
    timer_.setInterval(pollMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(mediaTime()); });
}

void MemoryPressureMonitor::start() {
    timer_.start();
}

void MemoryPressureMonitor::stop() {
    timer_.stop();
}

std::optional<double> MemoryPressureMonitor::someAverage10(const QByteArray& text) {
    for (const QByteArray& line : text.split('\n')) {
        QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields.front() != "some")
            continue;
        // For "some avg10=0.12 avg60=0.05" this gives 0.12; lines that start with another word are
        // passed over.
        for (const QByteArray& field : fields) {
            if (!field.startsWith("avg10="))
                continue;
            bool ok = false;
            double value = field.mid(6).toDouble(&ok);
            if (ok)
                return value;
        }
    }
    return std::nullopt;
}

void MemoryPressureMonitor::poll(double now) {
    QFile file(path_);
    std::optional<double> value;
    // The pressure files report a size of 0; they are read as a stream.
    if (file.open(QIODevice::ReadOnly))
        value = someAverage10(file.readAll());
    if (!value) {
        if (!missingLogged_) {
            missingLogged_ = true;
            debugLog(
                QStringLiteral("Memory pressure: %1 gives no \"some avg10\"; no memory warnings")
                    .arg(path_));
        }
        return;
    }
    if (*value < rearmBelow)
        fellBelow_ = true;
    // The first high reading can warn at once, given the members' initial values. A warning held
    // back by the interval is not lost: with 12 at 0 s, 1 at 10 s and 12 from 20 s on, the second
    // one comes at 30 s.
    if (*value >= warnAt && fellBelow_ && now - lastWarning_ >= minimumInterval) {
        fellBelow_ = false;
        lastWarning_ = now;
        warn_();
    }
}

}  // namespace vorla
