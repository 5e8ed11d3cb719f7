/*
 * Moves the container to a neighbouring photo and drives the slideshow. browse() picks a
 * neighbour, hands the view pointers new roles and then runs browseAnimation and browseCompletion,
 * at once or around an animation. Buttons, flicks and slideshow ticks all end in that one method,
 * and browseCompletion clears the animationRunning flag it sets. The five views must exist before
 * any of this is called.
 */
#include "imageviews/ContainerGeometry.h"
#include "imageviews/ImgContainerCore.h"
#include "imageviews/SlideshowTime.h"

namespace vorla {

bool ImgContainerCore::isCrossFading() const {
    return slideshowBlendingMode && slideshowTimer != nullptr;
}

// Returns false when nothing moves, which endDrag takes as the signal to let the image glide
// instead. In the instant and animated modes only the sign of dx counts: -1 moves the content left
// and brings in the right view, +1 brings in the left one.
bool ImgContainerCore::browse(BrowseMode mode, double dx, double dy) {
    (void)dy;  // only the left and right neighbours take part
    BorderType target = BorderType::none;
    switch (mode) {
        case BrowseMode::instant:
        case BrowseMode::animated:
            if (dx < 0 && rightView->hasImage()) {
                target = BorderType::right;
            } else if (dx > 0 && leftView->hasImage()) {
                target = BorderType::left;
            }
            break;
        case BrowseMode::byExtent: {
            const ContainerGeometry::ExtentChoice choice = ContainerGeometry::chooseByExtent(
                centerView->frame(), containerFrame(), {leftView->hasImage(), leftView->frame()},
                {rightView->hasImage(), rightView->frame()}, dx, mainScreenSize());
            if (choice.tooSmall)
                return false;
            target = choice.target;
            break;
        }
        case BrowseMode::none:
            break;
    }
    // With no neighbour to show, a slideshow has reached its end: the timer is dropped before the
    // delegate hears of it.
    if (target == BorderType::none) {
        if (slideshowTimer) {
            slideshowTimer->invalidate();
            slideshowTimer.reset();
            if (ImgContainerViewDelegate* d = delegate())
                d->stopSlideshow();
        }
        return false;
    }

    if (ImgContainerViewDelegate* d = delegate())
        d->containerViewWillBrowse();
    ImgViewProtocol* oldCenter = centerView;
    const QRectF frame = containerFrame();
    // Pictures out of sight can go now; a top or bottom view that still shows keeps its picture
    // until the completion.
    for (ImgViewProtocol* view : {topView, bottomView}) {
        if (view->hasImage() && !view->frame().intersects(frame))
            view->setAsset(std::nullopt);
    }
    // Measured before the roles change, while viewFor still returns the incoming neighbour. With
    // the container centred at 200 and the right view at 620, the offset is -420.
    const QPointF offset(containerCenter().x() - viewFor(target)->center().x(), 0);
    ImgViewProtocol* spare = nullptr;
    // The views rotate instead of being created anew: going right, the centre becomes left, right
    // becomes centre, and the old left view is reused as the right one.
    if (target == BorderType::right) {
        spare = leftView;
        leftView = oldCenter;
        centerView = rightView;
        rightView = spare;
    } else {
        spare = rightView;
        rightView = oldCenter;
        centerView = leftView;
        leftView = spare;
    }
    centerView->setBorderType(BorderType::none);
    leftView->setBorderType(BorderType::left);
    rightView->setBorderType(BorderType::right);
    topView->setBorderType(BorderType::top);
    bottomView->setBorderType(BorderType::bottom);
    // Decided once for the whole browse: a touch may stop the slideshow
    // while the views fade, and the completion must undo what was set up.
    const bool crossFade = isCrossFading();
    if (crossFade) {
        // The photo left behind fades out in front while the new centre,
        // filling the container, fades in.
        leftView->setBorderType(BorderType::none);
        bringViewToFront(*leftView);
        centerView->setFrame(frame);
        centerView->setAlpha(0);
    }
    // It still holds the photo from the far side, so it stays hidden until the completion has
    // emptied it.
    spare->setHidden(true);
    animationRunning = true;
    if (mode == BrowseMode::instant) {
        browseAnimation(offset, crossFade);
        browseCompletion(spare, target, oldCenter, crossFade);
        return true;
    }
    const bool slideshow = slideshowTimer != nullptr;
    // The animations block runs at once and may use this; the completion runs later, so it must
    // first check that the container still exists.
    std::weak_ptr<ImgContainerCore*> weak = self_;
    animate(
        slideshow ? 0.6 : 0.25, 0,
        slideshow ? ContainerAnimationCurve::easeInOut : ContainerAnimationCurve::easeOut,
        [this, offset, crossFade] { browseAnimation(offset, crossFade); },
        [weak, spare, target, oldCenter, crossFade](bool) {
            if (const auto self = weak.lock())
                (*self)->browseCompletion(spare, target, oldCenter, crossFade);
        });
    return true;
}

void ImgContainerCore::browseAnimation(QPointF offset, bool crossFade) {
    leftView->setAlpha(crossFade ? 0 : 1);
    for (ImgViewProtocol* view : {rightView, topView, bottomView, centerView})
        view->setAlpha(1);
    if (!crossFade) {
        const ContainerGeometry::SlotFrames moved = ContainerGeometry::browseAnimationFrames(
            {centerView->frame(), leftView->frame(), rightView->frame(), topView->frame(),
             bottomView->frame()},
            {leftView->hasImage(), rightView->hasImage(), topView->hasImage(),
             bottomView->hasImage()},
            offset, containerFrame());
        centerView->setFrame(moved.center);
        leftView->setFrame(moved.left);
        rightView->setFrame(moved.right);
        topView->setFrame(moved.top);
        bottomView->setFrame(moved.bottom);
    }
    layoutCenterView();
}

void ImgContainerCore::browseCompletion(ImgViewProtocol* spare, BorderType target,
                                        ImgViewProtocol* oldCenter, bool crossFade) {
    animationRunning = false;
    sendViewToBack(*topView);
    sendViewToBack(*bottomView);
    bringViewToFront(*centerView);
    spare->setAsset(std::nullopt);
    spare->setHidden(false);
    topView->setAsset(std::nullopt);
    bottomView->setAsset(std::nullopt);
    // The previous photo leaves its zoom behind.
    oldCenter->setFrame(containerFrame());
    // The centre is settled first because the four neighbours are then placed beside it.
    centerView->setFrame(fittedCenterFrame(centerView->frame()));
    for (ImgViewProtocol* view : {leftView, rightView, topView, bottomView})
        placeBesideCenterView(*view, true);
    if (crossFade) {
        leftView->setAlpha(1);
        leftView->setBorderType(BorderType::left);
    }
    // layoutSubviews does nothing while either flag is set, so they are cleared before the
    // delegate is told.
    singleTouchAction = false;
    doubleTouchAction = false;
    if (ImgContainerViewDelegate* d = delegate())
        d->containerViewDidBrowse(target);
}

void ImgContainerCore::browsePrevious() {
    browseByButton(+1);
}

void ImgContainerCore::browseNext() {
    browseByButton(-1);
}

void ImgContainerCore::browseByButton(double direction) {
    leftView->setHidden(false);
    rightView->setHidden(false);
    topView->setHidden(!fourDirections);
    bottomView->setHidden(!fourDirections);
    browse(BrowseMode::instant, direction, 0);
}

void ImgContainerCore::refitCenterView() {
    // The fit starts from the container's frame rather than the view's own, so the current zoom is
    // not carried over.
    centerView->setFrame(fittedCenterFrame(containerFrame()));
    placeNeighbourViews();
    layoutCenterView();
}

void ImgContainerCore::startSlideshow() {
    if (slideshowTimer) {
        slideshowTimer->invalidate();
        slideshowTimer.reset();
    }
    // A finger already down when the slideshow starts can no longer drag the image.
    moveAndEndTouchBlocking = true;
    placeNeighbourViews();
    if (ContainerGeometry::containsRect(containerFrame(), centerView->frame())) {
        rightView->setHidden(false);
    } else {
        std::weak_ptr<ImgContainerCore*> weak = self_;
        animate(
            0.3, 0, ContainerAnimationCurve::easeInOut, [this] { refitCenterView(); },
            [weak](bool) {
                if (const auto self = weak.lock())
                    (*self)->animationRunning = false;
            });
    }
    std::weak_ptr<ImgContainerCore*> weak = self_;
    // The interval is read once here, so a changed setting counts from the next start.
    slideshowTimer = scheduleTimer(SlideshowTime::value(), true, [weak] {
        if (const auto self = weak.lock())
            (*self)->slideshowTick();
    });
}

void ImgContainerCore::slideshowTick() {
    // The first tick that finds no image in the right view ends the slideshow.
    browse(BrowseMode::animated, -1, 0);
}

}  // namespace vorla
