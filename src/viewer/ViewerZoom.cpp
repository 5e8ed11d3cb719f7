/*
 * Keys, buttons and wheel each work out a target frame and pass it to setCenterFrameAnimated,
 * which applies it at once or in an animation. Page resizes take a separate path: resizeBegins
 * decides whether the whole image is refitted, recenterContainer acts on that, and resizeEnded
 * restores the default. pageLaidOut handles the sizes that path did not, told apart by
 * laidOutContainerSize_.
 */
#include "viewer/ViewerZoom.h"

#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgViewProtocol.h"
#include "viewer/ViewerInput.h"

namespace vorla {

namespace {

constexpr double zoomDuration = 0.3;

}  // namespace

ViewerZoom::ViewerZoom(ImgContainerView* container, QObject* parent)
    : QObject(parent), container_(container) {}

void ViewerZoom::setCenterFrameAnimated(bool animated, const QRectF& frame) {
    ImgContainerView* container = container_;
    if (!container || !container->centerView)
        return;
    // Placed for the present frame first; apply places them again for the new one.
    container->placeNeighbourViews();
    const auto apply = [container, frame] {
        container->centerView->setFrame(container->fittedCenterFrame(frame));
        container->placeNeighbourViews();
        // Laid out inside the block, so that the subviews' changes belong to the same animation.
        container->centerView->layoutIfNeeded();
    };
    if (!animated) {
        apply();
        container->checkHighZoom();
        return;
    }
    container->animationRunning = true;
    // The completion may run after the container is gone; the QPointer is null then. It does not
    // capture this either.
    QPointer<ImgContainerView> weak = container;
    UIView::animate(zoomDuration, apply, [weak](bool) {
        if (!weak)
            return;
        // Cleared before the zoom check, so the check sees the animation as finished.
        weak->animationRunning = false;
        weak->checkHighZoom();
    });
}

void ViewerZoom::zoom(bool animated, double factor, const QPointF& point) {
    if (!container_ || !container_->centerView)
        return;
    ImgViewProtocol* centre = container_->centerView;
    const auto frame =
        zoomedFrame(centre->frame(), centre->imgSize(), container_->maxZoom, factor, point);
    // No frame means no change.
    if (frame)
        setCenterFrameAnimated(animated, *frame);
}

void ViewerZoom::zoomAroundImageCenter(double factor) {
    if (container_ && container_->centerView)
        zoom(true, factor, container_->centerView->center());
}

void ViewerZoom::resetZoom() {
    if (container_)
        setCenterFrameAnimated(true, container_->frame());
}

void ViewerZoom::scrollWheel(const QVariantMap& userInfo) {
    if (!container_ || !container_->centerView)
        return;
    bool ok1 = false, ok2 = false, ok3 = false;
    const long long flag = userInfo.value(QStringLiteral("flags")).toLongLong(&ok1);
    const double deltaX = userInfo.value(QStringLiteral("scrollingDeltaX")).toDouble(&ok2);
    const double deltaY = userInfo.value(QStringLiteral("scrollingDeltaY")).toDouble(&ok3);
    // A missing key fails its conversion, so even a zoom needs scrollingDeltaX to be present.
    if (!ok1 || !ok2 || !ok3)
        return;
    if (flag == 0) {
        // A frame at (-50, -20) with deltas (10, -5) is asked to go to (-40, -25), before the
        // container's limits apply.
        setCenterFrameAnimated(false, container_->centerView->frame().translated(deltaX, deltaY));
    } else if (flag == 1) {
        if (const auto factor = wheelZoomFactor(deltaY))
            zoom(false, *factor, container_->mousePosition);
    }
}

QPointF ViewerZoom::resizeBegins() {
    ImgContainerView* container = container_;
    if (!container || !container->centerView)
        return {};
    // Brings the four alignment flags up to date before they are read.
    container->updateCenterAlignment();
    // One edge out of alignment is enough to treat the image as zoomed.
    refitWholeImage_ = container->centerIsAlignedLeft && container->centerIsAlignedRight &&
                       container->centerIsAlignedTop && container->centerIsAlignedBottom;
    // Taken before the resize: a zoomed image keeps its offset from the
    // middle, so that the part the user looked at stays in view.
    return container->centerView->center() - container->bounds().center();
}

void ViewerZoom::recenterContainer(const QPointF& pageCentre, double dx, double dy) {
    ImgContainerView* container = container_;
    // An empty container returns before its size is recorded, which leaves the fit to a later
    // pageLaidOut.
    if (!container || !container->centerView || container->bounds().isEmpty())
        return;
    container->setCenter(pageCentre);
    if (refitWholeImage_) {
        container->centerView->setFrame(container->fittedCenterFrame(container->frame()));
    } else {
        QRectF frame = container->centerView->frame();
        // In bounds of 800 by 600 with offset (30, -10), the image's middle goes to (430, 290);
        // its size is unchanged until the limits apply.
        frame.moveCenter(container->bounds().center() + QPointF(dx, dy));
        container->centerView->setFrame(container->fittedCenterFrame(frame));
    }
    container->placeNeighbourViews();
    // The layout that follows finds this size done.
    laidOutContainerSize_ = container->bounds().size();
}

void ViewerZoom::pageLaidOut() {
    ImgContainerView* container = container_;
    if (!container || !container->centerView)
        return;
    const QSizeF size = container->bounds().size();
    // Repeated layouts at the same size end here and leave the user's zoom alone.
    if (size == laidOutContainerSize_ || size.isEmpty())
        return;
    // Read before the size is overwritten; a default QSizeF is empty, so the first real size gives
    // true.
    const bool first = laidOutContainerSize_.isEmpty();
    laidOutContainerSize_ = size;
    // The page's first size, and every window resize: a whole image is
    // fitted anew (the resizing masks alone cannot scale from an empty
    // frame), a zoomed one only kept within the new limits.
    if (first || refitWholeImage_)
        container->centerView->setFrame(container->fittedCenterFrame(container->frame()));
    else
        container->centerView->setFrame(
            container->fittedCenterFrame(container->centerView->frame()));
    container->placeNeighbourViews();
    // Back to the default: a later size change without resizeBegins before it refits the whole
    // image.
    refitWholeImage_ = true;
}

}  // namespace vorla
