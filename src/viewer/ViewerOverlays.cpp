#include "viewer/ViewerOverlays.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWidgetView.h"
#include "viewer/AnchorView.h"
#include "viewer/ViewerLayout.h"

namespace vorla {

namespace {

constexpr double fadeDuration = 0.3;
constexpr double rowHeight = 44;
// Room for the pointer below the rows.
constexpr double pointerRoom = 10;

UIVisualEffectView* makeOverlay(UIView* parent, const QRectF& frame, AnchorView** anchor,
                                double anchorX) {
    auto* overlay = new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::extraLight}, frame);
    overlay->setHidden(true);
    *anchor = new AnchorView(QRectF(QPointF(0, 0), frame.size()));
    (*anchor)->setAnchorPoint(QPointF(anchorX, frame.height()));
    (*anchor)->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                   UIViewAutoresizing::flexibleHeight);
    overlay->contentView()->addSubview(*anchor);
    parent->addSubview(overlay);
    return overlay;
}

UIToolbar* addRow(UIView* into, std::vector<UIBarButtonItem*> items, double y, double width) {
    auto* bar = new UIToolbar;
    bar->setTransparentBackground(true);
    bar->setItems(std::move(items));
    auto* host = new UIWidgetView(bar, QRectF(4, y, width - 8, rowHeight));
    into->addSubview(host);
    return bar;
}

}  // namespace

ViewerOverlays::ViewerOverlays(UIView* parent, std::vector<UIBarButtonItem*> historyItems,
                               std::vector<UIBarButtonItem*> moreItems1,
                               std::vector<UIBarButtonItem*> moreItems2) {
    const double historyWidth = 220;
    const double historyHeight = 22 + rowHeight + pointerRoom;
    historyOverlay_ = makeOverlay(parent, QRectF(0, 0, historyWidth, historyHeight),
                                  &historyAnchor_, historyWidth / 2);
    historyLabel_ = new UILabel(QRectF(8, 4, historyWidth - 16, 20));
    historyLabel_->setTextAlignment(NSTextAlignment::center);
    historyLabel_->setText(NSLocalizedString(QStringLiteral("History")));
    historyAnchor_->addSubview(historyLabel_);
    historyToolbar_ = addRow(historyAnchor_, std::move(historyItems), 22, historyWidth);

    const double moreWidth = 480;
    const double moreHeight = 2 * rowHeight + 6 + pointerRoom;
    moreOverlay_ =
        makeOverlay(parent, QRectF(0, 0, moreWidth, moreHeight), &moreAnchor_, moreWidth - 40);
    moreToolbar1_ = addRow(moreAnchor_, std::move(moreItems1), 3, moreWidth);
    moreToolbar2_ = addRow(moreAnchor_, std::move(moreItems2), 3 + rowHeight, moreWidth);
    applyScheme(false, Qt::black, QColor());
}

void ViewerOverlays::showHistoryOverlay() {
    // Exclusive: the other one goes at once, without a fade.
    moreOverlay_->setHidden(true);
    moreVisible_ = false;
    if (historyVisible_) {
        fadeOutHistoryOverlay();
        return;
    }
    historyVisible_ = true;
    historyOverlay_->setAlpha(1);
    historyOverlay_->setHidden(false);
}

void ViewerOverlays::showMoreOverlay() {
    historyOverlay_->setHidden(true);
    historyVisible_ = false;
    if (moreVisible_) {
        hideMoreOverlay();
        return;
    }
    moreVisible_ = true;
    moreOverlay_->setAlpha(1);
    moreOverlay_->setHidden(false);
    if (onMoreOverlayOpened)
        onMoreOverlayOpened();
}

void ViewerOverlays::fadeOutHistoryOverlay() {
    if (historyVisible_)
        fadeOut(historyOverlay_, &historyVisible_);
}

void ViewerOverlays::hideMoreOverlay() {
    if (!moreVisible_)
        return;
    if (onMoreOverlayClosing)
        onMoreOverlayClosing();
    fadeOut(moreOverlay_, &moreVisible_);
}

void ViewerOverlays::hideOverlays() {
    fadeOutHistoryOverlay();
    hideMoreOverlay();
}

void ViewerOverlays::fadeOut(UIVisualEffectView* overlay, bool* flag) {
    QPointer<ViewerOverlays> self = this;
    QPointer<UIVisualEffectView> panel = overlay;
    UIView::animate(
        fadeDuration, [overlay] { overlay->setAlpha(0); },
        [self, panel, flag](bool) {
            if (!self || !panel)
                return;
            panel->setHidden(true);
            *flag = false;
            panel->setAlpha(1);
        });
}

void ViewerOverlays::applyBarsHidden(bool hidden) {
    historyOverlay_->setHidden(hidden || !historyVisible_);
    moreOverlay_->setHidden(hidden || !moreVisible_);
}

void ViewerOverlays::applyScheme(bool blackBackground, const QColor& text, const QColor& tint) {
    const UIBlurEffectStyle style =
        blackBackground ? UIBlurEffectStyle::dark : UIBlurEffectStyle::extraLight;
    for (auto [overlay, anchor] :
         {std::pair{historyOverlay_, historyAnchor_}, std::pair{moreOverlay_, moreAnchor_}}) {
        overlay->setEffect(UIBlurEffect{style});
        CAShapeLayer mask;
        mask.path = anchor->bubblePath(anchor->bounds());
        mask.fillRule = Qt::OddEvenFill;
        mask.fillColor = Qt::black;
        mask.frame = anchor->bounds();
        overlay->layer()->setMask(mask);
    }
    historyLabel_->setTextColor(text);
    for (UIToolbar* bar : {historyToolbar_, moreToolbar1_, moreToolbar2_}) {
        bar->setBarStyle(blackBackground ? UIBarStyle::black : UIBarStyle::defaultStyle);
        if (tint.isValid())
            bar->setTintColor(tint);
    }
}

void ViewerOverlays::place(double viewHeight, double toolbarHeight, double bottomInset,
                           std::optional<QRectF> historyButton, std::optional<QRectF> moreButton) {
    QRectF history = historyOverlay_->frame();
    history.moveTop(overlayY(viewHeight, history.height(), toolbarHeight, bottomInset));
    if (historyButton)
        history.moveLeft(historyOverlayX(historyButton->center().x(), history.width(), 0));
    historyOverlay_->setFrame(history);
    QRectF more = moreOverlay_->frame();
    more.moveTop(overlayY(viewHeight, more.height(), toolbarHeight, bottomInset));
    if (moreButton)
        more.moveLeft(moreOverlayX(moreButton->center().x(), moreAnchor_->anchorPoint().x(), 0));
    moreOverlay_->setFrame(more);
}

}  // namespace vorla
