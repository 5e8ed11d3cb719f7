#pragma once
// The button of the picker dialog's button row: a system button whose
// highlight is a white vibrancy fill over the whole button (`effectsView`,
// shown only while the button is highlighted), in place of the dimmed title
// of a plain system button.
//
// Main thread only.

#include "platform/ui/UIButton.h"

namespace vorla {

class UIVisualEffectView;

class DialogButton : public UIButton {
  public:
    explicit DialogButton(const QRectF& frame = QRectF());

    // The highlight fill; a subview of the button, kept for its lifetime.
    UIVisualEffectView* effectsView() const { return effectsView_; }

  protected:
    void stateDidChange() override;

  private:
    void setupEffectsView();

    UIVisualEffectView* effectsView_ = nullptr;
};

}  // namespace vorla
