/*
 * Plays a download of a set number of steps without any network. One mutex guards the settings and
 * counters, and one condition variable carries news both ways: a fetch announces the step it has
 * reached, and a test releases held steps or lifts the gate. Each fetch copies the step count and
 * failure settings at its start, while the gate and the releases are read live at each step.
 */
#include "platform/imagemanager/FakeRemoteOriginalsProvider.h"

#include <chrono>

namespace vorla {

void FakeRemoteOriginalsProvider::setRemoteIdentifiers(QSet<QString> identifiers) {
    std::lock_guard lock(mutex_);
    remote_ = std::move(identifiers);
}

void FakeRemoteOriginalsProvider::setSteps(int steps) {
    std::lock_guard lock(mutex_);
    steps_ = std::max(1, steps);
}

void FakeRemoteOriginalsProvider::failAtStep(int step, QString error) {
    std::lock_guard lock(mutex_);
    failStep_ = step;
    failError_ = std::move(error);
}

void FakeRemoteOriginalsProvider::setGated(bool gated) {
    std::lock_guard lock(mutex_);
    gated_ = gated;
    changed_.notify_all();
}

void FakeRemoteOriginalsProvider::releaseSteps(int count) {
    std::lock_guard lock(mutex_);
    // Releases add up and need no waiting fetch: three given early let the next three gated steps
    // pass at once.
    released_ += count;
    changed_.notify_all();
}

// The step reached goes back to 0 whenever a fetch starts, so with several fetches this sees the
// value written last by any of them.
bool FakeRemoteOriginalsProvider::waitForStep(int step, int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return reached_ >= step; });
}

int FakeRemoteOriginalsProvider::fetchCount() const {
    std::lock_guard lock(mutex_);
    return fetches_;
}

int FakeRemoteOriginalsProvider::stepsReported() const {
    std::lock_guard lock(mutex_);
    return reported_;
}

bool FakeRemoteOriginalsProvider::isRemote(const QString& localIdentifier) const {
    std::lock_guard lock(mutex_);
    return remote_.isEmpty() || remote_.contains(localIdentifier);
}

RemoteOriginalsProvider::Result FakeRemoteOriginalsProvider::fetch(
    const QString&, const FilePath& libraryPath, const Progress& progress,
    const std::atomic<bool>& cancelled) {
    int steps = 0;
    std::optional<int> failStep;
    QString failError;
    {
        std::lock_guard lock(mutex_);
        ++fetches_;
        reached_ = 0;
        steps = steps_;
        failStep = failStep_;
        failError = failError_;
    }
    Result result;
    // Step 0 fails before the loop, so no step is reached or counted.
    if (failStep && *failStep == 0) {
        progress(0, failError);
        result.error = failError;
        return result;
    }
    for (int step = 1; step <= steps; ++step) {
        {
            std::unique_lock lock(mutex_);
            reached_ = step;
            changed_.notify_all();
            // A gated step waits for the test; a cancellation is polled so that
            // a held download still ends when its request is cancelled.
            while (gated_ && released_ == 0 && !cancelled.load()) {
                changed_.wait_for(lock, std::chrono::milliseconds(5));
            }
            if (gated_ && released_ > 0)
                --released_;
        }
        if (cancelled.load()) {
            result.stopped = true;
            return result;
        }
        const bool failing = failStep && *failStep == step;
        // Called without the lock, so the callback may use this provider's own methods. With 4
        // steps the values are 0.25, 0.5, 0.75 and 1.
        const bool goOn = progress(double(step) / steps,
                                   failing ? std::optional<QString>(failError) : std::nullopt);
        {
            std::lock_guard lock(mutex_);
            ++reported_;
        }
        // A planned failure is checked first, so it is the result even if the callback asked to
        // stop.
        if (failing) {
            result.error = failError;
            return result;
        }
        if (!goOn || cancelled.load()) {
            result.stopped = true;
            return result;
        }
    }
    result.localPath = libraryPath;
    return result;
}

}  // namespace vorla
