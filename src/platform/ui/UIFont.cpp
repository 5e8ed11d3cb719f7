#include "platform/ui/UIFont.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace vorla {

QFont UIFont::systemFont(double size, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    // Pixel sizes are whole numbers; sizes are rounded, never below 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

}  // namespace vorla
