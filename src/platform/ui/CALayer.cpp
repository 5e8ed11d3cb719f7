/*
 * Setters check their value, store it and tell the view which part to refresh: its painted area,
 * its border item or its clipping. The transform, geometry and clipping flag live in the view and
 * are only passed through here, while the layer keeps contents, filters, border, radius, mask and
 * z position itself.
 */
#include "platform/ui/CALayer.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIView.h"
#include "platform/ui/internal/ViewAnimations.h"

#include <cmath>

namespace vorla {

CATransform3D CALayer::transform() const {
    return view_.transform_;
}

void CALayer::setTransform(const CATransform3D& transform) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!CATransform3DIsFinite(transform)) {
        debugLog("CALayer: non-finite transform refused");
        return;
    }
    // Compared with the model value, so setting the same target again leaves a running animation
    // alone.
    if (transform == view_.transform_)
        return;
    // Read before the model changes: during an animation the presented transform differs from the
    // model, and it is the one on screen.
    QVariant before = QVariant::fromValue(view_.presentedTransform_);
    view_.transform_ = transform;
    internal::ViewAnimations::propertyChanged(view_, internal::AnimatedProperty::transform, before);
}

void CALayer::setZPosition(double z) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!std::isfinite(z)) {
        debugLog("CALayer: non-finite zPosition refused");
        return;
    }
    zPosition_ = z;
    // The item's z value orders it among its siblings; equal values keep the
    // subview order.
    view_.setZValue(z);
}

void CALayer::setContents(const QImage& image) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    contents_ = image;
    // Without this the new image would still be drawn with the old repeat.
    repeat_.reset();
    view_.repaintArea();
}

void CALayer::setRepeatedContents(const QImage& image, CALayerContentsRepeat repeat) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    const auto remainder = [](int value, int size) {
        // C++ keeps the sign in %, hence the second step: for width 10, -3 gives -3 + 10 = 7, and
        // 13 gives 3. A null image has size 0, which must not be divided by.
        return size > 0 ? ((value % size) + size) % size : 0;
    };
    repeat.phase = QPoint(remainder(repeat.phase.x(), image.width()),
                          remainder(repeat.phase.y(), image.height()));
    // One side of zero or less is enough to make the size empty; all such cases are stored as 0 x
    // 0.
    if (repeat.size.isEmpty() || image.isNull())
        repeat.size = QSize(0, 0);
    contents_ = image;
    repeat_ = repeat;
    view_.repaintArea();
}

void CALayer::setMagnificationFilter(CALayerContentsFilter filter) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    magnificationFilter_ = filter;
    view_.repaintArea();
}

void CALayer::setMinificationFilter(CALayerContentsFilter filter) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    minificationFilter_ = filter;
    view_.repaintArea();
}

void CALayer::setBorderWidth(double width) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Infinity would pass the clamp below, so it is turned away first and the old width stays.
    if (!std::isfinite(width))
        return;
    borderWidth_ = std::max(0.0, width);
    view_.updateBorderItem();
}

void CALayer::setBorderColor(const QColor& color) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    borderColor_ = color;
    view_.updateBorderItem();
}

void CALayer::setCornerRadius(double radius) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!std::isfinite(radius))
        return;
    cornerRadius_ = std::max(0.0, radius);
    // The radius shapes the clip as well as the border, so both are renewed.
    view_.applyClipping();
    view_.updateBorderItem();
}

bool CALayer::masksToBounds() const {
    return view_.clipsToBounds();
}

void CALayer::setMasksToBounds(bool masks) {
    view_.setClipsToBounds(masks);
}

void CALayer::setMask(std::optional<CAShapeLayer> mask) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // An empty optional removes the mask.
    mask_ = std::move(mask);
    view_.applyClipping();
}

QRectF CALayer::bounds() const {
    return view_.bounds();
}

QPointF CALayer::position() const {
    return view_.center();
}

void CALayer::removeAllAnimations() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    internal::ViewAnimations::removeAll(view_);
}

}  // namespace vorla
