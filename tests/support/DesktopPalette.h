#pragma once
// A desktop palette of a light or dark style, for the screens' tests that
// change the desktop's style (QApplication::setPalette) and restore it.

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>

namespace vorla::test {

inline QPalette desktopPalette(bool dark) {
    QPalette palette = QApplication::style()->standardPalette();
    if (dark) {
        palette.setColor(QPalette::Window, QColor(40, 40, 42));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Base, QColor(30, 30, 30));
        palette.setColor(QPalette::Text, Qt::white);
    }
    return palette;
}

}  // namespace vorla::test
