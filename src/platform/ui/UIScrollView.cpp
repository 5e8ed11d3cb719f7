/*
 * Turns drags, wheel notches, keys and code calls into changes of the bounds origin, which all end
 * in `setBounds`, where layout, indicators and the delegate are brought up to date. A drag writes
 * offsets directly from `handlePan`; flings, glides and spring backs run in `motion_`, which calls
 * `setBounds` for its steps and `motionFinished` at its end. The flags `dragging_`,
 * `decelerating_` and `animatingOffset_` say who moves the offset now, and so whether it may be
 * corrected and which end call the delegate gets. Input is clamped or banded before it reaches
 * `setBounds`, which itself takes any offset.
 */
#include "platform/ui/UIScrollView.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/internal/ScrollIndicator.h"
#include "platform/ui/internal/ScrollMotion.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

// NaN, infinities and negative values all become 0, so sizes and insets that pass through here can
// be used in the limit arithmetic unchecked.
double finiteOrZero(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

// How long the indicators stay after the offset stopped.
constexpr int indicatorLingerMs = 700;
// An animated setContentOffset and the glides of the keys.
constexpr double animatedOffsetMs = 300;

}  // namespace

// The scroll view's drag. It refuses to begin on a control that tracks drags
// (a slider's thumb) and on the indicators, and it is the one place that sees
// the press that stops a fling.
class UIScrollView::Pan : public UIPanGestureRecognizer {
  public:
    explicit Pan(UIScrollView& scrollView)
        : UIPanGestureRecognizer([&scrollView](UIGestureRecognizer*) { scrollView.handlePan(); }),
          scrollView_(scrollView) {
        setMaximumNumberOfTouches(1);
    }

  protected:
    // `pressBegan` runs first because it records whether this press stopped a motion, and an
    // override of `pressWillBegin` may ask `pressStoppedScrolling` about this very press.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override {
        scrollView_.pressBegan();
        // Measured against no view rather than this one: this view's coordinates shift whenever
        // its offset moves.
        if (!touches.empty())
            start_ = touches.front()->locationInView(nullptr);
        if (!touches.empty())
            scrollView_.pressWillBegin(touches.front()->locationInView(&scrollView_));
        UIPanGestureRecognizer::touchesBegan(touches, event);
    }
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override {
        // Read before the base call, which may change the state. After a real drag `handlePan`
        // deals with the release, so the spring back for a plain press must not start as well.
        bool dragged = state() == UIGestureRecognizerState::began ||
                       state() == UIGestureRecognizerState::changed;
        UIPanGestureRecognizer::touchesEnded(touches, event);
        if (!dragged)
            scrollView_.pressEndedWithoutDrag();
    }
    bool mayBeginAt(const QPointF&) const override {
        // A drag along an axis the view cannot move on is left to the views
        // around it (a sideways strip inside a list).
        QPointF moved = translationSinceStart();
        // A tie counts as vertical: a move of (10, 10) needs vertical room, while (12, 5) needs
        // horizontal room.
        bool vertical = std::abs(moved.y()) >= std::abs(moved.x());
        if (vertical ? !scrollView_.canScrollVertically() : !scrollView_.canScrollHorizontally())
            return false;
        if (!scrollView_.dragMayBegin(moved))
            return false;
        // Walks from the touched view up to this one, since the touch may hit a child of a slider
        // or an indicator rather than the thing itself. A disabled control does not hold the drag
        // back.
        for (UITouch* touch : activeTouches()) {
            for (UIView* view = touch->view(); view != nullptr && view != &scrollView_;
                 view = view->superview()) {
                if (dynamic_cast<internal::ScrollIndicator*>(view) != nullptr)
                    return false;
                auto* control = dynamic_cast<UIControl*>(view);
                if (control != nullptr && control->isEnabled() && control->tracksDrags())
                    return false;
            }
        }
        return true;
    }

  private:
    QPointF translationSinceStart() const {
        const auto& touches = activeTouches();
        // With no active touch the move is zero, which `mayBeginAt` treats as vertical.
        if (touches.empty())
            return {};
        const UITouch& touch = *touches.front();
        return touch.locationInView(nullptr) - start_;
    }

    UIScrollView& scrollView_;
    QPointF start_;
};

// The motion gets `setBounds` as its step, so an animated offset takes the same path as a dragged
// one. The indicators are added as subviews, and therefore move with the content unless
// `updateIndicators` puts them back after an offset change.
UIScrollView::UIScrollView(const QRectF& frame)
    : UIView(frame),
      motion_(std::make_unique<internal::ScrollMotion>(
          [this](const QPointF& offset) { setBounds(QRectF(offset, bounds().size())); },
          [this] { motionFinished(); })),
      fadeTimer_(std::make_unique<QTimer>()) {
    setClipsToBounds(true);
    pan_ = new Pan(*this);
    addGestureRecognizer(pan_);
    vertical_ = new internal::ScrollIndicator(*this, internal::ScrollIndicator::Axis::vertical);
    horizontal_ = new internal::ScrollIndicator(*this, internal::ScrollIndicator::Axis::horizontal);
    addSubview(vertical_);
    addSubview(horizontal_);
    fadeTimer_->setSingleShot(true);
    fadeTimer_->setInterval(indicatorLingerMs);
    QObject::connect(fadeTimer_.get(), &QTimer::timeout, [this] {
        // The timer rearms itself while anything still moves or is held, so a finger resting in
        // mid-drag keeps the indicators visible. They fade at the first timeout that finds
        // everything at rest.
        if (dragging_ || vertical_->isDragging() || horizontal_->isDragging() ||
            motion_->isMoving()) {
            fadeTimer_->start();
            return;
        }
        UIView::animate(0.3, [this] {
            vertical_->setAlpha(0);
            horizontal_->setAlpha(0);
        });
    });
    updateIndicators();
}

UIScrollView::~UIScrollView() {
    // The motion calls back into this view; it stops first.
    motion_->halt();
}

UIView* UIScrollView::verticalScrollIndicator() const {
    return vertical_;
}

UIView* UIScrollView::horizontalScrollIndicator() const {
    return horizontal_;
}

void UIScrollView::setContentSize(const QSizeF& size) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    QSizeF checked(finiteOrZero(size.width()), finiteOrZero(size.height()));
    if (checked == contentSize_)
        return;
    contentSize_ = checked;
    // This updates the indicators only if the offset has to move; the call after it covers the
    // case where just the range changed.
    keepOffsetInside();
    updateIndicators();
}

// Non-finite offsets are dropped, because a NaN origin would spread into layout and every later
// limit check. An animated call to the present offset starts no glide but falls through to the
// halt, so it still ends a motion that is running.
void UIScrollView::setContentOffset(const QPointF& offset, bool animated) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        return;
    if (animated && offset != contentOffset()) {
        animatingOffset_ = true;
        motion_->glide(contentOffset(), offset, animatedOffsetMs);
        return;
    }
    motion_->halt();
    setBounds(QRectF(offset, bounds().size()));
}

// Changes the limits but not the offset: with the offset at 0, a new top inset of 20 makes the
// minimum -20 and the content stays at 0.
void UIScrollView::setContentInset(const QMarginsF& inset) {
    QMarginsF checked(finiteOrZero(inset.left()), finiteOrZero(inset.top()),
                      finiteOrZero(inset.right()), finiteOrZero(inset.bottom()));
    if (checked == contentInset_)
        return;
    contentInset_ = checked;
    updateIndicators();
}

void UIScrollView::setScrollIndicatorInsets(const QMarginsF& insets) {
    indicatorInsets_ = QMarginsF(finiteOrZero(insets.left()), finiteOrZero(insets.top()),
                                 finiteOrZero(insets.right()), finiteOrZero(insets.bottom()));
    updateIndicators();
}

QPointF UIScrollView::minimumContentOffset() const {
    return {-contentInset_.left(), -contentInset_.top()};
}

// With 1000 points of content, a bottom inset of 20 and a view 600 high, the largest y is 420.
// With 300 points of content the sum is -280, so the minimum is used instead. The maximum is thus
// never below the minimum, which `std::clamp` requires.
QPointF UIScrollView::maximumContentOffset() const {
    QPointF low = minimumContentOffset();
    QSizeF size = bounds().size();
    return {std::max(low.x(), contentSize_.width() + contentInset_.right() - size.width()),
            std::max(low.y(), contentSize_.height() + contentInset_.bottom() - size.height())};
}

QPointF UIScrollView::clampedContentOffset(const QPointF& offset) const {
    QPointF low = minimumContentOffset();
    QPointF high = maximumContentOffset();
    // `std::clamp` would hand a NaN straight back, so a non-finite coordinate falls to the minimum
    // first.
    double x = std::isfinite(offset.x()) ? offset.x() : low.x();
    double y = std::isfinite(offset.y()) ? offset.y() : low.y();
    return {std::clamp(x, low.x(), high.x()), std::clamp(y, low.y(), high.y())};
}

// The corners of the rectangle are the two extreme offsets, not an area of content; its width or
// height is 0 on an axis with no room to move.
QRectF UIScrollView::limits() const {
    return QRectF(minimumContentOffset(), maximumContentOffset());
}

void UIScrollView::scrollRectToVisible(const QRectF& rect, bool animated) {
    if (!rect.isValid())
        return;
    QPointF offset = contentOffset();
    QSizeF size = bounds().size();
    // Per axis: a rect that starts before the view, or is longer than it, is aligned at its start;
    // one that ends beyond it is aligned at its end. At offset 100 with a length of 400, a rect
    // from 450 to 550 gives 550 - 400 = 150. A rect already in view leaves the offset alone.
    auto axis = [](double position, double length, double low, double high) {
        if (low < position || high - low > length)
            return low;
        if (high > position + length)
            return high - length;
        return position;
    };
    QPointF target(axis(offset.x(), size.width(), rect.left(), rect.right()),
                   axis(offset.y(), size.height(), rect.top(), rect.bottom()));
    setContentOffset(clampedContentOffset(target), animated);
}

void UIScrollView::setShowsVerticalScrollIndicator(bool shows) {
    showsVertical_ = shows;
    updateIndicators();
}

void UIScrollView::setShowsHorizontalScrollIndicator(bool shows) {
    showsHorizontal_ = shows;
    updateIndicators();
}

bool UIScrollView::canScrollHorizontally() const {
    return maximumContentOffset().x() > minimumContentOffset().x();
}

// `alwaysBounceVertical_` lets a drag begin even when both limits are equal; the offset can then
// only stretch past the edge and return.
bool UIScrollView::canScrollVertically() const {
    return alwaysBounceVertical_ || maximumContentOffset().y() > minimumContentOffset().y();
}

void UIScrollView::setBounds(const QRectF& bounds) {
    QRectF old = this->bounds();
    UIView::setBounds(bounds);
    QRectF now = this->bounds();
    if (now == old)
        return;
    // A new size moves the limits. The correction calls this method again with the size unchanged,
    // so it does not recurse further, and the offset is read afresh below because it may have
    // moved.
    if (now.size() != old.size())
        keepOffsetInside();
    if (this->bounds().topLeft() != old.topLeft()) {
        setNeedsLayout();
        updateIndicators();
        if (delegate_ != nullptr)
            delegate_->scrollViewDidScroll(*this);
    } else {
        updateIndicators();
    }
}

void UIScrollView::layoutSubviews() {
    updateIndicators();
}

void UIScrollView::keepOffsetInside() {
    // A drag or motion sets its own offset at its next step, so a correction now would fight it.
    // `motionFinished` calls this again once a motion ends.
    if (dragging_ || motion_->isMoving())
        return;
    QPointF inside = clampedContentOffset(contentOffset());
    if (inside != contentOffset())
        setBounds(QRectF(inside, bounds().size()));
}

// Drag ------------------------------------------------------------------------

QPointF UIScrollView::bandedOffset(const QPointF& logical) const {
    // Maps the offset the finger asks for to the one shown. Inside the limits they are equal;
    // outside, only the overshoot goes through the rubber band, measured against the view's length
    // on that axis. Without `bounces_` the edge is a hard stop.
    QPointF low = minimumContentOffset();
    QPointF high = maximumContentOffset();
    auto axis = [this](double value, double min, double max, double dimension) {
        if (value < min)
            return bounces_ ? min + internal::rubberBand(value - min, dimension) : min;
        if (value > max)
            return bounces_ ? max + internal::rubberBand(value - max, dimension) : max;
        return value;
    };
    return {axis(logical.x(), low.x(), high.x(), bounds().width()),
            axis(logical.y(), low.y(), high.y(), bounds().height())};
}

// The inverse of `bandedOffset`. A drag that catches content already stretched past an edge starts
// from the matching finger offset, so the content does not jump at the first move.
QPointF UIScrollView::unbandedOffset(const QPointF& shown) const {
    QPointF low = minimumContentOffset();
    QPointF high = maximumContentOffset();
    auto axis = [](double value, double min, double max, double dimension) {
        if (value < min)
            return min + internal::rubberBandInverse(value - min, dimension);
        if (value > max)
            return max + internal::rubberBandInverse(value - max, dimension);
        return value;
    };
    return {axis(shown.x(), low.x(), high.x(), bounds().width()),
            axis(shown.y(), low.y(), high.y(), bounds().height())};
}

void UIScrollView::pressBegan() {
    noteUsed();
    // Recorded before the halt, which would erase the answer, and kept until the next press so
    // that the content can still ask when the touch ends.
    pressStoppedMotion_ = motion_->isMoving();
    if (motion_->isMoving()) {
        motion_->halt();
        decelerating_ = false;
        animatingOffset_ = false;
    }
}

void UIScrollView::pressEndedWithoutDrag() {
    // A press that stopped a fling past an edge leaves the content there.
    if (clampedContentOffset(contentOffset()) != contentOffset() && !motion_->isMoving()) {
        // With the flag set, `motionFinished` reports the end of the spring back to the delegate
        // as the end of a deceleration.
        decelerating_ = true;
        motion_->springBack(contentOffset(), QPointF(0, 0), limits());
    }
}

void UIScrollView::handlePan() {
    auto state = pan_->state();
    if (state == UIGestureRecognizerState::began) {
        motion_->halt();
        dragging_ = true;
        decelerating_ = false;
        animatingOffset_ = false;
        // Kept in unbanded terms, since the moves below are subtracted from it and then banded
        // again.
        dragStart_ = unbandedOffset(contentOffset());
        if (delegate_ != nullptr)
            delegate_->scrollViewWillBeginDragging(*this);
    }
    if (state == UIGestureRecognizerState::began || state == UIGestureRecognizerState::changed) {
        QPointF moved = pan_->translationInView(this);
        if (!std::isfinite(moved.x()) || !std::isfinite(moved.y()))
            return;
        // The offset runs against the finger: from a start of 200, a move of 30 down gives 170.
        // Each step is computed from the start rather than the last offset, so rounding and
        // banding do not pile up. An axis that cannot scroll keeps its start value.
        QPointF logical = dragStart_;
        if (canScrollHorizontally())
            logical.setX(dragStart_.x() - moved.x());
        if (canScrollVertically())
            logical.setY(dragStart_.y() - moved.y());
        setBounds(QRectF(bandedOffset(logical), bounds().size()));
        showIndicators();
        return;
    }
    if (state != UIGestureRecognizerState::ended && state != UIGestureRecognizerState::cancelled)
        return;
    // Cleared before any motion starts, so that `keepOffsetInside` works again and the delegate
    // sees the drag as over.
    dragging_ = false;
    QPointF velocity(0, 0);
    // Only a proper release carries speed; a cancelled drag keeps zero. The sign is turned for the
    // same reason as in the move above.
    if (state == UIGestureRecognizerState::ended) {
        QPointF v = pan_->velocityInView(this);
        if (std::isfinite(v.x()) && std::isfinite(v.y()))
            velocity = -v;
    }
    if (!canScrollHorizontally())
        velocity.setX(0);
    if (!canScrollVertically())
        velocity.setY(0);
    // Where a free fling would land, held to the limits: from 200 with a fling distance of 500 and
    // a maximum of 420 it is 420. `settleTarget` may replace this with a resting place of its own.
    QPointF projected =
        clampedContentOffset(contentOffset() + QPointF(internal::flingDistance(velocity.x()),
                                                       internal::flingDistance(velocity.y())));
    std::optional<QPointF> settle = settleTarget(projected);
    if (state == UIGestureRecognizerState::cancelled && !settle) {
        motion_->springBack(contentOffset(), QPointF(0, 0), limits());
    } else if (settle) {
        // The glide takes about as long as the fling would have, at least
        // the time of a notch.
        double speed = std::hypot(velocity.x(), velocity.y());
        double distance =
            std::hypot(settle->x() - contentOffset().x(), settle->y() - contentOffset().y());
        // Twice the time the distance would take at the release speed, as the motion slows to a
        // stop: 300 points at 1500 per second give 2000 * 300 / 1500 = 400 ms. The result is held
        // between 150 ms and one second, and a nearly still release takes 150 ms, which also
        // avoids dividing by a tiny speed.
        double ms = speed > internal::flingStopSpeed
                        ? std::clamp(2000 * distance / speed, glideDuration * 1000, 1000.0)
                        : glideDuration * 1000;
        motion_->glide(contentOffset(), clampedContentOffset(*settle), ms);
    } else {
        motion_->fling(contentOffset(), velocity, limits());
    }
    // Asked of the motion, because a slow release inside the limits may start none. In that case
    // no `motionFinished` follows, and `didSettle` has to be called from here.
    decelerating_ = motion_->isMoving();
    if (delegate_ != nullptr)
        delegate_->scrollViewDidEndDragging(*this, decelerating_);
    showIndicators();
    if (!decelerating_)
        didSettle();
}

void UIScrollView::motionFinished() {
    // The flags are copied and cleared before the callbacks, so a `didSettle` or delegate call
    // that starts a new motion can set them again without their being wiped here. Wheel and key
    // glides set neither flag and so end with `didSettle` alone.
    bool wasDecelerating = decelerating_;
    bool wasAnimating = animatingOffset_;
    decelerating_ = false;
    animatingOffset_ = false;
    // The content may have changed size while the offset moved.
    keepOffsetInside();
    didSettle();
    if (delegate_ == nullptr)
        return;
    if (wasDecelerating)
        delegate_->scrollViewDidEndDecelerating(*this);
    if (wasAnimating)
        delegate_->scrollViewDidEndScrollingAnimation(*this);
}

// Wheel and keys --------------------------------------------------------------

bool UIScrollView::moveBy(const QPointF& target, bool glide) {
    // A glide is judged from where the running one is heading, not from the offset on screen. If
    // it is already bound for a maximum of 420, a further notch to 540 clamps to 420 and returns
    // false, which lets the event go on to the surrounding views.
    QPointF from = glide ? motion_->glideTarget(contentOffset()) : contentOffset();
    QPointF base = clampedContentOffset(from);
    QPointF to = clampedContentOffset(target);
    if (to == base)
        return false;
    // Reached only when the offset really moves, so a refused event does not make this the view
    // that gets the keys.
    noteUsed();
    if (glide) {
        decelerating_ = false;
        motion_->glide(contentOffset(), to, glideDuration * 1000);
    } else {
        motion_->halt();
        decelerating_ = false;
        setBounds(QRectF(to, bounds().size()));
    }
    showIndicators();
    return true;
}

QPointF UIScrollView::glideTarget() const {
    return motion_->glideTarget(contentOffset());
}

bool UIScrollView::scrollWheel(const QWheelEvent& event) {
    if (dragging_)
        return false;
    bool pixels = !event.pixelDelta().isNull();
    QPointF delta;
    if (pixels) {
        // A positive wheel delta means towards the start of the content, hence the minus signs
        // here and below.
        delta = -QPointF(event.pixelDelta());
    } else {
        double notch = QApplication::wheelScrollLines() * lineStep;
        // Qt reports 120 units for one notch: with 3 lines a notch is 120 / 120 * 3 * 40 = 120
        // points, and a fine wheel sending 60 units moves 60.
        delta = -QPointF(event.angleDelta()) / 120.0 * notch;
    }
    if (delta.isNull())
        return false;
    // Notches build on the target of the running glide, so two quick ones of 120 points from 0
    // head for 240. Pixel deltas start from the offset shown, since they follow the fingers
    // directly.
    QPointF from = pixels ? contentOffset() : motion_->glideTarget(contentOffset());
    return moveBy(clampedContentOffset(from) + delta, !pixels);
}

bool UIScrollView::scrollKey(const QKeyEvent& event) {
    if (dragging_)
        return false;
    // The keypad flag is ignored because arrow keys can carry it on some platforms. Other
    // modifiers refuse the key, with Shift accepted for Space alone.
    Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    bool shift = modifiers == Qt::ShiftModifier;
    if (modifiers != Qt::NoModifier && !(shift && event.key() == Qt::Key_Space))
        return false;
    QPointF base = clampedContentOffset(motion_->glideTarget(contentOffset()));
    // One line of the old page stays in view: 600 points without insets give a page of 560. A view
    // of 60 would give 20, so the page is raised to a full line of 40.
    double page = std::max(
        lineStep, bounds().height() - contentInset_.top() - contentInset_.bottom() - lineStep);
    QPointF target = base;
    switch (event.key()) {
        case Qt::Key_Up:
            target.ry() -= lineStep;
            break;
        case Qt::Key_Down:
            target.ry() += lineStep;
            break;
        case Qt::Key_Left:
            target.rx() -= lineStep;
            break;
        case Qt::Key_Right:
            target.rx() += lineStep;
            break;
        case Qt::Key_PageUp:
            target.ry() -= page;
            break;
        case Qt::Key_PageDown:
            target.ry() += page;
            break;
        case Qt::Key_Space:
            target.ry() += shift ? -page : page;
            break;
        case Qt::Key_Home:
            target.setY(minimumContentOffset().y());
            break;
        case Qt::Key_End:
            target.setY(maximumContentOffset().y());
            break;
        default:
            return false;
    }
    return moveBy(target, true);
}

void UIScrollView::noteUsed() {
    // A view that is in no viewport has nobody to report to.
    if (UIViewport* viewport = this->viewport())
        viewport->setKeyScrollView(this);
}

// Indicators ------------------------------------------------------------------

void UIScrollView::flashScrollIndicators() {
    showIndicators();
}

void UIScrollView::showIndicators() {
    // Comes before the `hasRange` checks so that they see the current sizes. An indicator that is
    // already opaque gets no new animation, while the timer is restarted by every call.
    updateIndicators();
    auto show = [](internal::ScrollIndicator* indicator, bool shows) {
        if (shows && indicator->hasRange() && indicator->alpha() < 1)
            UIView::animate(0.15, [indicator] { indicator->setAlpha(1); });
    };
    show(vertical_, showsVertical_);
    show(horizontal_, showsHorizontal_);
    fadeTimer_->start();
}

void UIScrollView::updateIndicators() {
    // Bounds or layout changes can arrive while the constructor has not yet made both indicators.
    if (vertical_ == nullptr || horizontal_ == nullptr)
        return;
    vertical_->update(showsVertical_);
    horizontal_->update(showsHorizontal_);
}

}  // namespace vorla
