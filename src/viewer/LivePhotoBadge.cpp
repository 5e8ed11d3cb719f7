/*
 * Shows a live photo mark and the word LIVE side by side on a blurred background, recoloured as
 * one by applyScheme.
 */
#include "viewer/LivePhotoBadge.h"

#include "platform/ui/Localization.h"
#include "platform/ui/PHLivePhotoView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace vorla {

// The fixed frames reach x = 30 + 40 = 70 and y = 1 + 24 = 25, so `frame` has to be at least that
// large.
LivePhotoBadge::LivePhotoBadge(const QRectF& frame)
    : UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::extraLight}, frame),
      mark_(new UIImageView(QRectF(4, 1, 24, 24))),
      label_(new UILabel(QRectF(30, 3, 40, 20))) {
    // The mark takes the tint of its view.
    static const QImage badge = UIImage::withRenderingMode(PHLivePhotoView::livePhotoBadgeImage(1),
                                                           UIImageRenderingMode::alwaysTemplate);
    mark_->setImage(badge);
    mark_->setContentMode(UIViewContentMode::scaleAspectFit);
    label_->setText(NSLocalizedString(QStringLiteral("LIVE")));
    contentView()->addSubview(mark_);
    contentView()->addSubview(label_);
    // Gives mark and text their first colours; false matches the extra light blur set above.
    applyScheme(false);
}

void LivePhotoBadge::applyScheme(bool blackBackground) {
    const QColor colour = blackBackground ? QColor(Qt::white) : QColor(Qt::darkGray);
    mark_->setTintColor(colour);
    label_->setTextColor(colour);
    setEffect(
        UIBlurEffect{blackBackground ? UIBlurEffectStyle::dark : UIBlurEffectStyle::extraLight});
}

}  // namespace vorla
