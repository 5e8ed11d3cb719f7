#pragma once
// The heart badge of a favourite's cell. Its picture ("Heart-white" with a
// soft light shadow, centred) is drawn once per run, at the size and scale of
// the first badge made, and every badge shows that same bitmap as its layer
// contents, so cells cost no drawing per frame. Main thread only.

#include "platform/ui/UIView.h"

#include <QImage>

namespace vorla {

class FavoriteView : public UIView {
  public:
    explicit FavoriteView(const QRectF& frame);
};

// Draws the badge into a context of `size` points.
QImage drawFavoriteBadge(const QSizeF& size, double scale);

}  // namespace vorla
