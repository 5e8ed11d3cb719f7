#pragma once
// Memory warnings from the kernel's pressure stall information: the file
// "/proc/pressure/memory" is read every 2 seconds; when its "some avg10" value
// reaches 10 (per cent of time stalled on memory over the last 10 s) the
// application posts a memory warning to every loaded controller. The next
// warning needs the value to have fallen below 2 and 30 seconds to have
// passed since the last one. Without the file there are no warnings (logged
// once).
//
// Main thread only. `poll` is public so that tests can drive it with a file
// and a clock of their own.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace vorla {

class MemoryPressureMonitor : public QObject {
  public:
    using Warn = std::function<void()>;

    // Reads `path`; `warn` runs for each warning (default: the application's
    // memory warning).
    explicit MemoryPressureMonitor(QString path = QStringLiteral("/proc/pressure/memory"),
                                   Warn warn = {});

    void start();
    void stop();
    // One reading at media time `now`.
    void poll(double now);

    // The "some avg10" value of a pressure file's text; none when absent.
    static std::optional<double> someAverage10(const QByteArray& text);

    static constexpr double warnAt = 10;
    static constexpr double rearmBelow = 2;
    static constexpr double minimumInterval = 30;
    static constexpr int pollMilliseconds = 2000;

  private:
    QString path_;
    Warn warn_;
    QTimer timer_;
    bool fellBelow_ = true;
    double lastWarning_ = -1e18;
    bool missingLogged_ = false;
};

}  // namespace vorla
