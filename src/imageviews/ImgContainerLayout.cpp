/*
 * Builds the five stacked image views, keeps the centre one fitted and the others beside it, and
 * holds the container's lifetime guards. setupViews must run first, since the other layout steps
 * use the view pointers it fills in. layoutSubviews then refits from the current frame, except
 * during a gesture.
 */
#include "imageviews/ContainerGeometry.h"
#include "imageviews/ImgContainerCore.h"
#include "imageviews/SlideshowTime.h"

#include "platform/dispatch/DispatchTimer.h"
#include "platform/system/DebugLog.h"

namespace vorla {

namespace {

class DispatchContainerTimer : public ContainerTimer {
  public:
    DispatchContainerTimer(double seconds, bool repeats, std::function<void()> action)
        : timer_(seconds, repeats, std::move(action)) {}
    void invalidate() override { timer_.invalidate(); }
    bool isValid() const override { return timer_.isValid(); }

  private:
    DispatchTimer timer_;
};

// Zero, negative and NaN scales count as 1, which keeps the limits below finite. A scale of 2
// gives maxZoom 1.5, touchZoom 1.05 and highZoom 0.6; a scale of 0 gives 3, 2.1 and 1.2.
double usableScale(double scale) {
    return scale > 0 ? scale : 1;
}

}  // namespace

// self_ owns only a pointer to the container, not the container itself. Locking a weak copy shows
// that the container exists at that moment, but does not keep it alive.
ImgContainerCore::ImgContainerCore(double screenScale)
    : maxZoom(3 / usableScale(screenScale)),
      touchZoom(2.1 / usableScale(screenScale)),
      highZoom(1.2 / usableScale(screenScale)),
      self_(std::make_shared<ImgContainerCore*>(this)) {}

ImgContainerCore::~ImgContainerCore() {
    // Completions and timer actions that outlive the container see it gone.
    self_.reset();
}

void ImgContainerCore::setDelegate(ImgContainerViewDelegate* delegate) {
    delegate_ = delegate;
    // Beside the raw pointer a liveness token is kept; once it expires, or when null is set,
    // delegate() returns null.
    delegateAlive_ = delegate ? delegate->liveness() : std::weak_ptr<void>();
}

ImgContainerViewDelegate* ImgContainerCore::delegate() const {
    return delegateAlive_.expired() ? nullptr : delegate_;
}

std::unique_ptr<ContainerTimer> ImgContainerCore::scheduleTimer(double seconds, bool repeats,
                                                                std::function<void()> action) {
    return std::make_unique<DispatchContainerTimer>(seconds, repeats, std::move(action));
}

void ImgContainerCore::layoutCenterView() {
    centerView->layoutIfNeeded();
}

ImgViewProtocol* ImgContainerCore::viewFor(BorderType type) const {
    switch (type) {
        case BorderType::none:
            return centerView;
        case BorderType::left:
            return leftView;
        case BorderType::right:
            return rightView;
        case BorderType::top:
            return topView;
        case BorderType::bottom:
            return bottomView;
    }
    return centerView;
}

void ImgContainerCore::setupViews() {
    SlideshowTime::replaceNonPositive();
    const QRectF frame = containerFrame();
    // Added in this order, so the centre view lies in front.
    const BorderType order[] = {BorderType::top, BorderType::bottom, BorderType::left,
                                BorderType::right, BorderType::none};
    for (BorderType type : order) {
        ImgViewProtocol* view = addImgView(frame);
        view->setAutoresizingMask(ContainerGeometry::allFlexibleMask);
        view->setBorderType(type);
        switch (type) {
            case BorderType::top:
                topView = view;
                break;
            case BorderType::bottom:
                bottomView = view;
                break;
            case BorderType::left:
                leftView = view;
                break;
            case BorderType::right:
                rightView = view;
                break;
            case BorderType::none:
                centerView = view;
                break;
        }
    }
    // Touches, the browse buttons and startSlideshow reveal neighbours when they may come into
    // view.
    leftView->setHidden(true);
    rightView->setHidden(true);
    topView->setHidden(true);
    bottomView->setHidden(true);
}

void ImgContainerCore::layoutSubviews() {
    // The gesture code places the views itself while a gesture runs.
    if (singleTouchAction || doubleTouchAction)
        return;
    // The current frame goes in, so a layout pass starts from the present zoom rather than from
    // the container's size.
    centerView->setFrame(fittedCenterFrame(centerView->frame()));
    placeNeighbourViews();
}

// Sets the centre view's resizing mask but only returns the frame; the caller has to apply it, and
// can do so inside an animation.
QRectF ImgContainerCore::fittedCenterFrame(const QRectF& rect) {
    const ContainerGeometry::FittedFrame fitted = ContainerGeometry::fittedCenterFrame(
        rect, centerView->imgSize(), centerView->imgRatio(), containerFrame(), maxZoom);
    centerView->setAutoresizingMask(fitted.autoresizingMask);
    return fitted.frame;
}

void ImgContainerCore::placeNeighbourViews() {
    for (ImgViewProtocol* view : {leftView, rightView, topView, bottomView})
        placeBesideCenterView(*view, false);
}

void ImgContainerCore::updateCenterAlignment() {
    const ContainerGeometry::CenterAlignment a =
        ContainerGeometry::centerAlignment(centerView->frame(), containerFrame());
    centerIsAlignedLeft = a.left;
    centerIsAlignedRight = a.right;
    centerIsAlignedTop = a.top;
    centerIsAlignedBottom = a.bottom;
}

void ImgContainerCore::checkHighZoom() {
    const double zoom =
        ContainerGeometry::zoomOf(centerView->frame().size(), centerView->imgSize());
    // The flag is set before loading starts, so later checks do not start a second load. At a
    // highZoom of 0.6, a zoom of 0.7 loads and exactly 0.6 does not; without a delegate nothing
    // loads.
    if (zoom > highZoom && !centerView->isHighResolution() && delegate()) {
        centerView->setHighResolution(true);
        debugLog("reachedHighZoom");
        loadHighResolution(*centerView, {});
    }
}

}  // namespace vorla
