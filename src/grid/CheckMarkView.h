#pragma once
// The check-mark badge of a selected cell: a blue disc with a white ring and
// a white tick, inset 3 points in the badge. Drawn once per run at the size
// and scale of the first badge made and shared by every badge as its layer
// contents. Main thread only.

#include "platform/ui/UIView.h"

#include <QImage>

namespace vorla {

class CheckMarkView : public UIView {
  public:
    explicit CheckMarkView(const QRectF& frame);

    static const QImage& checkMarkImage();
};

QImage drawCheckMarkBadge(const QSizeF& size, double scale);

}  // namespace vorla
