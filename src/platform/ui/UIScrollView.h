#pragma once
// A view whose bounds origin (`contentOffset`) moves over content larger than
// itself: its subviews are the content, laid out in content coordinates.
//
// - Offsets: the content runs from -inset to `contentSize` + inset on each
//   axis; input never takes the offset outside the limits from
//   `minimumContentOffset` to `maximumContentOffset` (the minimum when the
//   content is shorter than the view), and a new content size or a smaller
//   view pulls an offset outside them back in (not during a drag or a
//   glide). `setContentOffset` in code is taken as given (finite values only).
//   The adjusted inset is the content inset: a desktop window has no unsafe
//   area, whatever `contentInsetAdjustmentBehavior` says.
// - Every change of the offset asks for layout and tells the delegate
//   (`scrollViewDidScroll`), synchronously.
// - Wheel (offered by the viewport, see UIViewport.h): a notch moves
//   `wheelScrollLines` times 40 points, gliding over 0.15 s; notches that come
//   during a glide add to its target. Pixel deltas (touchpads) move at once.
//   A scroll view takes the wheel only when it can still move that way, so at
//   an edge the event goes on to the views around it.
// - Drag (a pan of more than 10 points, which cancels the press in the
//   content): the content follows 1:1, past an edge by a rubber band (when
//   `bounces`); on release it flings on, decelerating by 0.998 per
//   millisecond, and springs back from past an edge. A press stops a fling
//   (and is no click on the content: `pressStoppedScrolling`). A
//   drag that starts on a control that tracks drags itself (`tracksDrags`)
//   moves the control instead.
// - Keys (the viewport sends them to the scroll view used last): arrows 40
//   points, Page Up/Down and Space (Shift+Space up) a page less 40 points,
//   Home and End to the limits; each glides like a notch.
// - Indicators: shown while the offset moves and faded out after it stops;
//   a thumb can be dragged, a press beside it pages towards the press.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <QMarginsF>
#include <QPointF>
#include <QSizeF>

#include <memory>
#include <optional>

class QKeyEvent;
class QTimer;

namespace vorla {

class UIPanGestureRecognizer;
class UIScrollView;

namespace internal {
class ScrollIndicator;
class ScrollMotion;
}  // namespace internal

enum class UIScrollViewContentInsetAdjustmentBehavior {
    automatic = 0,
    scrollableAxes = 1,
    never = 2,
    always = 3,
};

// What a scroll view tells about its motion; every call is optional.
class UIScrollViewDelegate {
  public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    virtual void scrollViewDidEndDragging(UIScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) {}
};

class UIScrollView : public UIView {
  public:
    explicit UIScrollView(const QRectF& frame = QRectF());
    ~UIScrollView() override;

    // Not owned; none by default.
    UIScrollViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UIScrollViewDelegate* delegate) { delegate_ = delegate; }

    QSizeF contentSize() const { return contentSize_; }
    // Negative or non-finite extents count as 0.
    void setContentSize(const QSizeF& size);
    QPointF contentOffset() const { return bounds().topLeft(); }
    void setContentOffset(const QPointF& offset, bool animated = false);
    QMarginsF contentInset() const { return contentInset_; }
    // Negative or non-finite insets count as 0.
    void setContentInset(const QMarginsF& inset);
    QMarginsF adjustedContentInset() const { return contentInset_; }
    UIScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const {
        return insetBehavior_;
    }
    void setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior behavior) {
        insetBehavior_ = behavior;
    }
    QMarginsF scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const QMarginsF& insets);

    QPointF minimumContentOffset() const;
    QPointF maximumContentOffset() const;
    QPointF clampedContentOffset(const QPointF& offset) const;
    // Scrolls the least that shows `rect` (content coordinates), clamped.
    void scrollRectToVisible(const QRectF& rect, bool animated);

    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    void setShowsVerticalScrollIndicator(bool shows);
    void setShowsHorizontalScrollIndicator(bool shows);
    // Shows the indicators for a moment.
    void flashScrollIndicators();

    bool isDragging() const { return dragging_; }
    // A fling or a spring back runs.
    bool isDecelerating() const { return decelerating_; }
    // Where a running glide (wheel, keys, animated offset) is heading; the
    // offset when none runs.
    QPointF glideTarget() const;

    // Input the viewport hands over (see above); true when taken.
    bool scrollWheel(const QWheelEvent& event) override;
    virtual bool scrollKey(const QKeyEvent& event);

    void setBounds(const QRectF& bounds) override;
    void layoutSubviews() override;

    // The indicators (they may be hidden or transparent).
    UIView* verticalScrollIndicator() const;
    UIView* horizontalScrollIndicator() const;

    static constexpr double lineStep = 40;
    static constexpr double glideDuration = 0.15;

  protected:
    // Whether a drag that has moved `translation` so far may scroll (the
    // table leaves sideways drags to its rows).
    virtual bool dragMayBegin(const QPointF& /*translation*/) const { return true; }
    // A press goes down at `point` (the view's coordinates), before anything
    // else sees it.
    virtual void pressWillBegin(const QPointF& /*point*/) {}
    // Where a released drag that would glide on to `projected` (clamped)
    // comes to rest instead (a picker's whole row); none: a free fling.
    virtual std::optional<QPointF> settleTarget(const QPointF& /*projected*/) const {
        return std::nullopt;
    }
    // The offset has come to rest after a drag, a fling or a glide.
    virtual void didSettle() {}
    // Whether the current (or last) press stopped a moving offset: such a
    // press only stops it and is no click on the content.
    bool pressStoppedScrolling() const { return pressStoppedMotion_; }
    // Glides to `target` as a wheel notch does (clamped); false when it is
    // there already.
    bool glideTo(const QPointF& target) { return moveBy(target, true); }

  private:
    class Pan;
    friend class Pan;
    friend class internal::ScrollIndicator;

    void handlePan();
    void pressBegan();
    void pressEndedWithoutDrag();
    void motionFinished();
    // Moves the offset for input to `target` (clamped), gliding or at once;
    // false when it cannot move there.
    bool moveBy(const QPointF& target, bool glide);
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    QRectF limits() const;
    QPointF bandedOffset(const QPointF& logical) const;
    QPointF unbandedOffset(const QPointF& shown) const;
    void keepOffsetInside();
    void noteUsed();
    void showIndicators();
    void updateIndicators();

    UIScrollViewDelegate* delegate_ = nullptr;
    QSizeF contentSize_;
    QMarginsF contentInset_;
    QMarginsF indicatorInsets_;
    UIScrollViewContentInsetAdjustmentBehavior insetBehavior_ =
        UIScrollViewContentInsetAdjustmentBehavior::automatic;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool animatingOffset_ = false;
    bool pressStoppedMotion_ = false;
    QPointF dragStart_;

    Pan* pan_ = nullptr;
    std::unique_ptr<internal::ScrollMotion> motion_;
    internal::ScrollIndicator* vertical_ = nullptr;
    internal::ScrollIndicator* horizontal_ = nullptr;
    std::unique_ptr<QTimer> fadeTimer_;
};

}  // namespace vorla
