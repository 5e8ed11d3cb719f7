#pragma once
// A request from outside the window to end the program: SIGTERM (the desktop
// session ending, `kill`), SIGINT (Ctrl+C in the terminal the program was
// started from) or SIGHUP (that terminal closed). Their default ends the
// process at once, losing what quitting saves; while an object of this class
// lives, each calls `onRequest` on the main thread instead, where the
// program quits as File > Quit does. After the first, each of them has its
// default effect again, so a program that hangs while it quits can still be
// ended. A signal the process was started ignoring (SIGHUP under nohup)
// stays ignored.
//
// Create on the main thread, after the application object, one at a time;
// its destruction puts the previous handlers back.

#include <QObject>

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace vorla {

class TerminationSignals : public QObject {
  public:
    explicit TerminationSignals(std::function<void()> onRequest);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the handlers are in place (false when the process could not
    // make the pipe the handler writes to).
    bool isWatching() const { return notifier_ != nullptr; }

  private:
    void takeRequest();

    std::function<void()> onRequest_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[3]{};
    bool taken_[3]{};
};

}  // namespace vorla
