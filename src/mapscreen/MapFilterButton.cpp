/*
 * Lays two controls over the same spot of the root view, both calling one callback, and switches
 * between them by the stored mode setting. The setting is read afresh in `update` and
 * `currentControl`, so a changed mode takes effect on screen at the next `update`. Alpha and z
 * position go to both controls, so a form switched in later already has them. Whether a form shows
 * is kept in the views alone and read back from there.
 */
#include "mapscreen/MapFilterButton.h"

#include "mapscreen/UsageOverlayView.h"
#include "model/Settings.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIVisualEffectView.h"

namespace vorla {

namespace {

// The plate in the top-right corner, centred in the ring by which the
// tutorial points at it.
constexpr double size = 44;
constexpr double margin =
    UsageOverlayView::selectionRingMargin + UsageOverlayView::selectionRingSize / 2 - size / 2;

}  // namespace

MapFilterButton::MapFilterButton(UIView& root, std::function<void()> open) {
    const QRectF bounds = root.bounds();
    // The place is computed once from the bounds at construction; the flexible left margins set
    // below keep the distance to the right edge when `root` is resized.
    const QRectF plate(bounds.width() - margin - size, margin, size, size);
    effectView_ = new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::regular});
    effectView_->setFrame(plate);
    effectView_->setAutoresizingMask(UIViewAutoresizing::flexibleLeftMargin);
    effectView_->layer()->setCornerRadius(size / 2);
    effectView_->setClipsToBounds(true);
    // This frame is in the plate's own coordinates, hence the origin of 0, 0.
    button_ = new UIButton(UIButtonType::custom, {0, 0, size, size});
    effectView_->contentView()->addSubview(button_);
    root.addSubview(effectView_);

    // A sibling of the plate, not a child: hiding the plate would hide its children too.
    transparent_ = new UIButton(UIButtonType::custom, plate);
    transparent_->setAutoresizingMask(UIViewAutoresizing::flexibleLeftMargin);
    transparent_->setImage(UIImage::named(QStringLiteral("SelectionWhite")),
                           UIControlState::normal);
    root.addSubview(transparent_);
    const auto click = [open = std::move(open)](QObject*) { open(); };
    button_->addAction(UIControlEvents::touchUpInside, click);
    transparent_->addAction(UIControlEvents::touchUpInside, click);
}

UIView* MapFilterButton::currentControl() const {
    return Settings::filterButtonMode.value() == 2 ? static_cast<UIView*>(transparent_)
                                                   : static_cast<UIView*>(effectView_);
}

bool MapFilterButton::isHidden() const {
    return transparent_->isHidden() && effectView_->isHidden();
}

void MapFilterButton::setAlpha(double alpha) {
    effectView_->setAlpha(alpha);
    transparent_->setAlpha(alpha);
}

void MapFilterButton::setZPosition(double z) {
    effectView_->layer()->setZPosition(z);
    transparent_->layer()->setZPosition(z);
}

void MapFilterButton::update(bool hidden, bool onTop) {
    const long long mode = Settings::filterButtonMode.value();
    // Must be read before the switch below changes the hidden flags. After a change from mode 0 to
    // 2 the transparent form is still hidden here, so it fades in although the plate was visible.
    const bool fadeIn = currentControl()->isHidden() && !hidden;
    if (fadeIn)
        setAlpha(0);
    switch (mode) {
        case 2:
            effectView_->setHidden(true);
            transparent_->setHidden(hidden);
            break;
        case 1:
        case 0:
            button_->setImage(UIImage::named(mode == 1 ? QStringLiteral("SelectionWhite")
                                                       : QStringLiteral("SelectionBlack")),
                              UIControlState::normal);
            effectView_->setHidden(hidden);
            transparent_->setHidden(true);
            break;
        default:
            break;
    }
    // When the map is not on top the alpha stays at 0 until someone calls `setAlpha`.
    if (fadeIn && onTop)
        UIView::animate(0.3, [this] { setAlpha(1); });
}

}  // namespace vorla
