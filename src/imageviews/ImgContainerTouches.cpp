/*
 * Turns raw touches into drags, pinches, taps, zooms and exits. touchesBegan chooses one-finger or
 * two-finger handling and records anchors; each move applies the change since the previous event;
 * touchesEnded sorts the release into a tap or endDrag. endDrag then leaves the viewer, browses,
 * or lets the image glide and settle. While animationRunning is set, releases are ignored and a
 * one-finger move only updates speed and position. The order began, moved, ended matters, since
 * each step relies on anchors left by the one before.
 */
#include "imageviews/ContainerGeometry.h"
#include "imageviews/ImgContainerCore.h"

#include "model/ViewerSettings.h"

#include <cmath>

namespace vorla {

namespace {

using Phase = ContainerTouch::Phase;

bool hasEnded(const ContainerTouch& touch) {
    return touch.phase == Phase::ended;
}

double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

}  // namespace

void ImgContainerCore::touchesBegan(const std::vector<ContainerTouch>& touches) {
    browsingDidBegan = false;
    if (slideshowTimer) {
        // The touch only stops the slideshow: its moves and end stay blocked.
        slideshowTimer->invalidate();
        slideshowTimer.reset();
        if (ImgContainerViewDelegate* d = delegate())
            d->stopSlideshow();
        return;
    }
    // Ends the blocking left by a slideshow; the touch that stopped it returned above, so only a
    // later touch gets here.
    moveAndEndTouchBlocking = false;
    if (touches.empty())
        return;
    leftView->setHidden(false);
    rightView->setHidden(false);
    topView->setHidden(!fourDirections);
    bottomView->setHidden(!fourDirections);
    touchesMoved = false;
    if (touches.size() == 1) {
        singleTouchAction = true;
        doubleTouchAction = false;
        beginSingleTouch(touches[0].location);
    } else if (touches.size() == 2) {
        singleTouchAction = false;
        doubleTouchAction = true;
        beginTwoFingerTouch(touches[0].location, touches[1].location);
    }
}

// singleTapInitialPos stays fixed for the gesture and decides between tap and drag;
// singleTapStartPos moves along with the finger. The alignment is that of the image before it is
// dragged, and endDrag relies on it.
void ImgContainerCore::beginSingleTouch(QPointF p) {
    singleTapInitialPos = p;
    singleTapStartPos = p;
    currentImgStartCenter = centerView->center();
    lastMoveEventTime = mediaTime();
    moveSpeedX = 0;
    moveSpeedY = 0;
    updateCenterAlignment();
    swipeDownInProgress = false;
}

void ImgContainerCore::beginTwoFingerTouch(QPointF p1, QPointF p2) {
    tap1Pos = p1;
    tap2Pos = p2;
    // They keep describing the image as it was when the second finger came down.
    updateCenterAlignment();
}

void ImgContainerCore::touchesMovedEvent(const std::vector<ContainerTouch>& touches) {
    if (animationRunning) {
        if (touches.size() == 1 && singleTouchAction) {
            touchesMoved = true;
            trackSingleTouchMove(touches[0].location);
        }
        return;
    }
    if (moveAndEndTouchBlocking)
        return;
    touchesMoved = true;
    if (touches.size() == 1) {
        if (singleTouchAction) {
            dragCenterImage(touches[0].location);
        } else {
            // The moves before were a two-finger gesture: re-anchor the drag.
            singleTouchAction = true;
            doubleTouchAction = false;
            trackSingleTouchMove(touches[0].location);
        }
    } else if (touches.size() == 2) {
        if (doubleTouchAction) {
            pinchMoved(touches[0].location, touches[1].location);
        } else {
            // The first move with a second finger only sets the anchors; scaling starts with the
            // next one, so the image does not jump.
            singleTouchAction = false;
            doubleTouchAction = true;
            beginTwoFingerTouch(touches[0].location, touches[1].location);
        }
    }
}

// Updates speed and position without moving any view, for moves during an animation and for the
// first one-finger move after a pinch.
void ImgContainerCore::trackSingleTouchMove(QPointF p) {
    using ContainerGeometry::tapTolerance;
    // Measured from the first position, so a finger that comes back to its start counts as a tap
    // again.
    if (std::abs(p.x() - singleTapInitialPos.x()) < tapTolerance &&
        std::abs(p.y() - singleTapInitialPos.y()) < tapTolerance) {
        touchesMoved = false;
        return;
    }
    const double dx = p.x() - singleTapStartPos.x();
    double dy = p.y() - singleTapStartPos.y();
    const double now = mediaTime();
    const double dt = now - lastMoveEventTime;
    lastMoveEventTime = now;
    if (containerFrame().height() >= centerView->frame().height())
        dy = 0;
    dy = verticalDragFactor(dy);
    // Two events with the same time keep the last speed instead of dividing by zero. Otherwise 12
    // points in 0.016 s give 750 points per second.
    if (dt > 0) {
        moveSpeedX = dx / dt;
        moveSpeedY = dy / dt;
    }
    singleTapStartPos = p;
}

void ImgContainerCore::dragCenterImage(QPointF p) {
    using ContainerGeometry::tapTolerance;
    if (std::abs(p.x() - singleTapInitialPos.x()) < tapTolerance) {
        if (std::abs(p.y() - singleTapInitialPos.y()) < tapTolerance) {
            touchesMoved = false;
            return;
        }
        // A swipe down is recognised while the finger is nearly straight below its start, and then
        // stays recognised until the next beginSingleTouch, even if the finger drifts sideways.
        if (!swipeDownInProgress && p.y() - singleTapInitialPos.y() >= tapTolerance)
            swipeDownInProgress = true;
    }
    double dx = p.x() - singleTapStartPos.x();
    double dy = p.y() - singleTapStartPos.y();
    const double now = mediaTime();
    const double dt = now - lastMoveEventTime;
    lastMoveEventTime = now;
    if (containerFrame().height() >= centerView->frame().height()) {
        // The image fits vertically: it moves sideways, or down in a swipe.
        if (!swipeDownInProgress) {
            dy = 0;
        } else {
            dx = 0;
        }
    }
    dy = verticalDragFactor(dy);
    if (dt > 0) {
        moveSpeedX = dx / dt;
        moveSpeedY = dy / dt;
    }
    // Each event adds only its own distance: with the centre at x 200, a finger going from 110 to
    // 116 puts it at 206. Both anchors must then advance together, or the next event would lose or
    // repeat distance.
    centerView->setCenter(currentImgStartCenter + QPointF(dx, dy));
    placeNeighbourViews();
    currentImgStartCenter = centerView->center();
    singleTapStartPos = p;
    fullScreenStep();
}

double ImgContainerCore::verticalDragFactor(double dy) const {
    return ContainerGeometry::verticalDragFactor(dy, containerFrame().height(),
                                                 centerView->frame());
}

void ImgContainerCore::pinchMoved(QPointF p1, QPointF p2) {
    // When neither coordinate of mousePosition is positive it counts as unset, and the pinch is
    // centred on the container.
    const QPointF pivot =
        mousePosition.x() > 0 || mousePosition.y() > 0 ? mousePosition : containerCenter();
    const double d0 = distance(tap1Pos, tap2Pos);
    const double d1 = distance(p1, p2);
    // Only the distance between the fingers is carried over. With the pivot at x 200 and fingers
    // 120 apart, the stored points are 140 and 260, and the next event starts from 120.
    tap1Pos = QPointF(pivot.x() - d1 / 2, pivot.y());
    tap2Pos = QPointF(pivot.x() + d1 / 2, pivot.y());
    const double now = mediaTime();
    const double dt = now - lastMoveEventTime;
    lastMoveEventTime = now;
    if (dt > 0) {
        // The movement of the pivot, which stays put: a pinch leaves no flick.
        moveSpeedX = 0;
        moveSpeedY = 0;
    }
    const double k = ContainerGeometry::pinchScale(d0, d1);
    centerView->setFrame(ContainerGeometry::scaledAbout(centerView->frame(), pivot, k));
    placeNeighbourViews();
    const double width = containerFrame().width();
    const double ratio = width > 0 ? centerView->frame().width() / width : 1;
    if (const std::optional<double> alpha = ContainerGeometry::neighbourAlphaForRatio(ratio)) {
        for (ImgViewProtocol* view : {leftView, rightView, topView, bottomView})
            view->setAlpha(*alpha);
    }
    // Worked out anew on each pinch move, so spreading the fingers again takes the exit back. In a
    // container 400 wide, an image of 220 gives 0.55 and qualifies, 260 gives 0.65 and does not;
    // all four edges must also have been aligned when the gesture began.
    abortTouches = ratio < exitOnShrinkFactor && centerIsAlignedLeft && centerIsAlignedRight &&
                   centerIsAlignedTop && centerIsAlignedBottom;
    fullScreenStep();
}

void ImgContainerCore::touchesEnded(const std::vector<ContainerTouch>& touches) {
    if (moveAndEndTouchBlocking || animationRunning)
        return;
    if (touches.size() == 1) {
        const ContainerTouch& touch = touches[0];
        if (touchesMoved) {
            touchesMoved = false;
            endDrag(touch.location);
            return;
        }
        switch (touch.tapCount) {
            // A single tap waits 0.3 s, because a second tap may still turn it into a zoom.
            case 1:
                singleTapPending = true;
                scheduleSingleTapTimer();
                break;
            case 2:
                // A second tap after 0.2 s finds the first one pending, cancels its timer and
                // zooms. After 0.4 s the first has already acted, so this one acts as a tap of its
                // own.
                if (singleTapPending) {
                    if (touchTimer)
                        touchTimer->invalidate();
                    doubleTapZoom(touch.location);
                } else {
                    singleTapPending = false;
                    tapAction();
                }
                break;
            default:
                endDrag(touch.location);
                break;
        }
        return;
    }
    if (touches.size() == 2) {
        const ContainerTouch& first = touches[0];
        const ContainerTouch& second = touches[1];
        if (hasEnded(first) && hasEnded(second)) {
            endDrag(first.location);
        } else {
            // One finger lifted: the other goes on as a one-finger drag.
            singleTouchAction = true;
            doubleTouchAction = false;
            // Starting afresh at the remaining finger keeps the image from jumping by the distance
            // between the two.
            beginSingleTouch(hasEnded(first) ? second.location : first.location);
        }
        return;
    }
    if (touches.empty())
        return;
    for (const ContainerTouch& touch : touches) {
        if (!hasEnded(touch))
            return;
    }
    endDrag(touches[0].location);
}

void ImgContainerCore::scheduleSingleTapTimer() {
    // The timer that is replaced still fires: each single tap is confirmed
    // once, so it is kept until then rather than destroyed (which would
    // cancel it).
    if (touchTimer)
        replacedTouchTimers_.push_back(std::move(touchTimer));
    std::weak_ptr<ImgContainerCore*> weak = self_;
    touchTimer = scheduleTimer(0.3, false, [weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        ImgContainerCore& container = **self;
        container.singleTapConfirmed();
        std::erase_if(container.replacedTouchTimers_,
                      [](const std::unique_ptr<ContainerTimer>& t) { return !t->isValid(); });
    });
}

void ImgContainerCore::singleTapConfirmed() {
    singleTapPending = false;
    tapAction();
}

void ImgContainerCore::tapAction() {
    if (ImgContainerViewDelegate* d = delegate()) {
        if (d->moreOverlayIsVisible() || d->historyOverlayIsVisible()) {
            d->hideOverlays();
        } else {
            d->toggleBars();
        }
    }
}

void ImgContainerCore::doubleTapZoom(QPointF touch) {
    if (ImgContainerViewDelegate* d = delegate())
        d->containerViewWillZoom();
    const QRectF target = ContainerGeometry::doubleTapTarget(
        centerView->frame(), containerFrame(), centerView->imgSize(), touchZoom, touch);
    placeNeighbourViews();
    animationRunning = true;
    std::weak_ptr<ImgContainerCore*> weak = self_;
    animate(
        0.3, 0, ContainerAnimationCurve::easeInOut, [this, target] { applyCenterFrame(target); },
        [weak](bool) {
            // The zoom is judged only now, so that a high-resolution load starts after the
            // movement, not during it.
            if (const auto self = weak.lock()) {
                (*self)->animationRunning = false;
                (*self)->checkHighZoom();
            }
        });
    // Judged on the final size: the animation has set it already.
    fullScreenStep();
}

void ImgContainerCore::applyCenterFrame(const QRectF& rect) {
    centerView->setFrame(fittedCenterFrame(rect));
    placeNeighbourViews();
    layoutCenterView();
}

void ImgContainerCore::endDrag(QPointF p) {
    ImgContainerViewDelegate* d = delegate();
    // Without a delegate there is nobody to leave the viewer, so the image settles back instead.
    if (abortTouches && d) {
        d->popViewerAnimated();
        return;
    }
    abortTouches = false;
    const QRectF start = centerView->frame();
    moveSpeedX = ContainerGeometry::releaseSpeed(moveSpeedX);
    moveSpeedY = ContainerGeometry::releaseSpeed(moveSpeedY);
    // A swipe down must be fast, start with the top edge aligned and go further down than
    // sideways: 120 down and 30 across passes, 30 down and 120 across does not.
    if (moveSpeedY >= ContainerGeometry::swipeDownSpeed && centerIsAlignedTop &&
        p.y() - singleTapInitialPos.y() > std::abs(p.x() - singleTapInitialPos.x()) && d) {
        d->popViewerAnimated();
        return;
    }
    const double t = ContainerGeometry::glideDuration(moveSpeedX, moveSpeedY);
    const BrowseMode mode = ContainerGeometry::releaseBrowseMode(
        moveSpeedX,
        {centerIsAlignedLeft, centerIsAlignedRight, centerIsAlignedTop, centerIsAlignedBottom});
    // A successful browse runs its own animation and cleanup. Otherwise the glide below covers
    // speed times time: 500 points per second for 0.2 s moves the image 100 points.
    if (browse(mode, moveSpeedX * t, moveSpeedY * t))
        return;
    animationRunning = true;
    const QRectF glided = start.translated(moveSpeedX * t, moveSpeedY * t);
    std::weak_ptr<ImgContainerCore*> weak = self_;
    animate(
        t, 0, ContainerAnimationCurve::easeOut,
        [this, glided] {
            for (ImgViewProtocol* view : {centerView, leftView, rightView, topView, bottomView})
                view->setAlpha(1);
            centerView->setFrame(glided);
            placeNeighbourViews();
            layoutCenterView();
        },
        [weak](bool) {
            const auto self = weak.lock();
            if (!self)
                return;
            ImgContainerCore* container = *self;
            // The glide may carry the image past its limits, so a second animation pulls it back
            // to the fitted frame.
            container->animate(
                0.3, 0, ContainerAnimationCurve::easeOut,
                [container] {
                    container->centerView->setFrame(
                        container->fittedCenterFrame(container->centerView->frame()));
                    container->placeNeighbourViews();
                    container->layoutCenterView();
                },
                [weak](bool) {
                    if (const auto again = weak.lock()) {
                        // The gesture flags are cleared only after both animations, which keeps
                        // layoutSubviews from refitting the image halfway.
                        ImgContainerCore& c = **again;
                        c.animationRunning = false;
                        c.singleTouchAction = false;
                        c.doubleTouchAction = false;
                        c.checkHighZoom();
                    }
                });
        });
}

void ImgContainerCore::fullScreenStep() {
    if (browsingDidBegan)
        return;
    const QRectF image = centerView->bounds();
    const QRectF own = containerBounds();
    using ContainerGeometry::edgeTolerance;
    if (!(image.width() > own.width() + edgeTolerance ||
          image.height() > own.height() + edgeTolerance))
        return;
    // Set before the setting is read, so the check is made at most once per touch even when full
    // screen is not wanted.
    browsingDidBegan = true;
    ImgContainerViewDelegate* d = delegate();
    // toggleBars switches back and forth, so it is left out when the navigation bar is already
    // hidden; without a navigation controller that state is not asked.
    if (d && ViewerSettings::enterFullScreenWhenZooming() &&
        (!d->hasNavigationController() || !d->isNavigationBarHidden())) {
        d->hideOverlays();
        d->toggleBars();
    }
}

}  // namespace vorla
