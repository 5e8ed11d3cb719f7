/*
 * Joins two base classes in one object. The view tree calls the layout and touch overrides, which
 * hand the work to ImgContainerCore; the core calls back through its virtual functions for sizes,
 * time, animation, stacking and new image views, which end in UIView operations. Touches are
 * turned into plain ContainerTouch values on the way, so the core never holds a UITouch.
 */
#include "imageviews/ImgContainerView.h"

#include "imageviews/ImageViewEnvironment.h"
#include "imageviews/ImgView.h"

#include "platform/ui/MediaTime.h"
#include "platform/ui/UITouch.h"

namespace vorla {

namespace {

ContainerTouch::Phase phaseOf(UITouchPhase phase) {
    switch (phase) {
        case UITouchPhase::began:
            return ContainerTouch::Phase::began;
        case UITouchPhase::moved:
            return ContainerTouch::Phase::moved;
        case UITouchPhase::stationary:
            return ContainerTouch::Phase::stationary;
        case UITouchPhase::ended:
            return ContainerTouch::Phase::ended;
        case UITouchPhase::cancelled:
            return ContainerTouch::Phase::cancelled;
    }
    // Only a value outside the enumerators gets here; it counts as cancelled.
    return ContainerTouch::Phase::cancelled;
}

}  // namespace

// A sideways cast: the protocol is not itself a UIView, so the object's runtime type decides.
// Callers must test for null, the result for an object that is no UIView.
UIView* viewOf(ImgViewProtocol& view) {
    return dynamic_cast<UIView*>(&view);
}

ImgContainerView::ImgContainerView(const QRectF& frame)
    : UIView(frame), ImgContainerCore(ImageViewEnvironment::mainScreen().scale) {
    // Two fingers make a pinch: the container must see both.
    setMultipleTouchEnabled(true);
    // Must run in this body: while the core's own constructor runs, virtual calls would not yet
    // reach the overrides of this class.
    setupViews();
}

// The core's weak handle is cleared first (its destructor), then the view
// tree deletes the five views.
ImgContainerView::~ImgContainerView() = default;

QSizeF ImgContainerView::mainScreenSize() const {
    return ImageViewEnvironment::mainScreen().bounds;
}

double ImgContainerView::mediaTime() const {
    // The qualifier is needed: a bare call would find this member again and recurse without end.
    return vorla::mediaTime();
}

void ImgContainerView::animate(double duration, double delay, ContainerAnimationCurve curve,
                               std::function<void()> animations,
                               std::function<void(bool finished)> completion) {
    const unsigned options = curve == ContainerAnimationCurve::easeOut
                                 ? UIViewAnimationOptions::curveEaseOut
                                 : UIViewAnimationOptions::curveEaseInOut;
    UIView::animate(duration, delay, options, animations, std::move(completion));
}

void ImgContainerView::bringViewToFront(ImgViewProtocol& view) {
    // A view that sits under another parent, or under none, is left where it is.
    if (UIView* v = viewOf(view); v && v->superview() == this)
        bringSubviewToFront(v);
}

void ImgContainerView::sendViewToBack(ImgViewProtocol& view) {
    if (UIView* v = viewOf(view); v && v->superview() == this)
        sendSubviewToBack(v);
}

ImgViewProtocol* ImgContainerView::addImgView(const QRectF& frame) {
    // The view tree owns the new view once it is added; the returned pointer is only a borrowed
    // one.
    auto* view = new ImgView(frame);
    view->setContentMode(UIViewContentMode::scaleAspectFit);
    view->setBackgroundColor(QColor());
    addSubview(view);
    return view;
}

void ImgContainerView::layoutSubviews() {
    ImgContainerCore::layoutSubviews();
}

std::vector<ContainerTouch> ImgContainerView::containerTouches(UIEvent* event) const {
    std::vector<ContainerTouch> touches;
    if (!event)
        return touches;
    // The event is asked for its touches on this view; the set given to the touch hooks is not
    // used.
    for (UITouch* touch : event->touchesForView(this))
        touches.push_back(
            {touch->locationInView(this), touch->tapCount(), phaseOf(touch->phase())});
    return touches;
}

void ImgContainerView::touchesBegan(const UITouchSet&, UIEvent* event) {
    // Without an event the core is not called at all, rather than called with an empty list.
    if (!event)
        return;
    ImgContainerCore::touchesBegan(containerTouches(event));
}

void ImgContainerView::touchesMoved(const UITouchSet&, UIEvent* event) {
    if (!event)
        return;
    ImgContainerCore::touchesMovedEvent(containerTouches(event));
}

void ImgContainerView::touchesEnded(const UITouchSet&, UIEvent* event) {
    if (!event)
        return;
    ImgContainerCore::touchesEnded(containerTouches(event));
}

}  // namespace vorla
