#pragma once
// A remote-originals provider for tests: the chosen assets are "in the cloud";
// a fetch reports `steps` progress values (1/steps ... 1) and then hands back
// the library file itself. A test can make a fetch fail at a step, and hold
// each step until it releases it, to stop or cancel a download half-way.
//
// Threading contract: configure it before the requests start; `releaseSteps`,
// `waitForStep` and the counters may be used from any thread while fetches run.

#include "platform/imagemanager/RemoteOriginalsProvider.h"

#include <QSet>

#include <condition_variable>
#include <mutex>

namespace vorla {

class FakeRemoteOriginalsProvider : public RemoteOriginalsProvider {
  public:
    // Every asset is remote unless `remoteIdentifiers` names some.
    void setRemoteIdentifiers(QSet<QString> identifiers);
    void setSteps(int steps);
    // The fetch reports `error` with the progress of step `step` (0: before
    // any progress) and then fails.
    void failAtStep(int step, QString error = "The network connection was lost.");
    // While gated, each step waits until a test releases it.
    void setGated(bool gated);
    void releaseSteps(int count = 1);
    // Waits until some fetch has reached `step` (1-based); false on time-out.
    bool waitForStep(int step, int timeoutMs = 5000);

    int fetchCount() const;
    int stepsReported() const;

    bool isRemote(const QString& localIdentifier) const override;
    Result fetch(const QString& localIdentifier, const FilePath& libraryPath,
                 const Progress& progress, const std::atomic<bool>& cancelled) override;

  private:
    mutable std::mutex mutex_;  // guards every field
    std::condition_variable changed_;
    QSet<QString> remote_;
    int steps_ = 4;
    std::optional<int> failStep_;
    QString failError_;
    bool gated_ = false;
    int released_ = 0;
    int fetches_ = 0;
    int reached_ = 0;
    int reported_ = 0;
};

}  // namespace vorla
