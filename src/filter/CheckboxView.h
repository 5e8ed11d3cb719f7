#pragma once
// The drawn checkbox of the filter rows: a rounded box, 20 by 20 points in the
// middle of the view (shifted 2 points left in German, 1 right otherwise, so
// that it lines up with the translated texts above it), and while checked a
// check mark of 3.5 points that reaches past the box's top right corner. Used
// only to render the two images every row shows (checkboxImage). Main thread
// only.

#include "platform/ui/UIView.h"

#include <QColor>
#include <QImage>

#include <optional>

namespace vorla {

class CheckboxView : public UIView {
  public:
    explicit CheckboxView(const QRectF& frame = QRectF());

    // None: the tint colour.
    std::optional<QColor> borderColor;
    double borderLineWidth = 1;
    double borderWidth = 20;
    double borderHeight = 20;
    double borderOffestDE = -2;
    double borderOffestEN = 1;
    double cornerRadius = 4;
    bool isChecked = true;
    std::optional<QColor> checkColor;
    double checkLineWidth = 3.5;

    // The box's origin in a view of `bounds` for `languageCode`.
    QPointF boxOrigin(const QRectF& bounds, const QString& languageCode) const;
    void draw(QPainter& painter, const QRectF& rect) override;
};

// The checked image (light gray box, mark in the default tint) or the
// unchecked one (an empty box in `tint`): 44 by 44 points at the main
// screen's scale, made on first use for the language of that moment.
QImage checkboxImage(bool checked, const QColor& tint);

}  // namespace vorla
