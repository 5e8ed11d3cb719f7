/*
 * Gives UIView its static animation entry points; the short `animate` goes through the full one,
 * and the work itself, blocks and completion included, is handed to internal::ViewAnimations, so
 * no animation state is kept here.
 */
#include "platform/ui/UIView.h"
#include "platform/ui/internal/ViewAnimations.h"

namespace vorla {

void UIView::animate(double duration, double delay, unsigned options,
                     const AnimationBlock& animations, AnimationCompletion completion) {
    internal::ViewAnimations::animate(duration, delay, options, animations, std::move(completion));
}

void UIView::animate(double duration, const AnimationBlock& animations,
                     AnimationCompletion completion) {
    animate(duration, 0, UIViewAnimationOptions::curveEaseInOut, animations, std::move(completion));
}

void UIView::performWithoutAnimation(const AnimationBlock& block) {
    internal::ViewAnimations::withoutAnimation(block);
}

}  // namespace vorla
