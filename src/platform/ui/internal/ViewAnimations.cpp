#include "platform/ui/internal/ViewAnimations.h"

#include "platform/ui/UIView.h"

namespace vorla::internal {

QVariant ViewAnimations::modelValue(const UIView& view, AnimatedProperty property) {
    switch (property) {
        case AnimatedProperty::bounds:
            return view.bounds_;
        case AnimatedProperty::center:
            return view.center_;
        case AnimatedProperty::alpha:
            return view.alpha_;
        case AnimatedProperty::backgroundColor:
            return view.backgroundColor_;
        case AnimatedProperty::transform:
            return QVariant::fromValue(view.transform_);
    }
    return {};
}

void ViewAnimations::present(UIView& view, AnimatedProperty property, const QVariant& value) {
    switch (property) {
        case AnimatedProperty::bounds:
            view.presentBounds(value.toRectF());
            break;
        case AnimatedProperty::center:
            view.presentCenter(value.toPointF());
            break;
        case AnimatedProperty::alpha:
            view.presentAlpha(value.toDouble());
            break;
        case AnimatedProperty::backgroundColor:
            view.presentBackgroundColor(value.value<QColor>());
            break;
        case AnimatedProperty::transform:
            view.presentTransform(value.value<CATransform3D>());
            break;
    }
}

void ViewAnimations::propertyChanged(UIView& view, AnimatedProperty property, const QVariant&) {
    present(view, property, modelValue(view, property));
}

void ViewAnimations::removeAll(UIView&) {}

void ViewAnimations::viewWillBeDeleted(UIView&) {}

}  // namespace vorla::internal
