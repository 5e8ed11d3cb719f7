/*
 * Checks how an image view loads a photo: which requests it makes and in what order, what it
 * displays meanwhile, and which late answers it ignores. Requests pass through a recorder, which
 * either forwards them to a real manager or holds them so that a test can call their handlers
 * itself. The usual path is a synchronous local request, repeated at half size while nothing is
 * found, then an asynchronous one that may use the network. Progress comes from other threads, so
 * tests wait for its arrival before judging the display. A recording display stands for the screen
 * and outlives the view in most tests.
 */
#include "imageviews/ImgViewCore.h"

#include "model/MapViewSettings.h"

#include "platform/imagemanager/FakeRemoteOriginalsProvider.h"

#include "ImageViewTestSupport.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace vorla::test {
namespace {

using Kind = ImgViewCore::Kind;

// Gives each test its own manager, remote provider, recorder and display. The view itself is made
// in the test body, so its destruction can be part of what is tested.
class ImgViewCoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PHImageManagerConfiguration configuration;  // no disk cache: every request decodes
        configuration.remoteOriginals = remote_;
        manager_ = std::make_unique<PHImageManager>(configuration);
        // The recorder keeps a plain pointer to the manager. It is declared after the manager and
        // so is destroyed before it.
        recorder_ = std::make_shared<RecordingRequests>(manager_.get());
        ImageViewRequests::setShared(recorder_);
        // Nothing is remote unless a test says so.
        remote_->setRemoteIdentifiers({"no such asset"});
        // As in the program, where the map view is made before any image view.
        MapViewSettings::applyDrawingScaleLimits();
    }
    void TearDown() override { ImageViewRequests::setShared(nullptr); }

    QString file(const QString& name) const { return dir_.filePath(name); }
    // Writes a real file, so that the manager has something to decode, and returns an asset of the
    // same pixel size. The write is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    PHAsset jpeg(const QString& id, QSize size) {
        const QString path = file(id + ".jpg");
        EXPECT_TRUE(writeJpeg(path, quadrantImage(size), 80));
        return makeAsset(id, path, size);
    }
    // Picks the download stage out of the log by its network permission, in the order of the
    // requests. The copies carry their handlers, so a test can still answer them later, even after
    // the view has gone.
    std::vector<RecordedRequest> network() const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& r : recorder_->requests()) {
            if (r.networkAccessAllowed)
                found.push_back(r);
        }
        return found;
    }

    QTemporaryDir dir_;
    ImageViewEnvironmentScope environment_;  // scale 2, 1440 x 900 points: L = 2880
    std::shared_ptr<FakeRemoteOriginalsProvider> remote_ =
        std::make_shared<FakeRemoteOriginalsProvider>();
    std::unique_ptr<PHImageManager> manager_;
    std::shared_ptr<RecordingRequests> recorder_;
    RecordingDisplay display_;
};

TEST_F(ImgViewCoreTest, TargetSizesFollowTheMainScreen) {
    // The longer side is limited to 2 x 1440 = 2880 pixels. For 4000 x 3000 the factor is 0.72,
    // which gives 2880 x 2160; a photo already within the limit keeps its size.
    const ImageViewEnvironment::MainScreen screen{2, {1440, 900}};
    const struct {
        QSizeF pixels, target;
        double ratio;
    } rows[] = {
        {{4000, 3000}, {2880, 2160}, 4.0 / 3}, {{3000, 4000}, {2160, 2880}, 0.75},
        {{1000, 800}, {1000, 800}, 1.25},      {{2880, 100}, {2880, 100}, 28.8},
        {{0, 3000}, {2880, 2880}, 1},  // no zoom may divide by a zero side
        {{3000, 0}, {2880, 2880}, 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(targetImageSize(row.pixels, screen), row.target) << row.pixels.width();
        EXPECT_DOUBLE_EQ(imageRatio(row.pixels), row.ratio) << row.pixels.width();
    }
    // Without a screen the photo keeps its size.
    EXPECT_EQ(targetImageSize({4000, 3000}, {1, {0, 0}}), QSizeF(4000, 3000));

    ImgViewCore view(Kind::still, display_);
    // Holding keeps this request from reaching the manager, as only the size computed from the
    // zero sides is of interest.
    recorder_->setHolding(true);
    view.setAsset(makeAsset("zero", "/nonexistent", {0, 0}));
    EXPECT_EQ(view.imgSize, QSizeF(2880, 2880));
    EXPECT_EQ(view.imgRatio, 1);
}

TEST_F(ImgViewCoreTest, ALocalPhotoNoLargerThanItsTargetIsShownAtOnceWithoutTheNetwork) {
    const PHAsset small = jpeg("small", {1000, 800});
    ImgViewCore view(Kind::still, display_);
    view.setAsset(small);
    EXPECT_TRUE(view.hasImage);
    EXPECT_EQ(view.imgSize, QSizeF(1000, 800));
    EXPECT_NEAR(view.imgRatio, 1.25, 1e-12);
    // One request is enough here: the target equals the photo's own size, so the local answer is
    // already the sharp image and no second stage follows.
    ASSERT_EQ(recorder_->requests().size(), 1u);
    const RecordedRequest local = recorder_->requests().front();
    EXPECT_TRUE(local.synchronous);
    EXPECT_FALSE(local.networkAccessAllowed);
    EXPECT_EQ(local.resizeMode, PHImageRequestOptionsResizeMode::fast);
    EXPECT_EQ(local.deliveryMode, PHImageRequestOptionsDeliveryMode::fastFormat);
    EXPECT_EQ(local.contentMode, PHImageContentMode::aspectFit);
    EXPECT_EQ(local.targetSize, QSize(1000, 800));
    EXPECT_EQ(display_.image().size(), QSize(1000, 800));
    EXPECT_TRUE(showsQuadrantsUpright(display_.image()));
    EXPECT_FALSE(view.imageRequestId.has_value());
    EXPECT_FALSE(display_.progressVisible());
}

// A photo larger than its target is never decoded while the caller waits:
// the view shows what is at hand (a thumbnail, else the placeholder), and
// the sharp image comes from the asynchronous request and replaces it.
TEST_F(ImgViewCoreTest, ALargePhotoShowsWhatIsAtHandAtOnceAndItsSharpImageLater) {
    // The fixture's manager has no disk cache and could never have a thumbnail at hand, so this
    // test makes its own manager with a thumbnail directory.
    PHImageManagerConfiguration cached;
    cached.thumbnailDirectory = file("thumbnails");
    PHImageManager manager(cached);
    auto recorder = std::make_shared<RecordingRequests>(&manager);
    recorder->setHolding(true);
    // Synchronous requests still reach the manager and get real answers, while the asynchronous
    // one is held. The test can therefore look at the display between the two stages.
    recorder->forwardSynchronous = true;
    ImageViewRequests::setShared(recorder);
    const PHAsset withThumbnail = jpeg("thumbnailed", {4000, 3000});
    const PHAsset without = jpeg("bare", {4000, 3000});
    // The map's cell left a 256-pixel thumbnail of the first.
    PHImageRequestOptions cell;
    cell.synchronous = true;
    manager.requestImage(withThumbnail, {256, 256}, PHImageContentMode::aspectFit, cell,
                         [](const QImage&, const QVariantMap&) {});
    // Reads the log anew on each call, because it is cleared for every row.
    const auto asynchronous = [&] {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& r : recorder->requests())
            if (!r.synchronous)
                found.push_back(r);
        return found;
    };
    // Answers a held request as its final result and returns the very image it sent. Copies of a
    // QImage share one cache key, so comparing keys shows that this image is on display and not
    // merely one of the same size.
    const auto sharp = [](const RecordedRequest& r) {
        QImage image(r.targetSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        r.imageHandler(image,
                       {{PHImageResultRequestIDKey, r.id}, {PHImageResultIsDegradedKey, false}});
        return image;
    };

    // Each row lists the widths tried locally and the size shown before the sharp image arrives.
    // The halving stops at 90, since the next width would be 45 and no width of 50 or less is
    // tried after the first. The placeholder is 133.3 x 2 = 267 pixels wide, rounded.
    const struct {
        const char* name;
        PHAsset asset;
        std::vector<int> localWidths;
        QSize atOnce;
    } rows[] = {
        // The thumbnail, fitted to the full target: no halves are tried.
        {"thumbnail at hand", withThumbnail, {2880}, {256, 192}},
        // Nothing at hand at any half: the placeholder, 4/3 x 100 points at scale 2.
        {"nothing at hand", without, {2880, 1440, 720, 360, 180, 90}, {267, 200}},
    };
    for (const auto& row : rows) {
        recorder->clear();
        RecordingDisplay display;
        ImgViewCore view(Kind::still, display);
        view.setAsset(row.asset);
        std::vector<int> local;
        for (const RecordedRequest& r : recorder->requests())
            if (r.synchronous)
                local.push_back(r.targetSize.width());
        EXPECT_EQ(local, row.localWidths) << row.name;
        EXPECT_EQ(display.image().size(), row.atOnce) << row.name;
        EXPECT_FALSE(display.progressVisible()) << row.name << ": a local file has no download";
        // Only the thumbnail has the coloured quadrants of the written file; the placeholder has
        // none to check.
        if (row.atOnce == QSize(256, 192))
            EXPECT_TRUE(showsQuadrantsUpright(display.image()));
        const std::vector<RecordedRequest> later = asynchronous();
        ASSERT_EQ(later.size(), 1u) << row.name;
        EXPECT_EQ(later.front().targetSize, QSize(2880, 2160)) << row.name;
        EXPECT_EQ(view.imageRequestId, later.front().id) << row.name;
        const QImage shown = sharp(later.front());
        EXPECT_EQ(display.image().cacheKey(), shown.cacheKey()) << row.name;
        EXPECT_FALSE(display.progressVisible()) << row.name;
    }
    // Nothing at hand cost no decode: the cell's thumbnail is the only one made.
    int thumbnails = 0;
    // Walks the subdirectories too, so the count does not depend on how the cache arranges its
    // files.
    for (QDirIterator it(cached.thumbnailDirectory, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++thumbnails;
    EXPECT_EQ(thumbnails, 1);
}

// A view given one large photo after another, faster than they load, shows
// only the latest one's preview, and a late sharp image of an earlier one
// changes nothing.
TEST_F(ImgViewCoreTest, AFastBrowseNeverShowsAnEarlierPhotosImage) {
    recorder_->setHolding(true);
    recorder_->localAnswersDegraded = true;
    // The answers are marked degraded, so each photo gets a preview of 360 x 270 and still needs
    // its sharp image from the asynchronous stage.
    recorder_->localAnswer = [](const RecordedRequest& r) {
        // A preview of each photo in its own colour, smaller than the target.
        QImage image(r.targetSize / 8, QImage::Format_RGB32);
        image.fill(r.assetId == "first" ? Qt::red : Qt::blue);
        return image;
    };
    ImgViewCore view(Kind::still, display_);
    view.setAsset(makeAsset("first", "/first.jpg", {4000, 3000}));
    // Taken after the first photo was assigned: red was right until then, and only what is shown
    // from here on must not be red.
    const std::size_t shownBefore = display_.shownImages.size();
    view.setAsset(makeAsset("second", "/second.jpg", {4000, 3000}));
    ASSERT_EQ(network().size(), 2u);
    const RecordedRequest first = network()[0], second = network()[1];
    // Assigning the second photo cancels the first one's request. The late answer below plays the
    // case where a result was already on its way when that happened.
    EXPECT_EQ(recorder_->cancelled(), (std::vector<PHImageRequestID>{first.id}));
    EXPECT_EQ(display_.image().pixelColor(0, 0), QColor(Qt::blue));

    QImage late(2880, 2160, QImage::Format_RGB32);
    late.fill(Qt::red);
    // Counting every call to the display is stricter than comparing the image, since it also
    // catches a late answer that touches only the progress indicator.
    const int callsBefore = display_.calls;
    first.imageHandler(
        late, {{PHImageResultRequestIDKey, first.id}, {PHImageResultIsDegradedKey, false}});
    EXPECT_EQ(display_.calls, callsBefore);
    EXPECT_EQ(display_.image().pixelColor(0, 0), QColor(Qt::blue));

    QImage sharp(2880, 2160, QImage::Format_RGB32);
    sharp.fill(Qt::green);
    second.imageHandler(
        sharp, {{PHImageResultRequestIDKey, second.id}, {PHImageResultIsDegradedKey, false}});
    EXPECT_EQ(display_.image().cacheKey(), sharp.cacheKey());
    for (std::size_t i = shownBefore; i < display_.shownImages.size(); ++i)
        EXPECT_NE(display_.shownImages[i].pixelColor(0, 0), QColor(Qt::red))
            << "the first photo after the second";
}

TEST_F(ImgViewCoreTest, ARemotePhotoTriesHalvesThenShowsThePlaceholderAndDownloads) {
    const PHAsset photo = jpeg("remote", {400, 300});
    remote_->setRemoteIdentifiers({"remote"});
    // With the gate closed the download cannot advance by itself, so the placeholder and the
    // unseen indicator can be checked without racing against it.
    remote_->setGated(true);
    ImgViewCore view(Kind::still, display_);
    view.setAsset(photo);
    // 400, 200 and 100 locally, then the network at the full target.
    EXPECT_EQ(recorder_->widths(), (std::vector<int>{400, 200, 100, 400}));
    // The local stage asks for a fitted image and this one for a filled one, both at the same
    // target.
    const std::vector<RecordedRequest> downloads = network();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_FALSE(downloads.front().synchronous);
    EXPECT_EQ(downloads.front().contentMode, PHImageContentMode::aspectFill);
    EXPECT_EQ(downloads.front().targetSize, QSize(400, 300));
    EXPECT_EQ(view.imageRequestId, downloads.front().id);
    // The placeholder: 4/3 x 100 by 100 points at the drawing scale 2.
    ASSERT_EQ(display_.shownImages.size(), 1u);
    EXPECT_EQ(display_.image().size(), QSize(267, 200));
    EXPECT_EQ(display_.image().devicePixelRatio(), 2);
    EXPECT_FALSE(display_.progressHidden);
    EXPECT_EQ(display_.progressAlpha, 0);  // shown with the first report

    // Two steps bring the progress to one half, and two more let the image through. The indicator
    // becomes visible with the first report and is hidden again once the final image is on
    // display.
    remote_->releaseSteps(2);
    ASSERT_TRUE(waitUntil([&] { return display_.progressCurrent >= 0.5; }));
    EXPECT_TRUE(display_.progressVisible());
    EXPECT_FALSE(display_.progressSuspended);
    remote_->releaseSteps(2);
    ASSERT_TRUE(waitUntil([&] { return display_.image().size() == QSize(400, 300); }));
    EXPECT_TRUE(showsQuadrantsUpright(display_.image()));
    EXPECT_TRUE(display_.progressHidden);
}

TEST_F(ImgViewCoreTest, AFailedDownloadShowsTheMarkAndKeepsItsValueAndThePlaceholder) {
    const PHAsset photo = jpeg("fails", {400, 300});
    remote_->setRemoteIdentifiers({"fails"});
    remote_->setSteps(4);
    // Failing at step 2 of 4 explains the value of 0.5 that the indicator keeps below.
    remote_->failAtStep(2);
    ImgViewCore view(Kind::still, display_);
    view.setAsset(photo);
    // Kept to compare cache keys at the end: after the failure the same placeholder must still be
    // there, neither cleared nor drawn again.
    const QImage placeholder = display_.image();
    ASSERT_FALSE(placeholder.isNull());
    ASSERT_TRUE(waitUntil([&] { return display_.progressSuspended; }));
    // The final result (none) may come before or after the last report.
    ASSERT_TRUE(
        waitUntil([&] { return view.progressUpdatesArrived() == remote_->stepsReported(); }));
    EXPECT_TRUE(display_.progressSuspended);
    EXPECT_EQ(display_.progressCurrent, 0.5);
    EXPECT_TRUE(display_.progressVisible());
    EXPECT_EQ(display_.image().cacheKey(), placeholder.cacheKey());
}

TEST_F(ImgViewCoreTest, MissingPlaceholderAndUndecodableFilesKeepWhatIsThere) {
    // Without a placeholder image, anything that appears on the display could only come from the
    // undecodable file.
    environment_.setEmptyImage(QImage());
    const QString junk = file("junk.jpg");
    ASSERT_TRUE(writeBytes(junk, QByteArray(4096, 'x')));
    ImgViewCore view(Kind::still, display_);
    view.setAsset(makeAsset("junk", junk, {400, 300}));
    // No placeholder without "Empty"; the network stage gives nothing either.
    EXPECT_TRUE(display_.shownImages.empty());
    // The file fails at 400, 200 and 100 pixels locally, and the view still goes on to the network
    // stage. Together that makes the four finals awaited below.
    ASSERT_EQ(network().size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return recorder_->finals() == 4; }));  // three local, one network
    EXPECT_TRUE(display_.shownImages.empty());
}

TEST_F(ImgViewCoreTest, NarrowTargetsAreAskedForOnceAndThenDownloaded) {
    // Mended: a target 50 pixels wide or less made no request at all.
    const PHAsset narrow = jpeg("narrow", {40, 300});
    ImgViewCore view(Kind::still, display_);
    view.setAsset(narrow);
    EXPECT_EQ(recorder_->widths(), (std::vector<int>{40}));
    EXPECT_EQ(display_.image().size(), QSize(40, 300));

    recorder_->clear();
    // The same file is now offered under an identifier that counts as remote, so the local request
    // finds nothing and the download has to deliver it.
    remote_->setRemoteIdentifiers({"narrow remote"});
    const PHAsset remote = makeAsset("narrow remote", narrow.filePath().displayString(), {40, 300});
    view.setAsset(remote);
    // Half of 40 is below the limit, so there is one local try at 40 and then the download at 40.
    EXPECT_EQ(recorder_->widths(), (std::vector<int>{40, 40}));
    ASSERT_EQ(network().size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return display_.image().size() == QSize(40, 300); }));
}

TEST_F(ImgViewCoreTest, AReusedViewTakesEachPhotosOwnSizeAndClearsItsHighResolution) {
    recorder_->setHolding(true);
    // Each request is answered in full at its target size, so one local request per photo is
    // enough and no download is asked for.
    recorder_->localAnswer = [](const RecordedRequest& r) {
        QImage image(r.targetSize, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return image;
    };
    ImgViewCore view(Kind::still, display_);
    view.borderType = BorderType::right;
    view.setAsset(makeAsset("first", "/a.jpg", {4000, 3000}));
    // Set by hand as if the first photo had been loaded in full. If the mark survived the next
    // assignment, the second photo would pass for already sharp.
    view.isHighResolution = true;
    view.setAsset(makeAsset("second", "/b.jpg", {1000, 800}));
    EXPECT_EQ(view.imgSize, QSizeF(1000, 800));
    EXPECT_FALSE(view.isHighResolution);
    EXPECT_EQ(recorder_->widths(), (std::vector<int>{2880, 1000}));
    // A neighbour is placed beside the centre after each assignment.
    EXPECT_EQ(display_.besidePlacements, (std::vector<bool>{true, true}));
}

TEST_F(ImgViewCoreTest, AssigningNoneClearsAShownPhotoAndLeavesAnEmptyViewAlone) {
    ImgViewCore view(Kind::still, display_);
    view.setAsset(std::nullopt);
    EXPECT_FALSE(view.hasImage);
    // A view that never had a photo keeps its first ratio of 1, while clearing a shown photo,
    // further down, sets it to 0.
    EXPECT_EQ(view.imgRatio, 1);
    EXPECT_TRUE(recorder_->requests().empty());
    EXPECT_TRUE(display_.shownImages.empty());

    view.setAsset(jpeg("shown", {400, 300}));
    ASSERT_FALSE(display_.image().isNull());
    recorder_->setHolding(true);
    remote_->setRemoteIdentifiers({"slow"});
    remote_->setGated(true);
    // The new photo is held in its download, so there is a running request for the next assignment
    // to cancel. Its identifier is read first, because clearing the view also clears it.
    view.setAsset(makeAsset("slow", file("shown.jpg"), {400, 300}));
    const PHImageRequestID running = *view.imageRequestId;
    view.setAsset(std::nullopt);
    EXPECT_EQ(recorder_->cancelled(), (std::vector<PHImageRequestID>{running}));
    EXPECT_FALSE(view.hasImage);
    EXPECT_EQ(view.imgRatio, 0);
    EXPECT_TRUE(display_.image().isNull());
    EXPECT_FALSE(view.imageRequestId.has_value());
}

TEST_F(ImgViewCoreTest, LateAndReorderedProgressNeverChangesTheDisplay) {
    recorder_->setHolding(true);
    ImgViewCore view(Kind::still, display_);
    view.setAsset(makeAsset("held", "/held.jpg", {400, 300}));
    const RecordedRequest download = network().front();
    // Reports from a worker thread, as a download does, and joins it before returning. The handler
    // has finished by then, but its update of the view may still be waiting for the main thread,
    // so each check waits for the counter first.
    const auto report = [&](double progress, std::optional<QString> error = {}) {
        std::thread worker([&] {
            bool stop = false;
            download.progressHandler(progress, error, &stop,
                                     {{PHImageResultRequestIDKey, download.id}});
        });
        worker.join();
    };
    // Two reports whose updates reach the main thread in either order: the
    // indicator never goes back.
    report(0.25);
    report(0.5);
    ASSERT_TRUE(waitUntil([&] { return view.progressUpdatesArrived() == 2; }));
    // Whichever update arrives last, the larger value stays: 0.25 after 0.5 would be dropped.
    EXPECT_EQ(display_.progressCurrent, 0.5);

    // The final image, then a report whose update arrives after it.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    download.imageHandler(
        image, {{PHImageResultRequestIDKey, download.id}, {PHImageResultIsDegradedKey, false}});
    EXPECT_EQ(display_.image().cacheKey(), image.cacheKey());
    EXPECT_TRUE(display_.progressHidden);
    const int callsBefore = display_.calls;
    report(0.75);
    // The counter also rises for an update that is ignored. Without that there would be no way to
    // tell an update that was dropped from one that has not come yet.
    ASSERT_TRUE(waitUntil([&] { return view.progressUpdatesArrived() == 3; }));
    EXPECT_EQ(display_.calls, callsBefore);
    EXPECT_TRUE(display_.progressHidden);
}

TEST_F(ImgViewCoreTest, ResultsForACancelledRequestOrAGoneViewTouchNothing) {
    recorder_->setHolding(true);
    std::vector<RecordedRequest> held;
    int completions = 0;
    {
        // Lives in an inner scope, so that everything after the closing brace happens to a view
        // that no longer exists.
        FakeImgView view;
        view.setAsset(makeAsset("old", "/old.jpg", {400, 300}));
        const RecordedRequest old = network().front();
        // The screen-sized image has not arrived yet, so the full size is not on display and a new
        // request replaces the running one.
        loadHighResolution(view, [&] { ++completions; });  // cancels `old`
        EXPECT_EQ(recorder_->cancelled(), (std::vector<PHImageRequestID>{old.id}));
        QImage stale(400, 300, QImage::Format_RGB32);
        const int callsBefore = view.calls;
        old.imageHandler(stale, {{PHImageResultIsDegradedKey, false}});
        EXPECT_EQ(view.calls, callsBefore);
        // Copies both requests, the cancelled one and its successor, so that the successor's
        // handlers can be called after the view is destroyed.
        held = network();
    }
    // The view is gone: its running request was cancelled, and its late
    // results and progress change nothing, but the caller's completion runs.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(recorder_->cancelled().back(), held.back().id);
    bool stop = false;
    // Calls the handler from another thread once the view is gone. Whatever it queues for the main
    // thread is run by processEvents() below, where a stale pointer to the view would be used.
    std::thread worker([&] { held.back().progressHandler(0.5, std::nullopt, &stop, {}); });
    worker.join();
    held.back().imageHandler(QImage(10, 10, QImage::Format_RGB32), {});
    QCoreApplication::processEvents();
    // The caller's completion runs exactly once although there is no view left, so a caller
    // waiting for it is not left hanging.
    EXPECT_EQ(completions, 1);
}

TEST_F(ImgViewCoreTest, AViewDestroyedMidDownloadCancelsIt) {
    const PHAsset photo = jpeg("mid", {400, 300});
    remote_->setRemoteIdentifiers({"mid"});
    remote_->setGated(true);
    int callsAfter = 0;
    {
        ImgViewCore view(Kind::still, display_);
        view.setAsset(photo);
        remote_->releaseSteps(1);
        ASSERT_TRUE(waitUntil([&] { return view.progressUpdatesArrived() == 1; }));
        // The display belongs to the fixture and outlives the view, so calls made after the
        // destruction would still be counted.
        callsAfter = display_.calls;
        ASSERT_EQ(recorder_->finals(), 3);  // the local stage
    }
    EXPECT_EQ(recorder_->cancelled().size(), 1u);
    // Opens the gate so that the download can go on and notice that it was cancelled; the final
    // result it ends with is the fourth, after the three local ones.
    remote_->releaseSteps(10);
    // The manager ends the request with its cancelled final, which reaches no view.
    ASSERT_TRUE(waitUntil([&] { return recorder_->finals() == 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(display_.calls, callsAfter);
}

TEST_F(ImgViewCoreTest, FullResolutionOnDemandAndNotWhenAlreadyShown) {
    PHImageManagerConfiguration capped;  // 6/8 of 4000 x 3000 decodes; the full photo does not
    // The cap is 6,750,000 pixels. The screen-sized 2880 x 2160 needs 6,220,800 and fits, while
    // the full 4000 x 3000 needs 12,000,000 and is refused.
    capped.maxPixelCount = qint64(3000) * 2250;
    PHImageManager cappedManager(capped);
    auto recorder = std::make_shared<RecordingRequests>(&cappedManager);
    ImageViewRequests::setShared(recorder);

    const PHAsset big = jpeg("full", {4000, 3000});
    FakeImgView view;
    view.setAsset(big);
    // The sharp screen-sized image must be on display before the full one is requested, because it
    // is the image that has to survive the refusal.
    ASSERT_TRUE(waitUntil([&] { return view.image().size() == QSize(2880, 2160); }));
    recorder->clear();
    int completions = 0;
    loadHighResolution(view, [&] { ++completions; });
    // The view's size changes to the full pixel size as soon as the load starts and does not wait
    // for the image. After the refusal it is therefore larger than the image shown.
    EXPECT_EQ(view.imgSize(), QSizeF(4000, 3000));
    ASSERT_EQ(recorder->requests().size(), 1u);
    const RecordedRequest full = recorder->requests().back();
    EXPECT_TRUE(full.networkAccessAllowed);
    EXPECT_EQ(full.targetSize, QSize(4000, 3000));
    EXPECT_FALSE(view.progressHidden);
    EXPECT_EQ(view.progressAlpha, 0);
    // Above the manager's pixel cap: the screen-sized image stays.
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
    EXPECT_EQ(view.image().size(), QSize(2880, 2160));

    // A photo whose full size is on display already: nothing is cancelled or asked.
    const PHAsset small = jpeg("already", {1000, 800});
    view.setAsset(small);
    recorder->clear();
    loadHighResolution(view, [&] { ++completions; });
    // The completion has already run when the call returns, without waiting for anything, so the
    // count goes straight from 1 to 2.
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(recorder->requests().empty());
    EXPECT_TRUE(recorder->cancelled().empty());
    EXPECT_EQ(view.imgSize(), QSizeF(1000, 800));
}

TEST_F(ImgViewCoreTest, ADegradedLivePhotoIsHeldUntilTheNextReport) {
    recorder_->setHolding(true);
    ImgViewCore view(Kind::livePhoto, display_);
    EXPECT_TRUE(view.isLivePhotoView());
    view.setAsset(makeAsset("live", "/live.heic", {4000, 3000}, "/live.mov"));
    // A live photo has no local stage: its one request may use the network from the start and
    // delivers a preview first and the final result later.
    ASSERT_EQ(recorder_->requests().size(), 1u);
    const RecordedRequest request = recorder_->requests().front();
    EXPECT_EQ(request.kind, RecordedRequest::Kind::livePhoto);
    EXPECT_EQ(request.deliveryMode, PHImageRequestOptionsDeliveryMode::opportunistic);
    EXPECT_TRUE(request.networkAccessAllowed);
    EXPECT_EQ(request.contentMode, PHImageContentMode::aspectFill);
    EXPECT_EQ(request.targetSize, QSize(2880, 2160));
    EXPECT_EQ(view.imageRequestId, request.id);

    // Builds a live photo with a 4:3 still, for instance 320 x 240. The checks below compare the
    // shared pointers, so they tell which object is shown and not just its size.
    auto live = [](int width) {
        return std::make_shared<const PHLivePhoto>(
            QImage(width, width * 3 / 4, QImage::Format_RGB32), QStringLiteral("/live.heic"),
            QStringLiteral("/live.mov"));
    };
    const auto preview = live(320);
    request.liveHandler(preview, {{PHImageResultIsDegradedKey, true}});
    // The preview is kept back for now, since the final result may follow at once. A progress
    // report shows that a download is really under way, and only then does the preview appear.
    EXPECT_EQ(display_.livePhoto(), nullptr);
    bool stop = false;
    std::thread worker([&] { request.progressHandler(0.3, std::nullopt, &stop, {}); });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return display_.livePhoto() == preview; }));
    EXPECT_TRUE(display_.progressVisible());
    EXPECT_EQ(display_.progressCurrent, 0.3);

    const auto final = live(2880);
    request.liveHandler(final, {{PHImageResultIsDegradedKey, false}});
    EXPECT_EQ(display_.livePhoto(), final);
    EXPECT_TRUE(display_.progressHidden);

    // Clearing the view has to remove the live photo as well as a still image, or it would stay on
    // display with no asset behind it.
    view.setAsset(std::nullopt);
    EXPECT_EQ(display_.livePhoto(), nullptr);
}

}  // namespace
}  // namespace vorla::test
