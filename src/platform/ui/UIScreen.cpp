/*
 * Answers size and scale queries from the first source that has a value: the override, then the
 * main window, then the primary screen, then a constant. Nothing is cached, so a resized window or
 * a move to another screen shows in the next call. Size and scale are overridden independently, so
 * one can be fixed while the other stays live.
 */
#include "platform/ui/UIScreen.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace vorla {

UIScreen& UIScreen::main() {
    static UIScreen screen;
    return screen;
}

UIDevice& UIDevice::current() {
    static UIDevice device;
    return device;
}

void UIScreen::setWindow(QWidget* window) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    window_ = window;
}

QWidget* UIScreen::window() const {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The QPointer turns null when its window is destroyed, and the search below then takes over.
    if (window_ != nullptr)
        return window_;
    // Top-level widgets exist only under a QApplication; with no application, or a plain
    // QGuiApplication, the cast gives null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (dynamic_cast<UIWindow*>(widget) != nullptr)
            return widget;
    return nullptr;
}

double UIScreen::scale() const {
    if (overrideScale_)
        return *overrideScale_;
    if (QWidget* w = window()) {
        if (QScreen* screen = w->screen())
            return screen->devicePixelRatio();
    }
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 1;
}

QRectF UIScreen::bounds() const {
    if (overrideSize_)
        return QRectF(QPointF(0, 0), *overrideSize_);
    if (QWidget* w = window())
        return QRectF(0, 0, w->width(), w->height());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return QRectF(QPointF(0, 0), QSizeF(screen->size()));
    return {};
}

void UIScreen::setOverride(std::optional<QSizeF> size, std::optional<double> scale) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    overrideSize_ = size;
    overrideScale_ = scale;
}

}  // namespace vorla
