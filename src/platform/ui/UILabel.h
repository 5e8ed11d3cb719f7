#pragma once
// A view that shows a text: one line by default (elided at the end), or
// wrapped over `numberOfLines` lines (0: as many as needed); the text block is
// centred vertically in the bounds and aligned horizontally by
// `textAlignment`. `sizeThatFits` measures the text.
//
// Also NSTextAlignment and the text measuring shared with UITextView.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace vorla {

enum class NSTextAlignment { left = 0, center = 1, right = 2, justified = 3, natural = 4 };

// Qt alignment flags for a text alignment (natural: left).
Qt::Alignment horizontalAlignment(NSTextAlignment alignment);

class UILabel : public UIView {
  public:
    explicit UILabel(const QRectF& frame = QRectF());

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    // Invalid: the default text colour (black; white in a dark interface).
    QColor textColor() const;
    void setTextColor(const QColor& colour);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);

    QSizeF sizeThatFits(const QSizeF& size) const override;
    QSizeF intrinsicContentSize() const override;
    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    QString text_;
    QFont font_;
    QColor textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    int numberOfLines_ = 1;
};

}  // namespace vorla
