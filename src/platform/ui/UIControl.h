#pragma once
// A view that sends actions for control events (a touch that goes down and up
// inside it: touchUpInside), with enabled, highlighted and selected states. A
// disabled control takes no touches. Actions run on the main thread in the
// order they were added, with the control as sender.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <functional>
#include <vector>

namespace vorla {

namespace UIControlEvents {
inline constexpr unsigned touchDown = 1u << 0;
inline constexpr unsigned touchDownRepeat = 1u << 1;
inline constexpr unsigned touchDragInside = 1u << 2;
inline constexpr unsigned touchDragOutside = 1u << 3;
inline constexpr unsigned touchDragEnter = 1u << 4;
inline constexpr unsigned touchDragExit = 1u << 5;
inline constexpr unsigned touchUpInside = 1u << 6;
inline constexpr unsigned touchUpOutside = 1u << 7;
inline constexpr unsigned touchCancel = 1u << 8;
inline constexpr unsigned valueChanged = 1u << 12;
inline constexpr unsigned primaryActionTriggered = 1u << 13;
inline constexpr unsigned editingDidBegin = 1u << 16;
inline constexpr unsigned editingChanged = 1u << 17;
inline constexpr unsigned editingDidEnd = 1u << 18;
}  // namespace UIControlEvents

namespace UIControlState {
inline constexpr unsigned normal = 0;
inline constexpr unsigned highlighted = 1u << 0;
inline constexpr unsigned disabled = 1u << 1;
inline constexpr unsigned selected = 1u << 2;
}  // namespace UIControlState

class UIControl : public UIView {
  public:
    using Action = std::function<void(QObject* sender)>;

    explicit UIControl(const QRectF& frame = QRectF());

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    unsigned state() const;
    // Whether a drag that starts on the control moves the control (a slider's
    // thumb, a switch) rather than a scroll view around it.
    virtual bool tracksDrags() const { return false; }

    void addAction(unsigned events, Action action);
    void removeAllActions() { actions_.clear(); }
    // Runs the actions registered for any of `events`.
    void sendActions(unsigned events);

    UIView* hitTest(const QPointF& point, UIEvent* event) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    // How far outside its bounds a touch still counts as inside.
    static constexpr double touchSlop = 70;

  protected:
    virtual void stateDidChange() { setNeedsDisplay(); }

  private:
    bool isInside(const UITouch& touch) const;

    struct Registration {
        unsigned events;
        Action action;
    };
    std::vector<Registration> actions_;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    bool tracking_ = false;
    bool wasInside_ = false;
};

}  // namespace vorla
