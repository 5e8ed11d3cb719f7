/*
 * Finds named pictures on disk and remembers both hits and misses, so a name is searched for once
 * per language and scale class. It also stores a rendering mode inside an image as a text entry,
 * which lets the mode travel with the QImage without a wrapper type.
 */
#include "platform/ui/UIImage.h"

#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"
#include "platform/ui/Localization.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIScreen.h"

#include <QFileInfo>
#include <QImageReader>

#include <map>
#include <set>
#include <tuple>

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
    // Gives the file its size in points: 120 pixels at scale 2 measure 60 points.
    image.setDevicePixelRatio(scale);
    return image;
}

}  // namespace

QImage UIImage::named(const QString& name) {
    return named(name, UIScreen::main().scale());
}

QImage UIImage::named(const QString& name, double scale) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Scales 2 and 3 share one cache entry, as they look for the same file first.
    bool wantsDouble = scale >= 2;
    // The language is part of the key: a picture may have a variant per
    // language, and tests change the language within one run.
    const QString language = preferredLanguageCode();
    static std::map<std::tuple<QString, bool, QString>, QImage> found;
    // Holds no scale, since a search tries both files before it gives up; a miss at one scale is a
    // miss at the other.
    static std::set<std::pair<QString, QString>> missing;
    auto key = std::make_tuple(name, wantsDouble, language);
    if (auto hit = found.find(key); hit != found.end())
        return hit->second;
    if (missing.count({name, language}) != 0)
        return {};
    // A separator would let the name lead out of the images folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        missing.insert({name, language});
        debugLog(QStringLiteral("UIImage: no image named \"%1\"").arg(name));
        return {};
    }
    const QString images = FileLocations::resourcePath(QStringLiteral("images"));
    // The language's own variant at either scale before the common picture.
    QImage image;
    for (const QString& folder : {images + QLatin1Char('/') + language, images}) {
        const QString plain = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        const QString doubled = folder + QLatin1Char('/') + name + QStringLiteral("@2x.png");
        image = wantsDouble ? load(doubled, 2) : load(plain, 1);
        if (image.isNull())
            image = wantsDouble ? load(plain, 1) : load(doubled, 2);
        if (!image.isNull())
            break;
    }
    if (image.isNull()) {
        missing.insert({name, language});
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
    // Writing the text detaches `marked` from the shared data, so the caller's image keeps its own
    // mode.
    marked.setText(QString::fromLatin1(renderingModeKey), QString::number(int(mode)));
    return marked;
}

UIImageRenderingMode UIImage::renderingMode(const QImage& image) {
    bool ok = false;
    int value = image.text(QString::fromLatin1(renderingModeKey)).toInt(&ok);
    // An image never marked has no such text; it fails to parse and counts as automatic, as does a
    // number outside the enum.
    if (!ok || value < 0 || value > 2)
        return UIImageRenderingMode::automatic;
    return UIImageRenderingMode(value);
}

}  // namespace vorla
