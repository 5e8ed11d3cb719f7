#include "platform/ui/ApplicationWindow.h"

#include <QPalette>

namespace vorla {

ApplicationWindow::ApplicationWindow(QWidget* parent) : QMainWindow(parent) {}

void ApplicationWindow::setBackgroundColor(const QColor& color) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, color);
    setPalette(colours);
    // Without it the palette colour shows only where a child paints it.
    setAutoFillBackground(true);
}

QColor ApplicationWindow::backgroundColor() const {
    return palette().color(QPalette::Window);
}

}  // namespace vorla
