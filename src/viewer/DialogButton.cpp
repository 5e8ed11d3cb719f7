/*
 * Adds a highlight fill to a system button. The constructor builds the effects view once, hidden
 * and beneath the title; after that each state change only shows or hides it.
 */
#include "viewer/DialogButton.h"

#include "platform/ui/UILabel.h"
#include "platform/ui/UIVisualEffectView.h"

namespace vorla {

DialogButton::DialogButton(const QRectF& frame) : UIButton(UIButtonType::system, frame) {
    setupEffectsView();
}

void DialogButton::setupEffectsView() {
    setTitleColor(tintColor(), UIControlState::normal);
    auto* effects = new UIVisualEffectView(std::nullopt, bounds());
    effects->setVibrancyEffect(UIVibrancyEffect{UIBlurEffect{UIBlurEffectStyle::light}});
    auto* fill = new UIView(effects->contentView()->bounds());
    fill->setBackgroundColor(Qt::white);
    // Both masks are needed for the fill to follow the button's size: this one ties it to the
    // content view, the one below ties the effects view to the button.
    fill->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                              UIViewAutoresizing::flexibleHeight);
    effects->contentView()->addSubview(fill);
    effects->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                 UIViewAutoresizing::flexibleHeight);
    // The effects view covers the whole button and must not take its touches while shown.
    effects->setUserInteractionEnabled(false);
    effects->setHidden(true);
    // Below the title, so the fill marks the button without washing out its
    // text.
    insertSubviewBelow(effects, titleLabel());
    effectsView_ = effects;
}

void DialogButton::stateDidChange() {
    UIButton::stateDidChange();
    // Null until setupEffectsView has finished; a state change before that gets only the base
    // class's handling.
    if (effectsView_ != nullptr)
        effectsView_->setHidden(!isHighlighted());
}

}  // namespace vorla
