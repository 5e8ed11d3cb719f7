#include "platform/system/TerminationSignals.h"

#include "platform/system/DebugLog.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>

namespace vorla {

namespace {

constexpr int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The two ends of the pipe from the handler to the main thread; -1 while no
// object watches. A handler may only make async-signal-safe calls, so it
// writes one byte, and the main thread's notifier does the rest.
std::atomic<int> writeEnd{-1};
int readEnd = -1;

extern "C" void noteSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    const int end = writeEnd.load();
    if (end >= 0)
        (void)!write(end, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onRequest)
    : onRequest_(std::move(onRequest)) {
    int ends[2];
    if (writeEnd.load() >= 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        debugLog(QStringLiteral("TerminationSignals: the signals keep their default"));
        return;
    }
    writeEnd = ends[0];
    readEnd = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::takeRequest);
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the first signal is taken here, a second one has its
    // default effect.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i) {
        if (sigaction(watchedSignals[i], nullptr, &previous_[i]) != 0 ||
            previous_[i].sa_handler == SIG_IGN)
            continue;
        taken_[i] = sigaction(watchedSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i)
        if (taken_[i])
            sigaction(watchedSignals[i], &previous_[i], nullptr);
    notifier_.reset();
    ::close(writeEnd.load());
    ::close(readEnd);
    writeEnd = -1;
    readEnd = -1;
}

void TerminationSignals::takeRequest() {
    char bytes[16];
    (void)!read(readEnd, bytes, sizeof bytes);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i)
        if (taken_[i])
            sigaction(watchedSignals[i], &fallback, nullptr);
    debugLog(QStringLiteral("TerminationSignals: asked to quit"));
    if (onRequest_)
        onRequest_();
}

}  // namespace vorla
