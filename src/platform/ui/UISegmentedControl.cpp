/*
 * Draws and runs a row of equally wide segments held in segments_, with selected_ and pressed_ as
 * indices into it. segmentRect and segmentAt are the two directions of one layout, index to
 * rectangle and point to index, and drawing and touch handling both rely on them. A touch records
 * pressed_ when it goes down and may move selected_ when it ends. Code that edits the list has to
 * adjust selected_ with it, since an index left alone would name another segment.
 */
#include "platform/ui/UISegmentedControl.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UITouch.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

constexpr double trough = 2;
constexpr double radius = 8;
constexpr double titlePadding = 14;

}  // namespace

UISegmentedControl::UISegmentedControl(const std::vector<QString>& titles, const QRectF& frame)
    : UIControl(frame) {
    // The segments are filled first because intrinsicContentSize measures them. A frame with
    // neither width nor height is replaced by that size at the origin.
    for (const QString& title : titles)
        segments_.push_back({title, {}, true});
    if (frame.isNull())
        UIView::setFrame(QRectF(QPointF(0, 0), intrinsicContentSize()));
}

void UISegmentedControl::insertSegment(const QString& title, int index, bool) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{title, {}, true});
    // The selected segment moves right when something is put at or before it: with 1 selected,
    // inserting at 1 makes it 2, inserting at 2 leaves it 1. With none selected, -1 is below any
    // clamped index and stays.
    if (selected_ >= index)
        ++selected_;
    setNeedsDisplay();
}

void UISegmentedControl::removeSegment(int index, bool) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!validIndex(index))
        return;
    segments_.erase(segments_.begin() + index);
    // With 2 selected, removing 0 gives 1, removing 2 gives none, and removing 3 changes nothing.
    if (selected_ == index)
        selected_ = noSegment;
    else if (selected_ > index)
        --selected_;
    // A press under way is dropped, because its index could now name the neighbour that moved into
    // the gap.
    pressed_ = noSegment;
    setNeedsDisplay();
}

QString UISegmentedControl::titleForSegment(int index) const {
    return validIndex(index) ? segments_[std::size_t(index)].title : QString();
}

bool UISegmentedControl::isEnabledForSegment(int index) const {
    return validIndex(index) && segments_[std::size_t(index)].enabled;
}

void UISegmentedControl::setEnabled(bool enabled, int index) {
    if (!validIndex(index))
        return;
    // Disabling leaves the selection alone, even when this is the selected segment.
    segments_[std::size_t(index)].enabled = enabled;
    setNeedsDisplay();
}

bool UISegmentedControl::setSelectedSegmentIndex(int index) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // A disabled segment is accepted here: the enabled flag is checked for touches, not for a
    // selection made in code.
    if (index != noSegment && !validIndex(index)) {
        debugLog(QStringLiteral("UISegmentedControl: refused segment %1 of %2")
                     .arg(index)
                     .arg(numberOfSegments()));
        return false;
    }
    selected_ = index;
    setNeedsDisplay();
    return true;
}

QRectF UISegmentedControl::segmentRect(int index) const {
    if (!validIndex(index))
        return {};
    QRectF b = bounds();
    // In bounds 300 wide with three segments, index 1 spans x from 100 to 200. The index check
    // above also keeps an empty control from dividing by zero.
    double width = b.width() / numberOfSegments();
    return {b.left() + width * index, b.top(), width, b.height()};
}

int UISegmentedControl::segmentAt(const QPointF& point) const {
    // The finite test matters because converting a NaN to int is undefined.
    if (segments_.empty() || !std::isfinite(point.x()) || !bounds().contains(point))
        return noSegment;
    double width = bounds().width() / numberOfSegments();
    int index = int((point.x() - bounds().left()) / width);
    // QRectF::contains accepts the right edge, where the division gives one too many: x = 300 in
    // three segments of 100 yields 3, which is brought back to 2.
    return std::clamp(index, 0, numberOfSegments() - 1);
}

QFont UISegmentedControl::titleFont(bool selected) const {
    return UIFont::systemFont(13, selected ? QFont::DemiBold : QFont::Normal);
}

QSizeF UISegmentedControl::intrinsicContentSize() const {
    // Measured in the selected font, since any title may come to be drawn in it.
    QFontMetricsF metrics(titleFont(true));
    double widest = 0;
    for (const Segment& segment : segments_) {
        double w = segment.image.isNull()
                       ? metrics.horizontalAdvance(segment.title)
                       : segment.image.width() / segment.image.devicePixelRatio();
        widest = std::max(widest, w);
    }
    // Every segment gets the width of the widest one: a widest title of 40.5 in three segments
    // gives (40.5 + 28) * 3 = 205.5, rounded up to 206. An empty control counts as one segment and
    // comes out 28 wide.
    return {std::ceil((widest + 2 * titlePadding) * std::max(1, numberOfSegments())), height};
}

void UISegmentedControl::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIControl::touchesBegan(touches, event);
    if (!isEnabled() || touches.empty())
        return;
    int index = segmentAt(touches.front()->locationInView(this));
    // A point outside gives noSegment, which isEnabledForSegment answers with false, so a miss and
    // a disabled segment both leave nothing pressed.
    pressed_ = isEnabledForSegment(index) ? index : noSegment;
    setNeedsDisplay();
}

void UISegmentedControl::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // Taken and cleared before anything else, so the press is over on each path out of this
    // method.
    int pressed = pressed_;
    pressed_ = noSegment;
    UIControl::touchesEnded(touches, event);
    setNeedsDisplay();
    if (pressed == noSegment || touches.empty())
        return;
    // Only the segment the touch went down on, and only when it ends there.
    if (segmentAt(touches.front()->locationInView(this)) != pressed || pressed == selected_)
        return;
    // Stored before the actions are sent, so a handler that reads selectedSegmentIndex gets the
    // new segment.
    selected_ = pressed;
    sendActions(UIControlEvents::valueChanged);
}

void UISegmentedControl::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    pressed_ = noSegment;
    UIControl::touchesCancelled(touches, event);
    setNeedsDisplay();
}

void UISegmentedControl::draw(QPainter& painter, const QRectF&) {
    UIUserInterfaceStyle style = traitCollection().userInterfaceStyle;
    bool dark = style == UIUserInterfaceStyle::dark;
    QRectF b = bounds();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Multiplied with the painter's present opacity, so that a fade already set on it is kept.
    if (!isEnabled())
        painter.setOpacity(painter.opacity() * 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(UIColor::tertiarySystemFill(style));
    painter.drawRoundedRect(b, radius, radius);
    if (validIndex(selected_)) {
        // The plate is inset by the trough on all sides, and its radius shrinks by the same amount
        // (8 - 2 = 6) to keep its corners concentric with the outer ones.
        QRectF plate = segmentRect(selected_).adjusted(trough, trough, -trough, -trough);
        painter.setBrush(QColor(0, 0, 0, dark ? 0 : 25));
        painter.drawRoundedRect(plate.translated(0, 1), radius - trough, radius - trough);
        QColor fill = selectedTint_.isValid() ? selectedTint_
                      : dark                  ? QColor(99, 99, 102)
                                              : QColor(Qt::white);
        painter.setBrush(fill);
        painter.drawRoundedRect(plate, radius - trough, radius - trough);
    }
    for (int i = 0; i < numberOfSegments(); ++i) {
        // With four segments and 0 selected, lines are drawn before 2 and 3 but not before 1,
        // where the plate's edge already divides.
        QRectF r = segmentRect(i);
        // Separators only between two unselected segments.
        if (i > 0 && i != selected_ && i - 1 != selected_) {
            painter.setPen(QPen(UIColor::separator(style), 1));
            painter.drawLine(QPointF(r.left(), r.top() + 8), QPointF(r.left(), r.bottom() - 8));
            painter.setPen(Qt::NoPen);
        }
        const Segment& segment = segments_[std::size_t(i)];
        // Disabled wins over pressed, and the selected segment does not fade under a press, as
        // pressing it changes nothing.
        QColor colour = UIColor::label(style);
        if (!segment.enabled)
            colour = UIColor::placeholderText(style);
        else if (i == pressed_ && i != selected_)
            colour.setAlphaF(0.5f);
        if (!segment.image.isNull()) {
            QSizeF size = segment.image.size() / segment.image.devicePixelRatio();
            QRectF target(r.center() - QPointF(size.width() / 2, size.height() / 2), size);
            painter.drawImage(target, segment.image);
            continue;
        }
        painter.setPen(colour);
        painter.setFont(titleFont(i == selected_));
        painter.drawText(r, Qt::AlignCenter, segment.title);
        painter.setPen(Qt::NoPen);
    }
    painter.restore();
}

}  // namespace vorla
