#pragma once
// A small transparent viewport that shows one view tree where a widget is
// expected: a navigation item's title view or a bar item made of views. The
// widget takes the view's frame size when it is made (and again on
// `fitToView`); the view lies at its origin, and what it leaves clear shows
// the bar behind it.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIViewport.h"

namespace vorla {

class ViewTreeWidget : public UIViewport {
  public:
    // Takes the view over (it becomes a subview of the viewport's root).
    explicit ViewTreeWidget(UIView* view, QWidget* parent = nullptr);

    UIView* view() const { return view_; }
    // Takes the view's current frame size again.
    void fitToView();

    QSize sizeHint() const override;

  private:
    UIView* view_;
};

}  // namespace vorla
