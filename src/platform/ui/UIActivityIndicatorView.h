#pragma once
// A spinning wheel that shows work in progress. Hidden while stopped unless
// `hidesWhenStopped` is off; it turns only while animating.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <QTimer>

namespace vorla {

enum class UIActivityIndicatorViewStyle {
    whiteLarge = 0,
    white = 1,
    gray = 2,
    medium = 100,
    large = 101
};

class UIActivityIndicatorView : public UIView {
  public:
    explicit UIActivityIndicatorView(
        UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::medium);

    UIActivityIndicatorViewStyle style() const { return style_; }
    void setStyle(UIActivityIndicatorViewStyle style);
    // Invalid: the style's colour.
    QColor color() const;
    void setColor(const QColor& colour);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    QSizeF intrinsicContentSize() const override;
    QSizeF sizeThatFits(const QSizeF&) const override { return intrinsicContentSize(); }
    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    UIActivityIndicatorViewStyle style_;
    QColor color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    int step_ = 0;
    QTimer timer_;
};

}  // namespace vorla
