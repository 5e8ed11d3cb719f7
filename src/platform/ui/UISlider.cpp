/*
 * Maps a value between two limits to the position of a round thumb, and touches back to values.
 * thumbRect and valueAt are inverses over the same travel, the width less one thumb diameter, so
 * drawing and dragging agree. A touch runs from touchesBegan, which fixes the grab offset and the
 * starting value, through track for each move, to the end or cancel, which closes it. The setters
 * keep minimum_ <= value_ <= maximum_, which the clamping and the thumb position depend on.
 */
#include "platform/ui/UISlider.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UITouch.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

constexpr double trackHeight = 4;
// A press this close to the thumb's edge still grabs the thumb.
constexpr double grabSlop = 8;

// True means the caller must stop. A NaN would pass through std::clamp unchanged and end up in the
// thumb's position.
bool refuse(float value, const char* what) {
    if (std::isfinite(value))
        return false;
    debugLog(QStringLiteral("UISlider: refused a non-finite %1").arg(QLatin1String(what)));
    return true;
}

}  // namespace

UISlider::UISlider(const QRectF& frame) : UIControl(frame) {}

void UISlider::setValue(float value, bool) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (refuse(value, "value"))
        return;
    value_ = std::clamp(value, minimum_, maximum_);
    setNeedsDisplay();
}

void UISlider::setMinimumValue(float value) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (refuse(value, "minimum"))
        return;
    minimum_ = value;
    // The other limit is moved before the value is clamped, because std::clamp needs its lower
    // bound not above its upper one. With limits 0 and 1 and value 0.5, a minimum of 3 gives 3 for
    // the maximum and the value too.
    maximum_ = std::max(maximum_, value);
    value_ = std::clamp(value_, minimum_, maximum_);
    setNeedsDisplay();
}

void UISlider::setMaximumValue(float value) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (refuse(value, "maximum"))
        return;
    maximum_ = value;
    minimum_ = std::min(minimum_, value);
    value_ = std::clamp(value_, minimum_, maximum_);
    setNeedsDisplay();
}

QRectF UISlider::thumbRect() const {
    QRectF b = bounds();
    double travel = std::max(0.0, b.width() - thumbDiameter);
    // Equal limits would divide by zero, so the thumb then rests at the left end. In bounds 228
    // wide the travel is 200: value 0.25 of 0 to 1 puts the left edge at 50 and the centre at 64.
    double fraction = maximum_ > minimum_ ? double(value_ - minimum_) / (maximum_ - minimum_) : 0;
    return {b.left() + travel * fraction, b.center().y() - thumbDiameter / 2, thumbDiameter,
            thumbDiameter};
}

float UISlider::valueAt(double x) const {
    QRectF b = bounds();
    double travel = b.width() - thumbDiameter;
    // With no room to travel the present value is returned, which track takes as no change.
    if (!(travel > 0) || !std::isfinite(x))
        return value_;
    // The inverse of thumbRect: x = 64 in a width of 228 gives (64 - 14) / 200 = 0.25. Points
    // beyond either end count as that end.
    double fraction = std::clamp((x - b.left() - thumbDiameter / 2) / travel, 0.0, 1.0);
    return float(minimum_ + fraction * (double(maximum_) - minimum_));
}

bool UISlider::track(double x) {
    float next = valueAt(x + grabOffset_);
    if (next == value_)
        return false;
    value_ = next;
    setNeedsDisplay();
    return true;
}

void UISlider::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIControl::touchesBegan(touches, event);
    if (!isEnabled() || touches.empty())
        return;
    touching_ = true;
    // Recorded before track can move the thumb, so a jump caused by the press itself counts as a
    // change when the touch ends.
    valueAtStart_ = value_;
    double x = touches.front()->locationInView(this).x();
    QRectF thumb = thumbRect();
    if (x >= thumb.left() - grabSlop && x <= thumb.right() + grabSlop) {
        // Grabbed where it was pressed: the thumb does not jump.
        grabOffset_ = thumb.center().x() - x;
        return;
    }
    grabOffset_ = 0;
    if (track(x) && continuous_)
        sendActions(UIControlEvents::valueChanged);
}

void UISlider::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIControl::touchesMoved(touches, event);
    if (!touching_ || touches.empty())
        return;
    if (track(touches.front()->locationInView(this).x()) && continuous_)
        sendActions(UIControlEvents::valueChanged);
}

void UISlider::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIControl::touchesEnded(touches, event);
    if (!touching_)
        return;
    // The end position is not read; the value stays where the last press or move put it. A
    // continuous slider has reported its changes by now, and another one stays silent if the drag
    // came back to its start.
    touching_ = false;
    if (!continuous_ && value_ != valueAtStart_)
        sendActions(UIControlEvents::valueChanged);
}

void UISlider::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIControl::touchesCancelled(touches, event);
    if (!touching_)
        return;
    // What the thumb reached stays, as it does for an ended touch.
    touching_ = false;
    if (!continuous_ && value_ != valueAtStart_)
        sendActions(UIControlEvents::valueChanged);
}

void UISlider::draw(QPainter& painter, const QRectF&) {
    UIUserInterfaceStyle style = traitCollection().userInterfaceStyle;
    QRectF b = bounds();
    QRectF thumb = thumbRect();
    double y = b.center().y() - trackHeight / 2;
    // The track reaches half its height past the thumb's outermost centres, so its round ends sit
    // around them: in a width of 228 it runs from 12 to 216, the centres from 14 to 214.
    double left = b.left() + thumbDiameter / 2 - trackHeight / 2;
    double right = b.right() - thumbDiameter / 2 + trackHeight / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        painter.setOpacity(painter.opacity() * 0.5);
    painter.setPen(Qt::NoPen);
    QColor maximum =
        style == UIUserInterfaceStyle::dark ? QColor(57, 57, 61) : QColor(229, 229, 234);
    painter.setBrush(maximum);
    painter.drawRoundedRect(QRectF(left, y, std::max(0.0, right - left), trackHeight), 2, 2);
    painter.setBrush(tintColor());
    // The tinted part ends under the thumb's centre, and the thumb, painted last, covers that end.
    painter.drawRoundedRect(QRectF(left, y, std::max(0.0, thumb.center().x() - left), trackHeight),
                            2, 2);
    painter.setBrush(QColor(0, 0, 0, 45));
    painter.drawEllipse(thumb.translated(0, 1.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(thumb);
    painter.restore();
}

}  // namespace vorla
