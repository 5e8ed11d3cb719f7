/*
 * Turns a scroll view's offset, insets and content size into a thumb on a track, and turns touches
 * on it back into offsets. update() works out the range, the thumb and its travel; draw() and the
 * touch handlers use those stored values, so update() has to run after each change of the scroll
 * view for them to agree. A touch on the thumb starts a drag, while one beside it moves by a page.
 */
#include "platform/ui/internal/ScrollIndicator.h"

#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITouch.h"

#include <QPainter>

#include <algorithm>

namespace vorla::internal {

namespace {

// Also the least track length, so the thumb fits its track even in a tiny view.
constexpr double minimumThumb = 36;
constexpr double thumbWidth = 6;
// Space between the track and the view's edges.
constexpr double edgeGap = 2;

}  // namespace

ScrollIndicator::ScrollIndicator(UIScrollView& scrollView, Axis axis)
    : scrollView_(scrollView), axis_(axis) {
    // In front of any content, whatever order the content's views are in.
    layer()->setZPosition(1e9);
    // Starts transparent; update() switches only the hidden state and leaves the alpha alone.
    setAlpha(0);
}

void ScrollIndicator::update(bool shows) {
    bool vertical = axis_ == Axis::vertical;
    QPointF low = scrollView_.minimumContentOffset();
    QPointF high = scrollView_.maximumContentOffset();
    QRectF view = scrollView_.bounds();
    QMarginsF inset = scrollView_.scrollIndicatorInsets();
    QMarginsF content = scrollView_.contentInset();
    QSizeF size = scrollView_.contentSize();
    // Set before the early return, so hasRange() is current even while the indicator is hidden.
    // Past that return range_ is above 0, which the division by it below needs.
    range_ = vertical ? high.y() - low.y() : high.x() - low.x();
    setHidden(!shows || range_ <= 0);
    if (isHidden())
        return;
    double start = vertical ? inset.top() + edgeGap : inset.left() + edgeGap;
    // The horizontal track stops trackWidth short, which keeps it out of the corner where the
    // vertical one runs.
    double track = vertical
                       ? view.height() - inset.top() - inset.bottom() - 2 * edgeGap
                       : view.width() - inset.left() - inset.right() - 2 * edgeGap - trackWidth;
    // std::clamp below needs its lower bound not to exceed its upper one.
    track = std::max(track, minimumThumb);
    double contentLength = vertical ? size.height() + content.top() + content.bottom()
                                    : size.width() + content.left() + content.right();
    double visible = vertical ? view.height() : view.width();
    // A 400 point view without insets has a track of 396; with 1600 points of content the thumb is
    // 396 * 400 / 1600 = 99 long and can travel 297.
    double thumb = std::clamp(track * visible / std::max(contentLength, 1.0), minimumThumb, track);
    travel_ = track - thumb;
    double offset = vertical ? view.top() - low.y() : view.left() - low.x();
    // Clamped, so content pulled past an edge leaves the thumb at the end of its track.
    double position = std::clamp(offset / range_, 0.0, 1.0) * travel_;
    if (vertical) {
        setFrame(QRectF(view.right() - trackWidth - inset.right(), view.top() + start, trackWidth,
                        track));
        thumb_ = QRectF(trackWidth - thumbWidth - edgeGap, position, thumbWidth, thumb);
    } else {
        setFrame(QRectF(view.left() + start, view.bottom() - trackWidth - inset.bottom(), track,
                        trackWidth));
        thumb_ = QRectF(position, trackWidth - thumbWidth - edgeGap, thumb, thumbWidth);
    }
    setNeedsDisplay();
}

void ScrollIndicator::draw(QPainter& painter, const QRectF&) {
    bool dark = traitCollection().userInterfaceStyle == UIUserInterfaceStyle::dark;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(255, 255, 255, 130) : QColor(0, 0, 0, 115));
    painter.drawRoundedRect(thumb_, thumbWidth / 2, thumbWidth / 2);
}

double ScrollIndicator::along(const QPointF& point) const {
    return axis_ == Axis::vertical ? point.y() : point.x();
}

void ScrollIndicator::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || range_ <= 0)
        return;
    QPointF local = touches.front()->locationInView(this);
    double at = along(local);
    double thumbStart = along(thumb_.topLeft());
    double thumbEnd = along(thumb_.bottomRight());
    scrollView_.noteUsed();
    if (at >= thumbStart && at <= thumbEnd) {
        // The indicator moves with the offset, so the drag is measured in the
        // viewport, which does not.
        dragging_ = true;
        // Measured from this pair of grab values, each move is worked out afresh and no rounding
        // adds up.
        grabPoint_ = along(touches.front()->locationInView(nullptr));
        QPointF offset = scrollView_.contentOffset();
        grabOffset_ = along(offset);
        return;
    }
    QRectF view = scrollView_.bounds();
    // A page keeps one lineStep of the old view in sight, and is never shorter than lineStep.
    double page =
        std::max(UIScrollView::lineStep,
                 (axis_ == Axis::vertical ? view.height() : view.width()) - UIScrollView::lineStep);
    QPointF base = scrollView_.contentOffset();
    QPointF step = axis_ == Axis::vertical ? QPointF(0, page) : QPointF(page, 0);
    // moveBy takes the whole new offset, not a difference.
    scrollView_.moveBy(at < thumbStart ? base - step : base + step, true);
}

// The thumb's travel_ stands for the whole range_: with a travel of 297 and a range of 1200, a
// finger that moves 99 points moves the content by 400. A thumb that fills its track has no
// travel, and returning early avoids a division by zero.
void ScrollIndicator::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!dragging_ || touches.empty() || travel_ <= 0)
        return;
    double moved = along(touches.front()->locationInView(nullptr)) - grabPoint_;
    double target = grabOffset_ + moved * range_ / travel_;
    QPointF offset = scrollView_.contentOffset();
    if (axis_ == Axis::vertical)
        offset.setY(target);
    else
        offset.setX(target);
    scrollView_.moveBy(offset, false);
}

// Runs after a press on the track too, when there was no drag to end.
void ScrollIndicator::touchesEnded(const UITouchSet&, UIEvent*) {
    dragging_ = false;
    scrollView_.showIndicators();
}

void ScrollIndicator::touchesCancelled(const UITouchSet&, UIEvent*) {
    dragging_ = false;
}

}  // namespace vorla::internal
