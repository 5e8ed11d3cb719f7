#pragma once
// The animation engine behind UIView::animate: which properties of which views
// are animating, their presentation values, and the completions.
//
// Main thread only.

#include "platform/ui/UIView.h"

#include <QVariant>

#include <functional>

namespace vorla::internal {

enum class AnimatedProperty { bounds, center, alpha, backgroundColor, transform };

class ViewAnimations {
  public:
    // A model value of `view` changed; `presentedBefore` is what was drawn of
    // it. Inside an animation block this animates from there to the model
    // value; otherwise what is drawn becomes the model value at once.
    static void propertyChanged(UIView& view, AnimatedProperty property,
                                const QVariant& presentedBefore);
    // Ends the view's animations: presentation = model, completions false.
    static void removeAll(UIView& view);
    static void viewWillBeDeleted(UIView& view);

    // UIView::animate and UIView::performWithoutAnimation.
    static void animate(double duration, double delay, unsigned options,
                        const UIView::AnimationBlock& animations,
                        UIView::AnimationCompletion completion);
    static void withoutAnimation(const UIView::AnimationBlock& block);
    // An animation of something that is not a view property (a page of
    // widgets): `progress` gets the curve's value from 0 to 1 on the same
    // clock and curves as view animations, 1 last; the completion runs once,
    // queued, after the last step (with true). Duration 0 steps to 1 at once.
    static void animateProgress(double duration, unsigned options,
                                std::function<void(double)> progress,
                                UIView::AnimationCompletion completion);

    // Draws `value` as the property's presentation.
    static void present(UIView& view, AnimatedProperty property, const QVariant& value);
    // The model value of a property.
    static QVariant modelValue(const UIView& view, AnimatedProperty property);
};

}  // namespace vorla::internal
