#include "AppAdapter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include <cmath>

namespace vorla {
namespace {

// A mouse wheel moves in notches of 120 angle units; one notch gives a delta
// of 10, about what a trackpad reports for a short swipe.
constexpr double angleUnitsPerDelta = 12.0;

int32_t flagsOf(Qt::KeyboardModifiers modifiers) {
    int32_t flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= AppEvent::flagControl;
    if (modifiers & Qt::ShiftModifier)
        flags |= AppEvent::flagShift;
    if (modifiers & Qt::AltModifier)
        flags |= AppEvent::flagAlt;
    if (modifiers & Qt::MetaModifier)
        flags |= AppEvent::flagMeta;
    return flags;
}

int32_t flagOfKey(int key) {
    switch (key) {
        case Qt::Key_Control:
            return AppEvent::flagControl;
        case Qt::Key_Shift:
            return AppEvent::flagShift;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return AppEvent::flagAlt;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return AppEvent::flagMeta;
        default:
            return 0;
    }
}

int32_t scaledAngle(int angle) {
    return static_cast<int32_t>(std::lround(angle / angleUnitsPerDelta));
}

}  // namespace

void AppAdapter::setEventHandler(EventHandler handler) {
    handler_ = std::move(handler);
}

void AppAdapter::start() {
    if (started_ || qGuiApp == nullptr)
        return;
    started_ = true;
    lastFlags_ = flagsOf(QGuiApplication::queryKeyboardModifiers());
    qGuiApp->installEventFilter(this);
}

bool AppAdapter::eventFilter(QObject* watched, QEvent* event) {
    if (watched->isWindowType()) {
        switch (event->type()) {
            case QEvent::Wheel:
                handleWheel(static_cast<const QWheelEvent&>(*event));
                break;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                handleKey(static_cast<const QKeyEvent&>(*event));
                break;
            default:
                break;
        }
    }
    return false;
}

void AppAdapter::handleWheel(const QWheelEvent& wheel) {
    AppEvent event;
    event.type = AppEvent::typeScrollWheel;
    event.flags = flagsOf(wheel.modifiers());
    if (!wheel.pixelDelta().isNull()) {
        event.scrollingDeltaX = wheel.pixelDelta().x();
        event.scrollingDeltaY = wheel.pixelDelta().y();
    } else {
        QPoint angle = wheel.angleDelta();
        // X11 turns a vertical wheel into a horizontal one while Alt is held;
        // Alt + wheel tilts the map, which reads the vertical delta.
        if ((event.flags & AppEvent::flagAlt) && angle.y() == 0 && angle.x() != 0) {
            angle = QPoint(0, angle.x());
        }
        event.scrollingDeltaX = scaledAngle(angle.x());
        event.scrollingDeltaY = scaledAngle(angle.y());
    }
    report(event);
}

void AppAdapter::handleKey(const QKeyEvent& key) {
    int32_t flags = flagsOf(key.modifiers());
    // Whether a modifier key's own event already carries its modifier differs
    // between window systems; the key itself says which bit changed.
    if (int32_t bit = flagOfKey(key.key())) {
        flags = key.type() == QEvent::KeyPress ? (flags | bit) : (flags & ~bit);
    }
    if (flags == lastFlags_)
        return;
    lastFlags_ = flags;
    AppEvent event;
    event.type = AppEvent::typeFlagsChanged;
    event.flags = flags;
    report(event);
}

void AppAdapter::report(const AppEvent& event) const {
    if (handler_)
        handler_(event);
}

}  // namespace vorla
