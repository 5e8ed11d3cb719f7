#pragma once
// A view whose layer mask always covers the view: every layout and every
// change of the bounds (their origin included, as a scrolled content moves
// them) sets the mask's frame to the bounds, so that a mask path drawn for
// the view stays on it. A view without a mask is left alone. The filter rows
// keep their rounded thumbnails in one. Main thread only.

#include "platform/ui/UIView.h"

namespace vorla {

class MaskedView : public UIView {
  public:
    explicit MaskedView(const QRectF& frame = QRectF());

    void setBounds(const QRectF& bounds) override;
    void layoutSubviews() override;

  private:
    void fitMask();
};

}  // namespace vorla
