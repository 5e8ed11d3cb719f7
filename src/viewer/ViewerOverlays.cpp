/*
 * Builds two blurred pop-up panels, keeps their size, bubble mask and pointer in step, and opens,
 * fades and positions them. Each panel holds an anchor view of its own size, and the toolbars sit
 * inside that anchor view. A change of width or pointer position leaves the old mask stale, so
 * such changes are followed by applyMasks(). The two visibility flags, not the panels' hidden
 * state, decide whether a tap opens or closes and what reappears when the bars return.
 */
#include "viewer/ViewerOverlays.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWidgetView.h"
#include "viewer/AnchorView.h"
#include "viewer/ViewerLayout.h"

#include <algorithm>

namespace vorla {

namespace {

constexpr double fadeDuration = 0.3;
constexpr double rowHeight = 44;
// Room for the pointer below the rows.
constexpr double pointerRoom = 10;
// The rows' distance from the bubble's sides.
constexpr double rowInset = 4;
// The more overlay's pointer this far from its right end, under its button.
constexpr double moreAnchorFromRight = 40;

// Returns the panel hidden, matching the visibility flags' initial false, and hands the anchor
// view back through `anchor`. The pointer's tip starts at `anchorX` on the panel's bottom edge.
// The anchor view goes into the content view, and rows added to it later are placed in its
// coordinates.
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

// Returns the toolbar rather than its host view; fitMoreOverlay() finds the host again through
// UIWidgetView::hostingView(). The row is inset on both sides, so a width of 220 gives a host 212
// wide.
UIToolbar* addRow(UIView* into, std::vector<UIBarButtonItem*> items, double y, double width) {
    auto* bar = new UIToolbar;
    bar->setTransparentBackground(true);
    bar->setItems(std::move(items));
    auto* host = new UIWidgetView(bar, QRectF(rowInset, y, width - 2 * rowInset, rowHeight));
    into->addSubview(host);
    return bar;
}

// The bubble's pointer stays on its straight edge, beside the corners.
double cornerRoom(const AnchorView* anchor) {
    return anchor->borderRadius() + anchor->anchorDistance() + anchor->borderLineWidth();
}

}  // namespace

ViewerOverlays::ViewerOverlays(UIView* parent, std::vector<UIBarButtonItem*> historyItems,
                               std::vector<UIBarButtonItem*> moreItems1,
                               std::vector<UIBarButtonItem*> moreItems2) {
    const double historyWidth = 220;
    // The label's strip, one row and the pointer's room: 22 + 44 + 10 = 76.
    const double historyHeight = 22 + rowHeight + pointerRoom;
    historyOverlay_ = makeOverlay(parent, QRectF(0, 0, historyWidth, historyHeight),
                                  &historyAnchor_, historyWidth / 2);
    historyLabel_ = new UILabel(QRectF(8, 4, historyWidth - 16, 20));
    historyLabel_->setTextAlignment(NSTextAlignment::center);
    historyLabel_->setText(NSLocalizedString(QStringLiteral("History")));
    historyAnchor_->addSubview(historyLabel_);
    historyToolbar_ = addRow(historyAnchor_, std::move(historyItems), 22, historyWidth);

    // Provisional: fitMoreOverlay() below replaces this width once both toolbars exist to be
    // measured. The height stays at 2 * 44 + 6 + 10 = 104, with the rows starting at 3 and 47.
    const double moreWidth = 480;
    const double moreHeight = 2 * rowHeight + 6 + pointerRoom;
    moreOverlay_ = makeOverlay(parent, QRectF(0, 0, moreWidth, moreHeight), &moreAnchor_,
                               moreWidth - moreAnchorFromRight);
    moreToolbar1_ = addRow(moreAnchor_, std::move(moreItems1), 3, moreWidth);
    moreToolbar2_ = addRow(moreAnchor_, std::move(moreItems2), 3 + rowHeight, moreWidth);
    fitMoreOverlay();
    // Also builds the first masks, so it comes after the fitting. The invalid tint leaves the
    // toolbars' own tint alone.
    applyScheme(false, Qt::black, QColor());
}

void ViewerOverlays::setMoreRow2Items(std::vector<UIBarButtonItem*> items) {
    moreToolbar2_->setItems(std::move(items));
    // New items can change the row's size hint. The fitting comes before the masks because the
    // bubble path is taken from the anchor view's bounds.
    fitMoreOverlay();
    applyMasks();
}

// Keeps the left edge and the height and moves the right edge. It also resets the pointer to its
// default position, overwriting what place() chose, so place() has to run afterwards for the
// pointer to meet its button again. Callers rebuild the masks.
void ViewerOverlays::fitMoreOverlay() {
    // As wide as its wider row: no room is left for a button that is not
    // there (the camera on a machine without one).
    const double rows =
        std::max(moreToolbar1_->sizeHint().width(), moreToolbar2_->sizeHint().width());
    const double width = rows + 2 * rowInset;
    QRectF frame = moreOverlay_->frame();
    frame.setWidth(width);
    moreOverlay_->setFrame(frame);
    moreAnchor_->setFrame(QRectF(0, 0, width, frame.height()));
    // The pointer sits 40 from the right end but never left of the middle: a width of 300 puts it
    // at 260, while a width of 60 puts it at 30 instead of 20.
    moreAnchor_->setAnchorPoint(
        QPointF(std::max(width / 2, width - moreAnchorFromRight), frame.height()));
    for (UIToolbar* row : {moreToolbar1_, moreToolbar2_})
        if (UIWidgetView* host = UIWidgetView::hostingView(row)) {
            QRectF rowFrame = host->frame();
            rowFrame.setWidth(width - 2 * rowInset);
            host->setFrame(rowFrame);
        }
}

void ViewerOverlays::showHistoryOverlay() {
    // Exclusive: the other one goes at once, without a fade.
    moreOverlay_->setHidden(true);
    // Cleared together with hiding the panel; otherwise applyBarsHidden(false) would bring the
    // closed overlay back.
    moreVisible_ = false;
    if (historyVisible_) {
        fadeOutHistoryOverlay();
        return;
    }
    historyVisible_ = true;
    // A fade may have left the panel transparent.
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
    // Measured again: its buttons' icons may have changed since it was made.
    fitMoreOverlay();
    applyMasks();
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
    // Runs before the fade starts, while moreOverlayIsVisible() still returns true.
    if (onMoreOverlayClosing)
        onMoreOverlayClosing();
    fadeOut(moreOverlay_, &moreVisible_);
}

void ViewerOverlays::hideOverlays() {
    fadeOutHistoryOverlay();
    hideMoreOverlay();
}

void ViewerOverlays::fadeOut(UIVisualEffectView* overlay, bool* flag) {
    // `flag` points into this object, so the completion must check that the owner still exists
    // before writing through it. The panel is tracked separately.
    QPointer<ViewerOverlays> self = this;
    QPointer<UIVisualEffectView> panel = overlay;
    UIView::animate(
        fadeDuration, [overlay] { overlay->setAlpha(0); },
        [self, panel, flag](bool) {
            if (!self || !panel)
                return;
            panel->setHidden(true);
            *flag = false;
            // Opaque again only after hiding, so the panel does not flash at the end of the fade.
            panel->setAlpha(1);
        });
}

// Leaves the flags untouched, so an overlay that was open when the bars went away returns with
// them.
void ViewerOverlays::applyBarsHidden(bool hidden) {
    historyOverlay_->setHidden(hidden || !historyVisible_);
    moreOverlay_->setHidden(hidden || !moreVisible_);
}

void ViewerOverlays::applyScheme(bool blackBackground, const QColor& text, const QColor& tint) {
    const UIBlurEffectStyle style =
        blackBackground ? UIBlurEffectStyle::dark : UIBlurEffectStyle::extraLight;
    historyOverlay_->setEffect(UIBlurEffect{style});
    moreOverlay_->setEffect(UIBlurEffect{style});
    applyMasks();
    historyLabel_->setTextColor(text);
    for (UIToolbar* bar : {historyToolbar_, moreToolbar1_, moreToolbar2_}) {
        bar->setBarStyle(blackBackground ? UIBarStyle::black : UIBarStyle::defaultStyle);
        if (tint.isValid())
            bar->setTintColor(tint);
    }
}

// Must run after each change of an anchor view's bounds or anchor point. Moving a panel without
// resizing it needs no new mask, since the path is in the anchor view's own coordinates.
void ViewerOverlays::applyMasks() {
    for (auto [overlay, anchor] :
         {std::pair{historyOverlay_, historyAnchor_}, std::pair{moreOverlay_, moreAnchor_}}) {
        CAShapeLayer mask;
        mask.path = anchor->bubblePath(anchor->bounds());
        mask.fillRule = Qt::OddEvenFill;
        mask.fillColor = Qt::black;
        mask.frame = anchor->bounds();
        overlay->layer()->setMask(mask);
    }
}

// Without a button rectangle, a panel keeps its horizontal position and pointer, and only its
// vertical position is updated. Widths are read from the current frames, so the more overlay must
// already be fitted.
void ViewerOverlays::place(const QSizeF& view, double toolbarHeight, double bottomInset,
                           std::optional<QRectF> historyButton, std::optional<QRectF> moreButton) {
    bool pointerMoved = false;
    // Moves the pointer along the bottom edge, keeping its height, and records whether the masks
    // need rebuilding. An unchanged position costs nothing.
    const auto moveAnchor = [&pointerMoved](AnchorView* anchor, double x) {
        if (anchor->anchorPoint().x() == x)
            return;
        anchor->setAnchorPoint(QPointF(x, anchor->anchorPoint().y()));
        pointerMoved = true;
    };
    // Centred over its button where it fits, else just inside the page with
    // its pointer still at the button: a mouse user must reach Back.
    QRectF history = historyOverlay_->frame();
    history.moveTop(overlayY(view.height(), history.height(), toolbarHeight, bottomInset));
    if (historyButton) {
        const double centre = historyButton->center().x();
        const OverlayPlacement placed =
            placeOverlay(historyOverlayX(centre, history.width(), 0), history.width(), centre,
                         view.width(), cornerRoom(historyAnchor_));
        history.moveLeft(placed.x);
        moveAnchor(historyAnchor_, placed.anchorX);
    }
    historyOverlay_->setFrame(history);
    QRectF more = moreOverlay_->frame();
    more.moveTop(overlayY(view.height(), more.height(), toolbarHeight, bottomInset));
    if (moreButton) {
        // The pointer aims 4 left of the button's centre: a centre at 700 gives 696.
        const double target = moreButton->center().x() - 4;
        // The same default pointer position as in fitMoreOverlay(); the two formulas have to
        // change together.
        const double designed = std::max(more.width() / 2, more.width() - moreAnchorFromRight);
        const OverlayPlacement placed =
            placeOverlay(moreOverlayX(moreButton->center().x(), designed, 0), more.width(), target,
                         view.width(), cornerRoom(moreAnchor_));
        more.moveLeft(placed.x);
        moveAnchor(moreAnchor_, placed.anchorX);
    }
    moreOverlay_->setFrame(more);
    if (pointerMoved)
        applyMasks();
}

}  // namespace vorla
