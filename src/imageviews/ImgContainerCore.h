#pragma once
// The five-view container of the full-size viewer: the centre image and its
// neighbours to the left, right, top and bottom. It keeps the centre image
// fitted, zoomed and panned inside its rectangle, reads raw touches itself
// (tap, double tap, drag, pinch, flick to browse, swipe down to leave),
// moves a neighbour into the centre when the user browses and runs the
// slideshow. It reports to the viewer through ImgContainerViewDelegate.
//
// This class holds the container's state and every step; the view it lives
// in (ImgContainerView) gives it its geometry, its clock, animations, timers,
// the stacking of its subviews and the image views it creates, through the
// hooks below.
//
// Ownership: the container owns its five views (as subviews) and both
// timers; it holds the delegate weakly. Destroying the container ends a
// running slideshow. A replaced single-tap timer is kept until it fires, so
// each single tap is confirmed once.
//
// Main thread only: construction, layout, touches, animations and timers.

#include "imageviews/BorderType.h"
#include "imageviews/BrowseMode.h"
#include "imageviews/ImgContainerViewDelegate.h"
#include "imageviews/ImgViewProtocol.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

namespace vorla {

// A scheduled timer of the container.
class ContainerTimer {
  public:
    virtual ~ContainerTimer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

enum class ContainerAnimationCurve { easeInOut, easeOut };

// One touch of an event, as the container sees it.
struct ContainerTouch {
    enum class Phase { began, moved, stationary, ended, cancelled };
    QPointF location;  // in the container's coordinates
    int tapCount = 1;
    Phase phase = Phase::began;
};

class ImgContainerCore {
  public:
    // s, the main screen's scale, read once per constant.
    explicit ImgContainerCore(double screenScale);
    virtual ~ImgContainerCore();
    ImgContainerCore(const ImgContainerCore&) = delete;
    ImgContainerCore& operator=(const ImgContainerCore&) = delete;

    // The stored properties, in the order the viewer knows them.
    const double maxZoom;
    const double touchZoom;
    const double highZoom;
    const double exitOnShrinkFactor = 0.6;
    void setDelegate(ImgContainerViewDelegate* delegate);
    ImgContainerViewDelegate* delegate() const;
    ImgViewProtocol* centerView = nullptr;
    ImgViewProtocol* leftView = nullptr;
    ImgViewProtocol* rightView = nullptr;
    ImgViewProtocol* topView = nullptr;
    ImgViewProtocol* bottomView = nullptr;
    bool centerIsAlignedLeft = false;
    bool centerIsAlignedRight = false;
    bool centerIsAlignedTop = false;
    bool centerIsAlignedBottom = false;
    bool swipeDownInProgress = false;
    QPointF mousePosition{0, 0};
    QPointF singleTapInitialPos{0, 0};
    QPointF singleTapStartPos{0, 0};
    QPointF currentImgStartCenter{0, 0};
    QPointF tap1Pos{0, 0};
    QPointF tap2Pos{0, 0};
    double lastMoveEventTime = 0;
    double moveSpeedX = 0;
    double moveSpeedY = 0;
    bool doubleTouchAction = false;
    bool singleTouchAction = false;
    bool touchesMoved = false;
    bool singleTapPending = false;
    bool abortTouches = false;
    bool animationRunning = false;
    bool abortAnimationPossible = false;
    const bool fourDirections = false;
    std::unique_ptr<ContainerTimer> slideshowTimer;
    const bool slideshowBlendingMode = true;
    bool moveAndEndTouchBlocking = false;
    bool browsingDidBegan = false;
    std::unique_ptr<ContainerTimer> touchTimer;

    // Structure and layout.
    void setupViews();
    void layoutSubviews();
    QRectF fittedCenterFrame(const QRectF& rect);
    void placeNeighbourViews();
    void updateCenterAlignment();
    void checkHighZoom();

    // Touches: the event's touches of the container, in the event's order.
    void touchesBegan(const std::vector<ContainerTouch>& touches);
    void touchesMovedEvent(const std::vector<ContainerTouch>& touches);
    void touchesEnded(const std::vector<ContainerTouch>& touches);

    // Browsing and slideshow.
    bool browse(BrowseMode mode, double dx, double dy);
    void browsePrevious();
    void browseNext();
    void browseByButton(double direction);
    void startSlideshow();
    void slideshowTick();

    // The views in the slot of `type`.
    ImgViewProtocol* viewFor(BorderType type) const;

    // The hooks of the view the container lives in.
    virtual QRectF containerFrame() const = 0;
    virtual QRectF containerBounds() const = 0;
    virtual QPointF containerCenter() const = 0;
    // The main screen's size in points.
    virtual QSizeF mainScreenSize() const = 0;
    // Media time, seconds.
    virtual double mediaTime() const = 0;
    // The animations block runs at once (its changes are the model values);
    // the completion runs later, on the main queue, exactly once.
    virtual void animate(double duration, double delay, ContainerAnimationCurve curve,
                         std::function<void()> animations,
                         std::function<void(bool finished)> completion) = 0;
    virtual void bringViewToFront(ImgViewProtocol& view) = 0;
    virtual void sendViewToBack(ImgViewProtocol& view) = 0;
    // A new still-image view as the container's frontmost subview.
    virtual ImgViewProtocol* addImgView(const QRectF& frame) = 0;
    virtual std::unique_ptr<ContainerTimer> scheduleTimer(double seconds, bool repeats,
                                                          std::function<void()> action);
    // Lays out the centre view (its layout pass).
    virtual void layoutCenterView();

  protected:
    // Gesture steps.
    void beginSingleTouch(QPointF p);
    void trackSingleTouchMove(QPointF p);
    void dragCenterImage(QPointF p);
    double verticalDragFactor(double dy) const;
    void beginTwoFingerTouch(QPointF p1, QPointF p2);
    void pinchMoved(QPointF p1, QPointF p2);
    void endDrag(QPointF p);
    void doubleTapZoom(QPointF touch);
    void applyCenterFrame(const QRectF& rect);
    void singleTapConfirmed();
    // What a confirmed tap does: close an open overlay, else toggle the bars.
    void tapAction();
    void fullScreenStep();

    void browseAnimation(QPointF offset, bool crossFade);
    void browseCompletion(ImgViewProtocol* spare, BorderType target, ImgViewProtocol* oldCenter,
                          bool crossFade);
    void refitCenterView();
    bool isCrossFading() const;

  private:
    void scheduleSingleTapTimer();

    ImgContainerViewDelegate* delegate_ = nullptr;
    std::weak_ptr<void> delegateAlive_;
    // Replaced single-tap timers, kept until they have fired.
    std::vector<std::unique_ptr<ContainerTimer>> replacedTouchTimers_;
    // Cleared when the container goes: animation completions and timers that
    // outlive it change nothing.
    std::shared_ptr<ImgContainerCore*> self_;
};

}  // namespace vorla
