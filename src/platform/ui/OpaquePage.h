#pragma once
// A page widget for a screen's content that paints its own background and
// text colours: the window behind the screens takes the map's background
// colour, which a transparent page would show through. Main thread only.

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace vorla {

inline QWidget* makeOpaquePage(const QColor& background, const QColor& text) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette colours = page->palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, text);
    page->setPalette(colours);
    return page;
}

}  // namespace vorla
