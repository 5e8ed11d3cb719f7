#include "DispatchQueue.h"

#include "DispatchAfterTimer.h"
#include "DispatchPool.h"
#include "DispatchSemaphore.h"
#include "ThreadHandOver.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QtDebug>

#include <array>
#include <deque>
#include <mutex>
#include <thread>

namespace vorla {

namespace {

// Before the application object exists, the thread that loaded the program
// (the one that runs static initialisation) is the main thread.
const std::thread::id loadingThread = std::this_thread::get_id();

// The hand-over of a `sync` that cannot run inline: the waiting thread counts
// as blocked in the pool (the semaphore says so) while the block runs.
void asyncAndWait(DispatchQueue& queue, const DispatchQueue::Block& block) {
    DispatchSemaphore done;
    queue.async([&] {
        block();
        done.signal();
    });
    done.wait();
}

class MainQueue final : public DispatchQueue {
  public:
    MainQueue() : DispatchQueue("vorla.main") {}

    void async(Block block) override {
        if (!block)
            return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            qWarning("DispatchQueue: no application object; a main-queue block is dropped");
            return;
        }
        // Queued calls to one receiver are delivered in the order posted.
        QMetaObject::invokeMethod(app, handedOver(std::move(block)), Qt::QueuedConnection);
    }

    void sync(const Block& block) override {
        if (isMainThread()) {
            block();
            return;
        }
        asyncAndWait(*this, block);
    }
};

class GlobalQueue final : public DispatchQueue {
  public:
    GlobalQueue(std::string label, DispatchQoS qos) : DispatchQueue(std::move(label)), qos_(qos) {}

    void async(Block block) override { DispatchPool::shared().submit(qos_, std::move(block)); }

    // A concurrent queue has no order to keep, so the caller's thread runs it.
    void sync(const Block& block) override { block(); }

  private:
    DispatchQoS qos_;
};

// The blocks of a serial queue wait in its own list; at most one drain task
// for the queue is in the pool at a time, which is what makes it serial.
class SerialQueue final : public DispatchQueue {
  public:
    SerialQueue(std::string label, DispatchQoS qos)
        : DispatchQueue(std::move(label)), state_(std::make_shared<State>(qos)) {}

    void async(Block block) override {
        if (block)
            State::enqueue(state_, std::move(block));
    }

    void sync(const Block& block) override {
        if (State::current == state_.get()) {
            // Waiting here for our own turn would never end.
            qWarning("DispatchQueue: sync on serial queue \"%s\" from its own block runs inline",
                     label().c_str());
            block();
            return;
        }
        asyncAndWait(*this, block);
    }

  private:
    struct State {
        explicit State(DispatchQoS q) : qos(q) {}

        static void enqueue(const std::shared_ptr<State>& state, Block block) {
            {
                std::lock_guard lock(state->mutex);
                state->blocks.push_back(std::move(block));
                if (state->scheduled)
                    return;
                state->scheduled = true;
            }
            schedule(state);
        }

        static void schedule(const std::shared_ptr<State>& state) {
            DispatchPool::shared().submit(state->qos, [state] { drain(state); });
        }

        // Runs a bounded batch, then goes back into the pool, so that a busy
        // serial queue does not keep a thread from the other queues' blocks.
        static void drain(const std::shared_ptr<State>& state) {
            constexpr int batch = 16;
            for (int i = 0; i < batch; ++i) {
                Block block;
                {
                    std::lock_guard lock(state->mutex);
                    if (state->blocks.empty()) {
                        state->scheduled = false;
                        return;
                    }
                    block = std::move(state->blocks.front());
                    state->blocks.pop_front();
                }
                State* outer = current;
                current = state.get();
                block();
                current = outer;
            }
            {
                std::lock_guard lock(state->mutex);
                if (state->blocks.empty()) {
                    state->scheduled = false;
                    return;
                }
            }
            schedule(state);
        }

        static thread_local State* current;

        const DispatchQoS qos;
        std::mutex mutex;
        std::deque<Block> blocks;
        bool scheduled = false;
    };

    std::shared_ptr<State> state_;
};

thread_local SerialQueue::State* SerialQueue::State::current = nullptr;

}  // namespace

DispatchQueue& DispatchQueue::main() {
    // Leaked on purpose, like the pool: blocks may use it during exit.
    static auto* queue = new MainQueue;
    return *queue;
}

DispatchQueue& DispatchQueue::global(DispatchQoS qos) {
    static auto* queues = new std::array<GlobalQueue, 5>{
        GlobalQueue("vorla.global.background", DispatchQoS::background),
        GlobalQueue("vorla.global.utility", DispatchQoS::utility),
        GlobalQueue("vorla.global.default", DispatchQoS::defaultQoS),
        GlobalQueue("vorla.global.userInitiated", DispatchQoS::userInitiated),
        GlobalQueue("vorla.global.userInteractive", DispatchQoS::userInteractive),
    };
    int index = static_cast<int>(qos);
    if (index < 0 || index >= 5)
        index = static_cast<int>(DispatchQoS::defaultQoS);
    return (*queues)[index];
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label, DispatchQoS qos) {
    return std::make_shared<SerialQueue>(std::move(label), qos);
}

bool DispatchQueue::isMainThread() {
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == loadingThread;
}

void DispatchQueue::runQueuedMainBlocks() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && isMainThread())
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
}

void DispatchQueue::async(const std::shared_ptr<DispatchWorkItem>& item) {
    if (!item)
        return;
    async([item] { item->perform(); });
}

void DispatchQueue::asyncAfter(double seconds, Block block) {
    if (!(seconds > 0)) {
        async(std::move(block));
        return;
    }
    // A serial queue is kept alive until the block is on it; the main and
    // global queues live for the whole run.
    DispatchAfterTimer::shared().schedule(seconds, this, weak_from_this().lock(), std::move(block));
}

void DispatchQueue::asyncAfter(double seconds, const std::shared_ptr<DispatchWorkItem>& item) {
    if (!item)
        return;
    asyncAfter(seconds, [item] { item->perform(); });
}

}  // namespace vorla
