/*
 * Holds a switch's value apart from the place its knob is drawn: on_ changes at once, while knob_
 * runs from 0 to 1 and may trail behind in a slide or follow a finger. setOn and the touch
 * handlers move the knob through moveKnob, which replaces any slide still running. A touch is
 * recorded in touchesBegan, may become a drag in touchesMoved, and is settled in touchesEnded or
 * dropped in touchesCancelled. Drawing takes the knob's place and the track's colour from knob_,
 * not from on_.
 */
#include "platform/ui/UISwitch.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UITouch.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

// How far a touch moves before it drags the knob instead of clicking.
constexpr double dragThreshold = 4;
constexpr double knobInset = 2;

}  // namespace

UISwitch::UISwitch(const QRectF& frame)
    : UIControl(QRectF(frame.topLeft(), QSizeF(width, height))) {}

UISwitch::~UISwitch() = default;

void UISwitch::setFrame(const QRectF& frame) {
    UIControl::setFrame(QRectF(frame.topLeft(), QSizeF(width, height)));
}

void UISwitch::setOn(bool on, bool animated) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    on_ = on;
    moveKnob(on ? 1 : 0, animated);
}

void UISwitch::moveKnob(double position, bool animated) {
    // The old slide goes first, so two animations can't both write knob_, and a drag takes over
    // from wherever the slide had brought it.
    if (slide_ != nullptr) {
        slide_->stop();
        delete slide_;
        slide_ = nullptr;
    }
    if (!animated || position == knob_) {
        knob_ = position;
        setNeedsDisplay();
        return;
    }
    // Its own animation, not UIView::animate: the knob is drawn, not a view.
    slide_ = new QVariantAnimation(this);
    // Starting at knob_ rather than at the far end keeps the knob from jumping when a slide is
    // interrupted halfway.
    slide_->setStartValue(knob_);
    slide_->setEndValue(position);
    slide_->setDuration(200);
    slide_->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        knob_ = v.toDouble();
        setNeedsDisplay();
    });
    slide_->start();
}

void UISwitch::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIControl::touchesBegan(touches, event);
    // A disabled switch leaves touching_ false, which makes the later handlers skip the whole
    // touch.
    if (!isEnabled() || touches.empty())
        return;
    touching_ = true;
    touchStartX_ = touches.front()->locationInView(this).x();
    knobAtStart_ = knob_;
    dragging_ = false;
}

void UISwitch::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIControl::touchesMoved(touches, event);
    if (!touching_ || touches.empty())
        return;
    double x = touches.front()->locationInView(this).x();
    if (!std::isfinite(x))
        return;
    double dx = x - touchStartX_;
    // The threshold counts only until the drag starts; after that the knob also follows back to
    // within 4 points of the start.
    if (!dragging_ && std::abs(dx) < dragThreshold)
        return;
    dragging_ = true;
    double travel = width - height;
    // Measured from the start of the touch, not from the last event: with 51 - 31 = 20 points of
    // travel, a knob at 0 dragged 12 points right stands at 0.6.
    moveKnob(std::clamp(knobAtStart_ + dx / travel, 0.0, 1.0), false);
}

void UISwitch::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    bool inside = false;
    if (!touches.empty()) {
        QPointF p = touches.front()->locationInView(this);
        inside = std::isfinite(p.x()) &&
                 bounds().adjusted(-touchSlop, -touchSlop, touchSlop, touchSlop).contains(p);
    }
    UIControl::touchesEnded(touches, event);
    if (!touching_)
        return;
    touching_ = false;
    bool on = on_;
    if (dragging_)
        on = knob_ >= 0.5;
    else if (inside)
        on = !on_;
    dragging_ = false;
    bool changed = on != on_;
    // Stored before the action is sent, so a handler that reads isOn gets the new value.
    on_ = on;
    moveKnob(on ? 1 : 0, true);
    if (changed)
        sendActions(UIControlEvents::valueChanged);
}

void UISwitch::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIControl::touchesCancelled(touches, event);
    if (!touching_)
        return;
    touching_ = false;
    dragging_ = false;
    // A drag moves only knob_, so on_ still holds the value from before the touch and the knob
    // slides back to it.
    moveKnob(on_ ? 1 : 0, true);
}

void UISwitch::draw(QPainter& painter, const QRectF&) {
    UIUserInterfaceStyle style = traitCollection().userInterfaceStyle;
    QRectF track(0, 0, width, height);
    QColor onColour = UIColor::systemGreen(style);
    QColor offColour =
        style == UIUserInterfaceStyle::dark ? QColor(57, 57, 61) : QColor(233, 233, 234);
    // The track's colour follows the knob, so a drag or a slide blends.
    auto mix = [](const QColor& a, const QColor& b, double t) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t));
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        painter.setOpacity(painter.opacity() * 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(offColour, onColour, knob_));
    painter.drawRoundedRect(track, height / 2, height / 2);
    double diameter = height - 2 * knobInset;
    // A held knob stretches a little, as the platform's does.
    double stretch = isHighlighted() ? 6 : 0;
    // The stretch is taken off the travel to keep the right edge in place: at rest 2 + 20 + 27 =
    // 49, held 2 + 14 + 33 = 49.
    double travel = width - 2 * knobInset - diameter - stretch;
    QRectF knob(knobInset + travel * knob_, knobInset, diameter + stretch, diameter);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawRoundedRect(knob.translated(0, 1.5), diameter / 2, diameter / 2);
    painter.setBrush(QColor(Qt::white));
    painter.drawRoundedRect(knob, diameter / 2, diameter / 2);
    painter.restore();
}

}  // namespace vorla
