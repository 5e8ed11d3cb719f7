// A window that shows one page of the UI layer's classes, for looking at them
// under a real display server (not a test):
//
//     vorla_ui_gallery [--dark] PAGE
//
// Without PAGE, or with an unknown one, it lists the pages.
#include "GalleryPage.h"

#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QStyleFactory>

#include <cstdio>

namespace vorla::gallery {

std::map<QString, PageBuilder>& pages() {
    static std::map<QString, PageBuilder> registered;
    return registered;
}

}  // namespace vorla::gallery

namespace {

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(44, 44, 46));
    palette.setColor(QPalette::AlternateBase, QColor(58, 58, 60));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(58, 58, 60));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

void listPages() {
    std::fprintf(stderr, "usage: vorla_ui_gallery [--dark] PAGE\npages:\n");
    for (const auto& [name, builder] : vorla::gallery::pages())
        std::fprintf(stderr, "  %s\n", qPrintable(name));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    bool dark = arguments.removeAll(QStringLiteral("--dark")) > 0;
    auto& pages = vorla::gallery::pages();
    auto page = arguments.isEmpty() ? pages.end() : pages.find(arguments.first());
    if (page == pages.end()) {
        listPages();
        return 2;
    }
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (dark)
        application.setPalette(darkPalette());
    QMainWindow window;
    window.resize(1280, 800);
    vorla::gallery::PageContext context{&window, dark};
    page->second(context);
    window.show();
    return application.exec();
}
