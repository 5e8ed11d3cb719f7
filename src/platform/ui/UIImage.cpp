#include "platform/ui/UIImage.h"

#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIScreen.h"

#include <QFileInfo>
#include <QImageReader>

#include <map>
#include <set>
#include <utility>

namespace vorla {

namespace {

const char* const renderingModeKey = "UIImageRenderingMode";

QImage load(const QString& path, double scale) {
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale);
    return image;
}

}  // namespace

QImage UIImage::named(const QString& name) {
    return named(name, UIScreen::main().scale());
}

QImage UIImage::named(const QString& name, double scale) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    bool wantsDouble = scale >= 2;
    static std::map<std::pair<QString, bool>, QImage> found;
    static std::set<QString> missing;
    auto key = std::make_pair(name, wantsDouble);
    if (auto hit = found.find(key); hit != found.end())
        return hit->second;
    if (missing.count(name) != 0)
        return {};
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        missing.insert(name);
        debugLog(QStringLiteral("UIImage: no image named \"%1\"").arg(name));
        return {};
    }
    QString folder = FileLocations::resourcePath(QStringLiteral("images"));
    QString plain = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    QString doubled = folder + QLatin1Char('/') + name + QStringLiteral("@2x.png");
    QImage image = wantsDouble ? load(doubled, 2) : load(plain, 1);
    if (image.isNull())
        image = wantsDouble ? load(plain, 1) : load(doubled, 2);
    if (image.isNull()) {
        missing.insert(name);
        debugLog(QStringLiteral("UIImage: no image named \"%1\"").arg(name));
        return {};
    }
    found.emplace(key, image);
    return image;
}

QImage UIImage::withRenderingMode(const QImage& image, UIImageRenderingMode mode) {
    if (image.isNull())
        return image;
    QImage marked = image;
    marked.setText(QString::fromLatin1(renderingModeKey), QString::number(int(mode)));
    return marked;
}

UIImageRenderingMode UIImage::renderingMode(const QImage& image) {
    bool ok = false;
    int value = image.text(QString::fromLatin1(renderingModeKey)).toInt(&ok);
    if (!ok || value < 0 || value > 2)
        return UIImageRenderingMode::automatic;
    return UIImageRenderingMode(value);
}

}  // namespace vorla
