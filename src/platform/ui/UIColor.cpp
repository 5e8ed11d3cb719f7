/*
 * Picks one of two fixed values for each named colour by the interface style passed in. Each
 * function asks dark() and builds its QColor anew; nothing is cached, so a view has to ask again
 * when its style changes.
 */
#include "platform/ui/UIColor.h"

namespace vorla::UIColor {

namespace {

bool dark(UIUserInterfaceStyle style) {
    return style == UIUserInterfaceStyle::dark;
}

// The channels run from 0 to 255 but alpha from 0 to 1: 0.3 gives a colour that is 30% opaque and
// lets what is drawn below show through.
QColor rgba(int r, int g, int b, double alpha) {
    QColor colour(r, g, b);
    colour.setAlphaF(float(alpha));
    return colour;
}

}  // namespace

QColor label(UIUserInterfaceStyle style) {
    return dark(style) ? QColor(Qt::white) : QColor(Qt::black);
}

QColor placeholderText(UIUserInterfaceStyle style) {
    return dark(style) ? rgba(235, 235, 245, 0.3) : rgba(60, 60, 67, 0.3);
}

QColor systemBackground(UIUserInterfaceStyle style) {
    return dark(style) ? QColor(Qt::black) : QColor(Qt::white);
}

QColor secondarySystemBackground(UIUserInterfaceStyle style) {
    return dark(style) ? QColor(28, 28, 30) : QColor(242, 242, 247);
}

QColor tertiarySystemFill(UIUserInterfaceStyle style) {
    return dark(style) ? rgba(118, 118, 128, 0.24) : rgba(118, 118, 128, 0.12);
}

QColor separator(UIUserInterfaceStyle style) {
    return dark(style) ? rgba(84, 84, 88, 0.6) : rgba(60, 60, 67, 0.29);
}

QColor systemBlue(UIUserInterfaceStyle style) {
    return dark(style) ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

QColor systemGreen(UIUserInterfaceStyle style) {
    return dark(style) ? QColor(48, 209, 88) : QColor(52, 199, 89);
}

}  // namespace vorla::UIColor
