/*
 * Answers the image views' questions about screen, idiom, map settings and named images. Three of
 * these first ask a replaceable callback and use the platform or the bundled pictures while that
 * callback is empty; the two map settings come straight from MapViewSettings. The answers are not
 * cached, so a new callback takes effect from the next call.
 */
#include "imageviews/ImageViewEnvironment.h"

#include "model/MapViewSettings.h"

#include "platform/ui/UIScreen.h"

// Resources of a static library are only linked when something refers to them.
static void initImageViewResources() {
    // This macro declares a function, so it must be expanded outside any namespace; that is why
    // the helper stands at file scope.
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
    // A desktop program's screen is its main window.
    const UIScreen& screen = UIScreen::main();
    return {screen.scale(), screen.bounds().size()};
}

void setMainScreenProvider(std::function<MainScreen()> provider) {
    screenProvider() = std::move(provider);
}

bool isPadIdiom() {
    if (idiomProvider())
        return idiomProvider()();
    return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
}

void setPadIdiomProvider(std::function<bool()> provider) {
    idiomProvider() = std::move(provider);
}

bool isDarkMapMode() {
    return MapViewSettings::isDarkMapMode();
}

double drawingScale() {
    return MapViewSettings::drawingScale();
}

QImage namedImage(const QString& name) {
    if (imageProvider())
        return imageProvider()(name);
    // A static initialiser runs once, on the first call that gets past the callback, and registers
    // the resources before the path below is opened.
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
