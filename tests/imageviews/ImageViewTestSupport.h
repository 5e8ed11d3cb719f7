/*
 * Lets the real loading and container logic run without a window, with the test in control of
 * answers and time. FakeContainer derives from the real container core and hands it FakeImgViews,
 * each of which joins a real ImgViewCore to a RecordingDisplay that logs what the core shows.
 * Their requests meet a RecordingRequests once the test has passed it to
 * ImageViewRequests::setShared(). Nothing moves by itself: the test advances `now`, fires the
 * timers, calls finishAnimations() and, while holding, calls the handlers stored in the records.
 */
#pragma once
// Helpers of the image views' tests: assets of generated files, a recorder
// of the views' image-manager calls (forwarding to a real manager, or holding
// them for the test to answer), and a display that records what a view
// shows. Main thread only, except where a comment says otherwise.

#include "imageviews/ImageViewEnvironment.h"
#include "imageviews/ImageViewRequests.h"
#include "imageviews/ImgContainerCore.h"
#include "imageviews/ImgViewCore.h"
#include "imageviews/ImgViewProtocol.h"

#include <QImage>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vorla::test {

// The file is not opened here: pixelSize is what the asset reports, so it has to match the file
// where a test compares sizes. An empty pairedVideo gives a plain still.
PHAsset makeAsset(const QString& id, const QString& path, QSize pixelSize,
                  const QString& pairedVideo = {});

// Sets the main screen, the idiom and the "Empty" image for one test, and
// restores the defaults afterwards.
class ImageViewEnvironmentScope {
  public:
    // The providers are process-wide, so one scope at a time should be alive, and it should
    // outlive the views that query them.
    explicit ImageViewEnvironmentScope(ImageViewEnvironment::MainScreen screen = {2, {1440, 900}},
                                       bool pad = true);
    ~ImageViewEnvironmentScope();
    // Writes through the pointer shared with the installed provider, so no reinstalling is needed.
    // An image that was already handed out does not change.
    void setEmptyImage(QImage image) { *empty_ = std::move(image); }

  private:
    std::shared_ptr<QImage> empty_;
};

// A snapshot of one call's arguments. Live photo records leave `synchronous` and `resizeMode` at
// these defaults, since that path does not set them.
struct RecordedRequest {
    enum class Kind { image, livePhoto } kind = Kind::image;
    QString assetId;
    QSize targetSize;
    PHImageContentMode contentMode = PHImageContentMode::aspectFit;
    bool synchronous = false;
    bool networkAccessAllowed = false;
    PHImageRequestOptionsResizeMode resizeMode = PHImageRequestOptionsResizeMode::none;
    PHImageRequestOptionsDeliveryMode deliveryMode =
        PHImageRequestOptionsDeliveryMode::opportunistic;
    // The id the caller received: the base class's for a forwarded request, the recorder's own for
    // a held one.
    PHImageRequestID id = PHInvalidImageRequestID;
    // Held requests only.
    PHImageManager::ImageResultHandler imageHandler;
    // A held asynchronous request fills the one handler that matches its kind; a held synchronous
    // one fills none. Answering does not clear it, so the same request can be answered several
    // times, for instance degraded first and final later.
    PHImageManager::LivePhotoResultHandler liveHandler;
    // Copied from the request's options, so it is empty when the caller set none; check it before
    // calling.
    PHAssetImageProgressHandler progressHandler;
};

// Installed as ImageViewRequests::shared() while it lives. Forwards to
// `manager`, or, while holding, keeps asynchronous requests for the test to
// answer and answers synchronous ones with `localAnswer` (none by default;
// flagged degraded when `localAnswersDegraded`), or forwards them too when
// `forwardSynchronous`.
class RecordingRequests : public ImageViewRequests {
  public:
    // Construction does not install the recorder. The caller passes it to setShared() and keeps
    // `manager` alive for as long as requests are forwarded.
    explicit RecordingRequests(PHImageManager* manager = nullptr);
    ~RecordingRequests() override;

    // Takes effect from the next call and also steers cancels: a request forwarded earlier but
    // cancelled while holding is recorded as cancelled without the base class being told. The flag
    // is read without the mutex, so switch it between requests.
    void setHolding(bool holding) { holding_ = holding; }
    // Runs inside requestImage() with the mutex free, so it may call requests(), where its own
    // record is already the last one.
    std::function<QImage(const RecordedRequest&)> localAnswer;
    bool localAnswersDegraded = false;
    // Matters only while holding, and then takes precedence over localAnswer.
    bool forwardSynchronous = false;

    PHImageRequestID requestImage(const PHAsset& asset, QSize targetSize,
                                  PHImageContentMode contentMode,
                                  const PHImageRequestOptions& options,
                                  PHImageManager::ImageResultHandler handler) override;
    PHImageRequestID requestLivePhoto(const PHAsset& asset, QSize targetSize,
                                      PHImageContentMode contentMode,
                                      const PHLivePhotoRequestOptions& options,
                                      PHImageManager::LivePhotoResultHandler handler) override;
    void cancelImageRequest(PHImageRequestID requestId) override;

    std::vector<RecordedRequest> requests() const;
    std::vector<PHImageRequestID> cancelled() const;
    // Also drops the stored handlers of held requests; copy out of requests() those still to be
    // answered.
    void clear();
    // The widths of the recorded requests, in order.
    std::vector<int> widths() const;
    // Final results the forwarded requests have delivered (cancelled ones included).
    int finals() const;

  private:
    // Guards requests_, cancelled_ and nextHeldId_. It is mutable so that the const getters can
    // lock it.
    mutable std::mutex mutex_;
    bool holding_ = false;
    // Incremented before use, so the first held id is 100001 and the next 100002, whether the
    // request is for an image or a live photo.
    PHImageRequestID nextHeldId_ = 100000;
    // Held by shared pointer because forwarded callbacks keep it too and can outlive the recorder;
    // atomic because it is read without the mutex.
    std::shared_ptr<std::atomic<int>> finals_ = std::make_shared<std::atomic<int>>(0);
    std::vector<RecordedRequest> requests_;
    std::vector<PHImageRequestID> cancelled_;
    std::shared_ptr<ImageViewRequests> installed_;
};

// What a view showed, in order.
class RecordingDisplay : public ImgViewDisplay {
  public:
    // Leaves livePhoto_ alone: a live photo shown earlier still decides displayedImageSize() until
    // showLivePhoto() is called with null.
    void showImage(const QImage& image) override {
        image_ = image;
        if (keepHistory)
            shownImages.push_back(image);
        // Each call that changes the display raises this one counter, even when the value stays
        // the same, so an unchanged count proves that a step did not touch the display.
        ++calls;
    }
    void showLivePhoto(const std::shared_ptr<const PHLivePhoto>& livePhoto) override {
        livePhoto_ = livePhoto;
        // Null is logged too, so clearing a live photo leaves an entry. keepHistory has no
        // influence on this list.
        shownLivePhotos.push_back(livePhoto);
        ++calls;
    }
    QSizeF displayedImageSize() const override {
        // A live photo wins over a still. With neither, the size is 0 x 0 rather than Qt's invalid
        // default size of -1 x -1.
        if (livePhoto_)
            return livePhoto_->size();
        return image_.isNull() ? QSizeF(0, 0) : QSizeF(image_.size());
    }
    void setProgressHidden(bool hidden) override {
        progressHidden = hidden;
        ++calls;
    }
    void setProgressAlpha(double alpha) override {
        progressAlpha = alpha;
        ++calls;
    }
    void setProgressSuspended(bool suspended) override {
        progressSuspended = suspended;
        ++calls;
    }
    void setProgressCurrent(double current) override {
        progressCurrent = current;
        ++calls;
    }
    void placeProgressView() override {
        ++progressPlacements;
        ++calls;
    }
    void setContentModeAspectFit() override { ++calls; }
    void placeBesideCenterView(bool fitFrame) override {
        besidePlacements.push_back(fitFrame);
        ++calls;
    }

    // The indicator is visible to the user.
    bool progressVisible() const { return !progressHidden && progressAlpha > 0; }
    // The latest image, kept even when keepHistory is off; null before the first call or after a
    // null image was shown.
    const QImage& image() const { return image_; }
    const std::shared_ptr<const PHLivePhoto>& livePhoto() const { return livePhoto_; }

    // Whether every shown image is kept in `shownImages` (a benchmark that
    // browses for long keeps only the one on display).
    bool keepHistory = true;
    bool progressHidden = true;
    double progressAlpha = 1;
    bool progressSuspended = false;
    double progressCurrent = 0;
    int progressPlacements = 0;
    int calls = 0;
    // One entry per placement, holding its fitFrame argument, so both the number and the kind of
    // placements can be checked.
    std::vector<bool> besidePlacements;
    std::vector<QImage> shownImages;
    std::vector<std::shared_ptr<const PHLivePhoto>> shownLivePhotos;

  private:
    QImage image_;
    std::shared_ptr<const PHLivePhoto> livePhoto_;
};

// An image view without a view tree: the real loading (ImgViewCore) over a
// recorded display, with plain geometry.
class FakeImgView : public ImgViewProtocol, public RecordingDisplay {
  public:
    // The RecordingDisplay base is complete before `core` receives *this, but container_ and the
    // geometry are initialised after `core`. The order of the members therefore matters if the
    // core's constructor ever calls back. A null container makes a view that stands alone.
    explicit FakeImgView(ImgViewCore::Kind kind = ImgViewCore::Kind::still,
                         ImgContainerCore* container = nullptr)
        : core(kind, *this), container_(container) {}

    // The accessors from here on read and write the core's own fields, with no second copy, so a
    // value set through the protocol is the one the loading code works with.
    BorderType borderType() const override { return core.borderType; }
    void setBorderType(BorderType type) override { core.borderType = type; }
    bool isHighResolution() const override { return core.isHighResolution; }
    void setHighResolution(bool high) override { core.isHighResolution = high; }
    bool hasImage() const override { return core.hasImage; }
    long long index() const override { return core.index; }
    void setIndex(long long index) override { core.index = index; }
    std::optional<GeoLocation> location() const override { return core.location; }
    void setLocation(std::optional<GeoLocation> location) override { core.location = location; }
    QSizeF imgSize() const override { return core.imgSize; }
    void setImgSize(QSizeF size) override { core.imgSize = size; }
    double imgRatio() const override { return core.imgRatio; }
    const std::optional<PHAsset>& asset() const override { return core.asset(); }
    void setAsset(std::optional<PHAsset> asset) override { core.setAsset(std::move(asset)); }
    bool isLivePhotoView() const override { return core.isLivePhotoView(); }
    std::optional<PHImageRequestID> imageRequestId() const override { return core.imageRequestId; }
    void setImageRequestId(std::optional<PHImageRequestID> id) override {
        core.imageRequestId = id;
    }
    // No view tree, so no indicator view: its state is recorded instead.
    CircularProgressView* progressView() const override { return nullptr; }
    bool isProgressViewHidden() const override { return progressHidden; }
    void setProgressViewCenter(QPointF center) override { progressCenter = center; }
    // Ends unhidden but at alpha 0, so progressVisible() is false until the alpha is raised. The
    // four setters add 4 to `calls`.
    void resetProgressView() override {
        setProgressSuspended(false);
        setProgressCurrent(0);
        setProgressAlpha(0);
        setProgressHidden(false);
    }
    void requestImage(const PHAsset& asset, bool localFirst,
                      std::function<void()> completion) override {
        core.requestImage(asset, localFirst, std::move(completion));
    }
    // Both bases declare this function and the one override serves both. The qualified call picks
    // the recorder's answer; unqualified, it would call itself without end.
    QSizeF displayedImageSize() const override { return RecordingDisplay::displayedImageSize(); }
    bool isHidden() const override { return hidden_; }
    void setHidden(bool hidden) override { hidden_ = hidden; }
    QRectF frame() const override { return frame_; }
    void setFrame(const QRectF& frame) override { frame_ = frame; }
    // The origin is fixed at zero and the size is the frame's, so a zoomed view simply has larger
    // bounds.
    QRectF bounds() const override { return QRectF(QPointF(0, 0), frame_.size()); }
    QPointF center() const override { return frame_.center(); }
    // Keeps the size: a 1000 x 750 frame centred on (1520, 375) gets its top left corner at (1020,
    // 0).
    void setCenter(const QPointF& center) override { frame_.moveCenter(center); }
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override { alpha_ = alpha; }
    unsigned autoresizingMask() const override { return mask_; }
    // Stored for the tests to read; no resize applies it here.
    void setAutoresizingMask(unsigned mask) override { mask_ = mask; }
    ImgContainerCore* containerView() const override { return container_; }
    // Only the link to the container is cut. The container still owns the view and still lists it
    // in `order`.
    void removeFromSuperview() override { container_ = nullptr; }
    void layoutIfNeeded() override { ++layouts; }
    // Logs the call, then runs the production placement on this view; the centre it sets is kept
    // in progressCenter. The vorla:: prefix is needed, as the plain name would find this member.
    void placeProgressView() override {
        RecordingDisplay::placeProgressView();
        vorla::placeProgressView(*this, vorla::progressViewSize(true));
    }
    // As above: the argument is logged first, then the real geometry code moves this view.
    void placeBesideCenterView(bool fitFrame) override {
        RecordingDisplay::placeBesideCenterView(fitFrame);
        vorla::placeBesideCenterView(*this, fitFrame);
    }

    ImgViewCore core;
    QPointF progressCenter;
    int layouts = 0;

  private:
    ImgContainerCore* container_;
    QRectF frame_;
    double alpha_ = 1;
    bool hidden_ = false;
    unsigned mask_ = 0;
};

// A timer the test fires by hand.
class FakeTimer : public ContainerTimer {
  public:
    // `seconds` is only recorded for the test to check; no clock counts it down.
    FakeTimer(double seconds, bool repeats, std::function<void()> action)
        : seconds(seconds), repeats(repeats), action_(std::move(action)) {}
    void invalidate() override { valid_ = false; }
    bool isValid() const override { return valid_; }
    // Runs the action as the timer would; a one-shot timer is then spent.
    void fire() {
        // Firing an invalidated or spent timer does nothing, so a test can fire late to show that
        // a cancelled action stays away.
        if (!valid_)
            return;
        // Spent before the action runs, so an action that asks isValid() or schedules a successor
        // finds this one finished.
        if (!repeats)
            valid_ = false;
        // A local copy keeps the closure alive if the action destroys this timer; no member is
        // touched after the call.
        auto action = action_;
        action();
    }
    const double seconds;
    const bool repeats;

  private:
    std::function<void()> action_;
    bool valid_ = true;
};

struct RecordedAnimation {
    double duration = 0;
    ContainerAnimationCurve curve = ContainerAnimationCurve::easeInOut;
};

// A container on plain geometry, with a test clock, animations whose
// completions the test releases, and hand-fired timers.
class FakeContainer : public ImgContainerCore {
  public:
    // setupViews() has to run here and not in the base constructor: only now do virtual calls
    // reach the overrides below, and only now do `order` and views_ exist.
    explicit FakeContainer(QRectF frame = {0, 0, 1000, 750}, double scale = 2,
                           QSizeF screen = {1000, 800})
        : ImgContainerCore(scale), frame_(frame), screen_(screen) {
        setupViews();
    }

    QRectF containerFrame() const override { return frame_; }
    QRectF containerBounds() const override { return QRectF(QPointF(0, 0), frame_.size()); }
    QPointF containerCenter() const override { return frame_.center(); }
    QSizeF mainScreenSize() const override { return screen_; }
    double mediaTime() const override { return now; }
    // The changes apply at once, so the end geometry can be checked right after the call, while
    // the completion waits for finishAnimations(). An empty completion is queued as well. An
    // animation started inside `animations` is recorded before the outer one.
    void animate(double duration, double delay, ContainerAnimationCurve curve,
                 std::function<void()> animations, std::function<void(bool)> completion) override {
        (void)delay;
        animations();
        animations_.push_back({duration, curve});
        pending_.push_back(std::move(completion));
    }
    // Erasing first keeps each view in `order` once; the last element is the frontmost.
    void bringViewToFront(ImgViewProtocol& view) override {
        std::erase(order, &view);
        order.push_back(&view);
    }
    void sendViewToBack(ImgViewProtocol& view) override {
        std::erase(order, &view);
        order.insert(order.begin(), &view);
    }
    // The container owns the view through a unique_ptr, so the raw pointers returned and kept in
    // `order` stay valid when views_ grows. A new view starts in front.
    ImgViewProtocol* addImgView(const QRectF& frame) override {
        views_.push_back(std::make_unique<FakeImgView>(ImgViewCore::Kind::still, this));
        views_.back()->setFrame(frame);
        views_.back()->keepHistory = false;
        order.push_back(views_.back().get());
        return views_.back().get();
    }
    std::unique_ptr<ContainerTimer> scheduleTimer(double seconds, bool repeats,
                                                  std::function<void()> action) override {
        auto timer = std::make_unique<FakeTimer>(seconds, repeats, std::move(action));
        // The caller owns the timer; this pointer is good only until the core releases it.
        timers.push_back(timer.get());
        return timer;
    }

    // Runs the completions of the animations started so far (and of those
    // they start), as the animations end.
    void finishAnimations() {
        // Each completion leaves the queue before it runs, because it may call animate() and
        // append to the same vector. If A and B are pending and A starts C, the order is A, B, C.
        // A chain in which each completion starts another animation would never return.
        while (!pending_.empty()) {
            auto completion = std::move(pending_.front());
            pending_.erase(pending_.begin());
            if (completion)
                completion(true);
        }
    }
    const std::vector<RecordedAnimation>& animations() const { return animations_; }
    // The cast holds because addImgView() makes only FakeImgViews; viewFor() must not return null
    // for the type.
    FakeImgView& slot(BorderType type) const { return static_cast<FakeImgView&>(*viewFor(type)); }

    // One touch sequence step, one or two fingers.
    void touch(ContainerTouch::Phase phase, std::vector<QPointF> points, int tapCount = 1) {
        std::vector<ContainerTouch> touches;
        for (QPointF p : points)
            touches.push_back({p, tapCount, phase});
        switch (phase) {
            case ContainerTouch::Phase::began:
                touchesBegan(touches);
                break;
            case ContainerTouch::Phase::moved:
            case ContainerTouch::Phase::stationary:
                touchesMovedEvent(touches);
                break;
            case ContainerTouch::Phase::ended:
            case ContainerTouch::Phase::cancelled:
                touchesEnded(touches);
                break;
        }
    }

    double now = 100;
    std::vector<ImgViewProtocol*> order;  // back to front
    std::vector<FakeTimer*> timers;

  private:
    QRectF frame_;
    QSizeF screen_;
    std::vector<std::unique_ptr<FakeImgView>> views_;
    std::vector<RecordedAnimation> animations_;
    std::vector<std::function<void(bool)>> pending_;
};

// The viewer's part, recorded.
class FakeDelegate : public ImgContainerViewDelegate {
  public:
    // Commands are appended to `calls` in order, under the strings the tests compare; the const
    // queries answer from the fields below or with constants and leave no entry.
    void containerViewWillZoom() override { calls.push_back("willZoom"); }
    void containerViewWillBrowse() override { calls.push_back("willBrowse"); }
    void containerViewDidBrowse(BorderType type) override {
        // Logged before the hook runs, so calls made by onDidBrowse come after this entry. The
        // number is the type's raw value.
        calls.push_back(QStringLiteral("didBrowse %1").arg(rawValue(type)));
        if (onDidBrowse)
            onDidBrowse(type);
    }
    void toggleBars() override {
        calls.push_back("toggleBars");
        // isNavigationBarHidden() reports this flag, so the container sees the effect of its own
        // toggle.
        barsHidden = !barsHidden;
    }
    void hideOverlays() override { calls.push_back("hideOverlays"); }
    void stopSlideshow() override { calls.push_back("stopSlideshow"); }
    bool moreOverlayIsVisible() const override { return moreOverlay; }
    bool historyOverlayIsVisible() const override { return historyOverlay; }
    bool hasNavigationController() const override { return true; }
    bool isNavigationBarHidden() const override { return barsHidden; }
    void popViewerAnimated() override { calls.push_back("pop"); }
    double toolBarCurrentHeight() const override { return toolBar; }
    double toolBarAdditionalHeight() const override { return 0; }
    bool isViewerScreen() const override { return true; }

    QStringList calls;
    bool moreOverlay = false;
    bool historyOverlay = false;
    bool barsHidden = false;
    double toolBar = 0;
    std::function<void(BorderType)> onDidBrowse;
};

}  // namespace vorla::test
