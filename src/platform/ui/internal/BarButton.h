#pragma once
// A bar's button: a tool button without the style's panels. The hover and
// press panels are drawn in the light button colour, which on a dark bar
// hides a white icon or title under a white square; a pressed bar button
// dims its icon or title instead.
//
// Main thread only, as every widget.

#include <QToolButton>

namespace vorla::internal {

class BarButton : public QToolButton {
  public:
    using QToolButton::QToolButton;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vorla::internal
