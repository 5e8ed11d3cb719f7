#include "imageviews/ImageViewEnvironment.h"

#include "platform/system/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

// Resources of a static library are only linked when something refers to them.
static void initImageViewResources() {
    Q_INIT_RESOURCE(imageviews);
}

namespace vorla::ImageViewEnvironment {

namespace {

std::function<MainScreen()>& screenProvider() {
    static std::function<MainScreen()> provider;
    return provider;
}

std::function<bool()>& idiomProvider() {
    static std::function<bool()> provider;
    return provider;
}

std::function<QImage(const QString&)>& imageProvider() {
    static std::function<QImage(const QString&)> provider;
    return provider;
}

}  // namespace

MainScreen mainScreen() {
    if (screenProvider())
        return screenProvider()();
    MainScreen screen;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        screen.scale = primary->devicePixelRatio();
        screen.bounds = primary->geometry().size().toSizeF();
    }
    return screen;
}

void setMainScreenProvider(std::function<MainScreen()> provider) {
    screenProvider() = std::move(provider);
}

bool isPadIdiom() {
    return idiomProvider() ? idiomProvider()() : true;
}

void setPadIdiomProvider(std::function<bool()> provider) {
    idiomProvider() = std::move(provider);
}

bool isDarkMapMode() {
    // Read once, as the map reads it: a black map unless "mapMode" holds another mode.
    static const bool dark = [] {
        UserDefaults& defaults = UserDefaults::standard();
        const QString key = QStringLiteral("mapMode");
        return !defaults.hasObjectForKey(key) || defaults.integerForKey(key) == 1;
    }();
    return dark;
}

double drawingScale() {
    return 2.0;
}

QImage namedImage(const QString& name) {
    if (imageProvider())
        return imageProvider()(name);
    static const bool initialised = [] {
        initImageViewResources();
        return true;
    }();
    (void)initialised;
    return QImage(QStringLiteral(":/vorla/imageviews/%1.png").arg(name));
}

void setNamedImageProvider(std::function<QImage(const QString&)> provider) {
    imageProvider() = std::move(provider);
}

}  // namespace vorla::ImageViewEnvironment
