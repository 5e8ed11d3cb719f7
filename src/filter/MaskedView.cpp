/*
 * Both overrides let the base class act first, then refit the mask to the bounds that result.
 */
#include "filter/MaskedView.h"

#include "platform/ui/CALayer.h"

namespace vorla {

MaskedView::MaskedView(const QRectF& frame) : UIView(frame) {}

void MaskedView::setBounds(const QRectF& bounds) {
    UIView::setBounds(bounds);
    fitMask();
}

void MaskedView::layoutSubviews() {
    UIView::layoutSubviews();
    fitMask();
}

void MaskedView::fitMask() {
    std::optional<CAShapeLayer> mask = layer()->mask();
    if (!mask || mask->frame == bounds())
        return;
    // The changed mask is handed back through setMask; with the frame already right, the layer is
    // not touched.
    mask->frame = bounds();
    layer()->setMask(std::move(mask));
}

}  // namespace vorla
