#pragma once
// A scroll view that shows a longer text, wrapped to its width inside the
// text container inset (8 points above and below, 5 points of line padding
// at the sides). Its content size is what the whole text needs at the
// current width, insets included, and it follows every change of text, font,
// inset and width; a text taller than the view scrolls by wheel, drag and
// keys with its indicator, as any scroll view (see UIScrollView.h). Display
// only: editing happens in the Widgets screens' fields.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

#include <QMarginsF>

namespace vorla {

class UITextView : public UIScrollView {
  public:
    explicit UITextView(const QRectF& frame = QRectF());

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    // Invalid: the label colour of the interface style (black; white in a
    // dark interface).
    QColor textColor() const;
    void setTextColor(const QColor& colour);
    // Until a colour (or none) is set, the background is the system
    // background of the interface style (white; black in a dark interface).
    void setBackgroundColor(const QColor& colour);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    void setTextContainerInset(const QMarginsF& inset);
    static constexpr double lineFragmentPadding = 5;

    QSizeF sizeThatFits(const QSizeF& size) const override;
    void setBounds(const QRectF& bounds) override;
    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    double textHeight(double width) const;
    void updateContentSize();

    QString text_;
    QFont font_;
    QColor textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    QMarginsF inset_{0, 8, 0, 8};
    bool adaptiveBackground_ = true;
};

}  // namespace vorla
