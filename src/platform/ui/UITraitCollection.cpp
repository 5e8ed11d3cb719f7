/*
 * Builds the desktop's traits from the application palette, the current device and the main
 * screen; without a QGuiApplication there is no palette to read, and the style keeps its default,
 * light.
 */
#include "platform/ui/UITraitCollection.h"

#include <QGuiApplication>
#include <QPalette>

namespace vorla {

UIUserInterfaceStyle UITraitCollection::styleForWindowColor(const QColor& colour) {
    return colour.lightnessF() < 0.5 ? UIUserInterfaceStyle::dark : UIUserInterfaceStyle::light;
}

UITraitCollection UITraitCollection::current() {
    UITraitCollection traits;
    if (qGuiApp != nullptr)
        traits.userInterfaceStyle =
            styleForWindowColor(QGuiApplication::palette().color(QPalette::Window));
    traits.userInterfaceIdiom = UIDevice::current().userInterfaceIdiom();
    traits.displayScale = UIScreen::main().scale();
    return traits;
}

}  // namespace vorla
