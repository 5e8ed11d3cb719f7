/*
 * Turns the state of the shown photo and the viewer's mode into plain values: button states, slot
 * numbers, colours and tinted icons. The functions do not call on each other's results, except
 * that tintedNamedImage draws through tintedTemplate. Its image cache is the only state kept here;
 * the mode is read from the settings on each call.
 */
#include "viewer/ViewerDisplay.h"

#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "platform/photos/PHTypes.h"
#include "platform/ui/UIImage.h"

#include <QHash>
#include <QPainter>

#include <cmath>

namespace vorla {

std::optional<GeoLocation> usableLocation(const std::optional<GeoLocation>& location) {
    if (!location || std::isnan(location->latitude) || std::isnan(location->longitude))
        return std::nullopt;
    return location;
}

DisplayButtons displayButtons(const DisplayInput& input) {
    DisplayButtons buttons;
    // The defaults already mean that nothing is shown: every button off and the play symbol
    // hidden.
    if (input.count <= 0)
        return buttons;
    buttons.photoShown = buttons.play = buttons.info = buttons.searchSimilar = buttons.favorites =
        buttons.exportImage = true;
    // A single photo has index 0 and count 1, so both directions are off.
    buttons.previous = input.index > 0;
    buttons.next = input.index < input.count - 1;
    buttons.location = buttons.searchNearby = input.hasLocation;
    // Either right is enough: deleting the photo itself, or removing it from the current album.
    buttons.deleteImage = input.asset.canPerformEditOperation(PHAssetEditOperation::deleteAsset) ||
                          input.collectionRemovable;
    buttons.isFavorite = input.isFavorite;
    // Photos of shared albums cannot be added to other albums.
    buttons.addToAlbum = input.asset.sourceType() != PHAssetSourceType::cloudShared;
    buttons.playViewHidden = input.asset.mediaType() != PHAssetMediaType::video;
    buttons.playViewAlpha = input.barsHidden ? 0 : input.playViewAlpha;
    return buttons;
}

// For 3 photos, index 0 gives left 0, centre 1, right 2, and index 2 gives left 2, centre 3, right
// 0. An index outside the list leaves all three empty.
SlotNumbers slotNumbers(qint64 index, qsizetype count) {
    SlotNumbers numbers;
    if (count <= 0 || index < 0 || index >= count)
        return numbers;
    numbers.centre = index + 1;
    numbers.left = index > 0 ? index : 0;
    numbers.right = index < count - 1 ? index + 2 : 0;
    return numbers;
}

long long imageViewerMode() {
    const long long mode =
        Settings::imageViewerMode.valueOr(ViewerSettings::defaultImageViewerMode());
    return mode >= 0 && mode <= 2 ? mode : ViewerSettings::defaultImageViewerMode();
}

QImage tintedTemplate(const QImage& image, const QColor& colour) {
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    // SourceIn replaces the colour but scales it by the alpha already in the image, so the icon's
    // shape and soft edges survive the fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), colour);
    return out;
}

QImage tintedNamedImage(const QString& name, const QColor& colour) {
    // Drawn once per run for each name and colour: every viewer and every
    // photo shown then hands its buttons the same images.
    static QHash<QPair<QString, QRgb>, QImage> drawn;
    // The colour's alpha is part of the key. A null image is stored as well, so a name that gave
    // none is not looked up again for that colour.
    const QPair<QString, QRgb> key(name, colour.rgba());
    const auto found = drawn.constFind(key);
    if (found != drawn.constEnd())
        return *found;
    const QImage image = tintedTemplate(UIImage::named(name), colour);
    drawn.insert(key, image);
    return image;
}

// A dark style turns mode 2 into 1, so the toolbar keeps its background. The override looks at the
// mode passed in, since under a dark style there is nothing to force.
ViewerScheme viewerScheme(long long mode, bool darkStyle) {
    ViewerScheme scheme;
    scheme.effectiveMode = darkStyle ? 1 : mode;
    scheme.blackBackground = scheme.effectiveMode != 0;
    scheme.overrideDark = mode == 1 && !darkStyle;
    scheme.transparentToolbar = scheme.effectiveMode == 2;
    if (scheme.blackBackground) {
        scheme.background = Qt::black;
        scheme.text = Qt::white;
    }
    return scheme;
}

}  // namespace vorla
