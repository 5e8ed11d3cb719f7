#pragma once
// The bubble of a selected annotation: a rounded box with a pointer at its
// bottom middle, the accessory view at its left and the title (bold) and the
// subtitle beside it. It sizes itself to its texts (at most `maximumWidth`)
// and to the accessory.
//
// Main thread only.

#include "platform/ui/UIView.h"

#include <QString>

namespace vorla {

class MapCalloutView : public UIView {
  public:
    static constexpr double padding = 8;
    static constexpr double pointerHeight = 8;
    static constexpr double maximumWidth = 320;

    MapCalloutView(const QString& title, const QString& subtitle);

    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    // Places `accessory` (a subview already) and sizes the bubble.
    void layOut(UIView* accessory);

    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    QRectF textRect() const;

    QString title_;
    QString subtitle_;
    double textLeft_ = padding;
};

}  // namespace vorla
