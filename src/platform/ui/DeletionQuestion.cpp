/*
 * Asks the user to confirm a deletion on behalf of a worker thread, which blocks until the answer
 * is in. The handler registers a question in shared state, queues the alert on the main thread and
 * waits; a button, the alert's end, the window's closing or the shutdown of the object or
 * application then supplies the answer. Several of these can fire for one question, and the first
 * one counts. Every way out other than the confirming button answers no, because an unanswered
 * question would leave the worker waiting for good.
 */
#include "platform/ui/DeletionQuestion.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadHandOver.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace vorla {

namespace {

// One question in flight: the library's thread waits on it, the main thread
// answers it once; later answers are ignored.
struct Pending {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<bool> answer;

    void give(bool yes) {
        {
            std::lock_guard lock(mutex);
            if (answer)
                return;
            answer = yes;
        }
        answered.notify_all();
    }
    // The predicate covers spurious wake-ups and an answer given before the wait began.
    bool wait() {
        std::unique_lock lock(mutex);
        answered.wait(lock, [this] { return answer.has_value(); });
        return *answer;
    }
};

// Watches the window while its alert is up: closing, hiding or destroying it
// answers no and takes the alert away.
class WindowWatch : public QObject {
  public:
    WindowWatch(QWidget* window, std::shared_ptr<Pending> pending, UIAlertController* alert)
        : window_(window), pending_(std::move(pending)), alert_(alert) {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { refuse(); });
    }
    ~WindowWatch() override {
        // The pointer is null once the window has been destroyed, so there may be nothing left to
        // detach from.
        if (window_ != nullptr)
            window_->removeEventFilter(this);
    }
    void refuse() {
        // The answer comes before the alert is dismissed, so the worker is released even if the
        // alert is already gone. The cancel handler's own no is then ignored.
        pending_->give(false);
        if (alert_ != nullptr)
            alert_->choose(cancelIndex);
    }
    // The position of Cancel in showAlert, where the confirming action is added first as 0.
    // Reordering the actions there would make a refusal confirm the deletion.
    static constexpr int cancelIndex = 1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A minimised window (a spontaneous hide) keeps its alert.
        const bool closing = event->type() == QEvent::Close ||
                             (event->type() == QEvent::Hide && !event->spontaneous());
        if (watched == window_ && closing)
            refuse();
        // The event is only observed, so the window still closes or hides as usual.
        return false;
    }

  private:
    QPointer<QWidget> window_;
    std::shared_ptr<Pending> pending_;
    QPointer<UIAlertController> alert_;
};

}  // namespace

struct DeletionQuestion::State {
    std::mutex mutex;
    bool closed = false;
    std::vector<std::weak_ptr<Pending>> pending;
    QPointer<UIAlertController> alert;  // main thread only

    // Answers no to every question in flight and to all later ones.
    void close() {
        std::vector<std::weak_ptr<Pending>> open;
        {
            std::lock_guard lock(mutex);
            closed = true;
            // Taken out under the lock and answered after it is released, so the state's mutex is
            // not held while the questions' own mutexes are locked.
            open.swap(pending);
        }
        for (const auto& weak : open) {
            if (auto question = weak.lock())
                question->give(false);
        }
    }
    bool enlist(const std::shared_ptr<Pending>& question) {
        std::lock_guard lock(mutex);
        // Tested under the same lock that close() takes: a question is either in the list that
        // close() answers or refused here, so none slips between.
        if (closed)
            return false;
        // Answered questions leave expired entries behind; clearing them here keeps the list from
        // growing.
        std::erase_if(pending, [](const std::weak_ptr<Pending>& weak) { return weak.expired(); });
        pending.push_back(question);
        return true;
    }
    bool isClosed() {
        std::lock_guard lock(mutex);
        return closed;
    }
};

namespace {

void showAlert(const std::shared_ptr<DeletionQuestion::State>& state,
               const std::shared_ptr<Pending>& question, const QVector<PHAsset>& assets) {
    // The state may have closed between queueing this block and running it.
    if (state->isClosed())
        return question->give(false);
    QWidget* window = UIApplication::shared().window();
    UIViewController* presenter = UIApplication::shared().visibleViewController();
    if (window == nullptr || !window->isVisible() || presenter == nullptr) {
        debugLog("DeletionQuestion: no window to ask in; nothing is deleted");
        return question->give(false);
    }
    auto* alert = new UIAlertController(DeletionQuestion::questionText(assets), QString(),
                                        UIAlertControllerStyle::alert);
    alert->addAction({NSLocalizedString(QStringLiteral("Move to Trash")),
                      UIAlertActionStyle::destructive,
                      [question](const UIAlertAction&) { question->give(true); }});
    alert->addAction({NSLocalizedString(QStringLiteral("Cancel")), UIAlertActionStyle::cancel,
                      [question](const UIAlertAction&) { question->give(false); }});
    // An alert that goes without an answer (its presenter was busy and
    // dropped it, or it was taken down with its window) says no. The chosen
    // action's handler runs before the alert is deleted.
    QObject::connect(alert, &QObject::destroyed, [question] { question->give(false); });
    auto* watch = new WindowWatch(window, question, alert);
    // The watch has no parent, so its lifetime is tied to the alert.
    QObject::connect(alert, &QObject::destroyed, watch, &QObject::deleteLater);
    state->alert = alert;
    presenter->present(alert, true);
}

}  // namespace

DeletionQuestion::DeletionQuestion() : state_(std::make_shared<State>()) {
    // Blocks queued when the event loop ends never run: whoever still waits
    // is answered here.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // A weak pointer, so that the connection, which lasts as long as the application, does not
        // keep the state alive.
        std::weak_ptr<State> weak = state_;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [weak] {
            if (auto state = weak.lock())
                state->close();
        });
    }
}

DeletionQuestion::~DeletionQuestion() {
    // Waiting threads are released first, then an alert still on screen is cancelled.
    state_->close();
    if (state_->alert != nullptr)
        state_->alert->choose(WindowWatch::cancelIndex);
}

PHPhotoLibrary::DeletionConfirmation DeletionQuestion::handler() const {
    // The handler shares ownership of the state and can outlive this object; once the state is
    // closed, it answers no to any deletion that is not empty.
    return [state = state_](const QVector<PHAsset>& assets) {
        if (assets.isEmpty())
            return true;
        // The alert needs the main thread's event loop, so waiting here would block the very
        // thread that has to answer.
        if (DispatchQueue::isMainThread()) {
            debugLog("DeletionQuestion: asked on the main thread, which cannot wait; no");
            return false;
        }
        auto question = std::make_shared<Pending>();
        if (!state->enlist(question))
            return false;
        DispatchQueue::main().async(
            handedOver([state, question, assets] { showAlert(state, question, assets); }));
        // The local pointer keeps the question alive during the wait, since the state holds only a
        // weak one.
        return question->wait();
    };
}

QString DeletionQuestion::questionText(const QVector<PHAsset>& assets) {
    if (assets.size() == 1) {
        return assets.front().mediaType() == PHAssetMediaType::video
                   ? NSLocalizedString(QStringLiteral("Move this video to the trash?"))
                   : NSLocalizedString(QStringLiteral("Move this photo to the trash?"));
    }
    QString several = NSLocalizedString(QStringLiteral("Move these %d items to the trash?"));
    several.replace(QStringLiteral("%d"), QString::number(assets.size()));
    return several;
}

UIAlertController* DeletionQuestion::currentAlert() const {
    return state_->alert;
}

}  // namespace vorla
