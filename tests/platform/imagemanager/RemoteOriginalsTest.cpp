/*
 * Runs image, data and video requests against a manager whose originals come from a remote
 * provider, and checks what the caller sees while a download proceeds, stops, fails or is
 * cancelled. The fixture puts the shared provider into the manager's configuration and builds
 * options whose progress handler writes to a Trace; the result handler of runImage writes to the
 * same Trace, so one list shows how progress and results interleave. Provider switches such as
 * gating or a failing step must be set before the request they are meant to affect.
 */
#include "platform/imagemanager/internal/ImageRequestRegistry.h"

#include "ImageManagerFixture.h"
#include "TestSupport.h"

#include <QRegularExpression>

namespace vorla::test {
namespace {

// Progress reports and results in the order the handlers saw them.
struct Trace {
    // The lock is needed because progress arrives on a thread other than the application's, while
    // the test body reads the same list.
    void add(QString event) {
        std::lock_guard lock(mutex);
        events << std::move(event);
    }
    // Hands out a copy made under the lock, so a test can filter or compare it while handlers may
    // still be appending.
    QStringList snapshot() const {
        std::lock_guard lock(mutex);
        return events;
    }
    // Mutable so that the const snapshot() can lock it.
    mutable std::mutex mutex;
    QStringList events;
};

class RemoteOriginalsTest : public ImageManagerTest {
  protected:
    // The local variable hides the fixture method of the same name even in its own initializer,
    // hence the explicit this->.
    PHImageManagerConfiguration remoteConfiguration() const {
        PHImageManagerConfiguration configuration = this->configuration();
        configuration.remoteOriginals = remote_;
        return configuration;
    }

    // Reported progress ends at 1, so the default stopAt of 2 is out of reach and the download
    // runs to its end; 0.5 stops it halfway. The handler keeps a reference to the trace, which
    // must therefore outlive the request.
    PHImageRequestOptions networkOptions(Trace& trace, double stopAt = 2) const {
        PHImageRequestOptions options;
        options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
        options.resizeMode = PHImageRequestOptionsResizeMode::exact;
        options.networkAccessAllowed = true;
        options.progressHandler = [&trace, stopAt](double progress,
                                                   const std::optional<QString>& error, bool* stop,
                                                   const QVariantMap& info) {
            EXPECT_NE(QThread::currentThread(), qApp->thread());
            EXPECT_TRUE(info.contains(PHImageResultRequestIDKey));
            // The event is recorded before the stop flag is set, so the step that stops the
            // download still shows up in the trace. The default number format drops trailing
            // zeros: 0.25 stays "0.25" and 1.0 becomes "1".
            trace.add(QString("progress %1%2").arg(progress).arg(error ? " error" : ""));
            if (progress >= stopAt)
                *stop = true;
        };
        return options;
    }

    ImageResults::Entry runImage(PHImageManager& manager, const PHImageRequestOptions& options,
                                 Trace& trace) {
        ImageResults results;
        auto handler = results.handler();
        manager.requestImage(photo(turnedJpeg()), {300, 300}, PHImageContentMode::aspectFit,
                             options, [&, handler](const QImage& image, const QVariantMap& info) {
                                 // Traced before the result is passed on, because the final result
                                 // releases the wait below and the caller then reads the trace.
                                 trace.add(isFinal(info) ? "final" : "degraded");
                                 handler(image, info);
                             });
        // The handlers refer to locals of this method and to the caller's trace, so it must not
        // return while the request is still running.
        EXPECT_TRUE(results.waitForFinal());
        return results.snapshot().back();
    }
};

TEST_F(RemoteOriginalsTest, WithoutNetworkAccessARemoteOriginalIsInTheCloud) {
    PHImageManager manager(remoteConfiguration());
    PHImageRequestOptions options;
    // A synchronous request has called its handler by the time requestImage returns, so the
    // results are read without waiting.
    options.synchronous = true;
    ImageResults results;
    manager.requestImage(photo(turnedJpeg()), {300, 300}, PHImageContentMode::aspectFit, options,
                         results.handler());
    ASSERT_EQ(results.snapshot().size(), 1u);
    const auto entry = results.snapshot()[0];
    EXPECT_TRUE(entry.image.isNull());
    // Being in the cloud is reported as a flag and not as an error, and the fetch count shows that
    // no download was tried.
    EXPECT_TRUE(PHImageInfoFlag(entry.info, PHImageResultIsInCloudKey));
    EXPECT_FALSE(entry.info.contains(PHImageErrorKey));
    EXPECT_EQ(remote_->fetchCount(), 0);

    // Local assets are not affected by the provider.
    remote_->setRemoteIdentifiers({"elsewhere"});
    // The same manager and options now give an image, since the provider's list names only an
    // identifier that is not this photo's.
    ImageResults local;
    manager.requestImage(photo(turnedJpeg()), {300, 300}, PHImageContentMode::aspectFit, options,
                         local.handler());
    EXPECT_FALSE(local.snapshot().at(0).image.isNull());
}

TEST_F(RemoteOriginalsTest, TheProcessWideProviderReachesManagersWithoutOne) {
    // Set before the manager is built from a configuration that is given no provider here.
    PHImageManager::setDefaultRemoteOriginalsProvider(remote_);
    PHImageManager manager(configuration());
    PHImageRequestOptions options;
    options.synchronous = true;
    ImageResults results;
    manager.requestImage(photo(turnedJpeg()), {300, 300}, PHImageContentMode::aspectFit, options,
                         results.handler());
    // The provider is process-wide, so it is taken back for the tests that follow. This comes
    // before the ASSERT, which would leave the test early and skip it.
    PHImageManager::setDefaultRemoteOriginalsProvider(nullptr);
    ASSERT_EQ(results.snapshot().size(), 1u);
    EXPECT_TRUE(PHImageInfoFlag(results.snapshot()[0].info, PHImageResultIsInCloudKey));
}

TEST_F(RemoteOriginalsTest, DownloadReportsProgressInOrderBeforeTheFinalImage) {
    PHImageManager manager(remoteConfiguration());
    Trace trace;
    const auto entry = runImage(manager, networkOptions(trace), trace);
    // Fitting into 300 by 300 keeps the 4:3 shape: the width fills the box and the height is 300 *
    // 3 / 4 = 225.
    EXPECT_EQ(entry.image.size(), QSize(300, 225));
    EXPECT_EQ(trace.snapshot(), QStringList({"progress 0.25", "progress 0.5", "progress 0.75",
                                             "progress 1", "final"}));
    EXPECT_EQ(remote_->fetchCount(), 1);
}

TEST_F(RemoteOriginalsTest, StopFlagAndFailureEndTheRequestDifferently) {
    PHImageManager manager(remoteConfiguration());
    {
        Trace trace;
        const auto stopped = runImage(manager, networkOptions(trace, 0.5), trace);
        EXPECT_TRUE(stopped.image.isNull());
        EXPECT_TRUE(PHImageInfoFlag(stopped.info, PHImageCancelledKey));
        EXPECT_FALSE(stopped.info.contains(PHImageErrorKey));
        // The handler raises the flag at 0.5, so 0.75 and 1 are not reported, and the request ends
        // as cancelled without an error.
        EXPECT_EQ(trace.snapshot(), QStringList({"progress 0.25", "progress 0.5", "final"}));
    }
    {
        // Set only after the stopped run. The second step now carries the error, so its report
        // reads "progress 0.5 error" and the final result holds the message.
        remote_->failAtStep(2);
        Trace trace;
        const auto failed = runImage(manager, networkOptions(trace), trace);
        EXPECT_TRUE(failed.image.isNull());
        EXPECT_EQ(failed.info.value(PHImageErrorKey).toString(),
                  "The network connection was lost.");
        EXPECT_EQ(trace.snapshot(), QStringList({"progress 0.25", "progress 0.5 error", "final"}));
    }
}

TEST_F(RemoteOriginalsTest, CancellingAHeldDownloadAnswersAtOnceAndEndsTheFetch) {
    PHImageManager manager(remoteConfiguration());
    remote_->setGated(true);
    Trace trace;
    ImageResults results;
    const PHImageRequestID id =
        manager.requestImage(photo(turnedJpeg()), {300, 300}, PHImageContentMode::aspectFit,
                             networkOptions(trace), results.handler());
    // Waits until the download is really under way; otherwise the cancellation could come before
    // the fetch and test something else.
    ASSERT_TRUE(remote_->waitForStep(1));
    PHImageManager().cancelImageRequest(id);  // any manager instance cancels any request
    ASSERT_TRUE(results.waitForFinal());
    EXPECT_TRUE(PHImageInfoFlag(results.snapshot().back().info, PHImageCancelledKey));
    // The answer can arrive before the fetch has wound down. Only when no request is active does
    // the count of one result, with no progress, prove that nothing came late.
    ASSERT_TRUE(waitUntil([] { return ImageRequestRegistry::shared().activeCount() == 0; }));
    EXPECT_EQ(results.snapshot().size(), 1u);
    EXPECT_TRUE(trace.snapshot().isEmpty()) << "no progress after the cancellation";
}

TEST_F(RemoteOriginalsTest, OpportunisticDownloadShowsTheCachedThumbnailFirst) {
    PHImageManager manager(remoteConfiguration());
    // A thumbnail that a local look made earlier (another program, or before
    // the original moved to the cloud).
    PHImageManager local(configuration());
    PHImageRequestOptions sync;
    sync.synchronous = true;
    // Synchronous, so the small thumbnail exists before the remote request starts. An empty
    // handler will do, as only the side effect matters.
    local.requestImage(photo(turnedJpeg()), {128, 128}, PHImageContentMode::aspectFit, sync,
                       [](const QImage&, const QVariantMap&) {});
    Trace trace;
    PHImageRequestOptions options = networkOptions(trace);
    // Replaces the high-quality mode set by networkOptions, which would not call for a degraded
    // result first.
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::opportunistic;
    const auto entry = runImage(manager, options, trace);
    EXPECT_EQ(entry.image.size(), QSize(300, 225));
    // Results keep their order; progress runs on its own thread beside them.
    QStringList results = trace.snapshot().filter(QRegularExpression("^(degraded|final)$"));
    EXPECT_EQ(results, QStringList({"degraded", "final"}));
    // Only the number of progress reports is checked, because the degraded image may fall anywhere
    // among them.
    EXPECT_EQ(trace.snapshot().filter("progress").size(), 4);
    EXPECT_EQ(trace.snapshot().back(), "final");
}

TEST_F(RemoteOriginalsTest, DataAndVideoRequestsFetchTheirOriginalsToo) {
    PHImageManager manager(remoteConfiguration());
    Trace trace;
    PHImageRequestOptions options = networkOptions(trace);
    std::atomic<int> finals{0};
    QByteArray data;
    manager.requestImageDataAndOrientation(
        photo(turnedJpeg()), options,
        [&](const QByteArray& bytes, const QString&, int, const QVariantMap&) {
            // The bytes are stored before the atomic counter goes up, so a waiter that sees 1 also
            // sees the data.
            data = bytes;
            ++finals;
        });
    ASSERT_TRUE(waitUntil([&] { return finals.load() == 1; }));
    EXPECT_FALSE(data.isEmpty());
    // This result handler adds nothing to the trace, so the four entries are the four progress
    // steps.
    EXPECT_EQ(trace.snapshot().size(), 4);

    remote_->failAtStep(0, "offline");
    ImageRequestSource video = photo(file("clip.mp4"), "clip");
    video.kind = ImageRequestSource::Kind::video;
    // The clip really exists on disk, so the "offline" error below must come from the provider and
    // not from a missing file.
    ASSERT_TRUE(writeVideo(video.path.displayString(), {64, 48}, 0.3));
    PHVideoRequestOptions videoOptions;
    videoOptions.networkAccessAllowed = true;
    std::atomic<bool> done{false};
    QVariantMap videoInfo;
    manager.requestAVAsset(video, videoOptions,
                           [&](const std::shared_ptr<AVAsset>& asset,
                               const std::shared_ptr<AVAudioMix>&, const QVariantMap& info) {
                               EXPECT_FALSE(asset);
                               videoInfo = info;
                               done = true;
                           });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_EQ(videoInfo.value(PHImageErrorKey).toString(), "offline");
}

}  // namespace
}  // namespace vorla::test
