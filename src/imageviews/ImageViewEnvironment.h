#pragma once
// What the image views read from outside their folder, in one place: the
// main screen's scale and bounds, the device's idiom, the map-wide drawing
// settings and the application's named images. Each value has a provider
// that the program's wiring (or a test) may replace; until then the
// defaults below answer. Main thread only.

#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>

namespace vorla::ImageViewEnvironment {

struct MainScreen {
    double scale = 1;     // points to pixels
    QSizeF bounds{0, 0};  // points
};

// The main screen: by default UIScreen::main() (the main window's size and
// scale).
MainScreen mainScreen();
void setMainScreenProvider(std::function<MainScreen()> provider);

// Whether the device's user-interface idiom is the pad idiom; by default the
// device's (the pad on the desktop).
bool isPadIdiom();
void setPadIdiomProvider(std::function<bool()> provider);

// The map's settings (MapViewSettings): "mapMode" equals 1, so the map is
// black and its drawings opaque; and the scale of every map drawing.
bool isDarkMapMode();
double drawingScale();

// The application's image of that name; null when there is none.
QImage namedImage(const QString& name);
void setNamedImageProvider(std::function<QImage(const QString&)> provider);

}  // namespace vorla::ImageViewEnvironment
