#pragma once
// What the viewer's bars show for the photo at the centre: which buttons are
// enabled, the heart, the play symbol over a video. Pure functions; any
// thread (but tintedNamedImage). The screen applies the result to its buttons.

#include "platform/photos/GeoLocation.h"
#include "platform/photos/PHAsset.h"

#include <QColor>
#include <QImage>

#include <optional>

namespace vorla {

// A location that can be shown on a map: both coordinates are numbers.
std::optional<GeoLocation> usableLocation(const std::optional<GeoLocation>& location);

struct DisplayButtons {
    // A photo is shown; without one every button is off.
    bool photoShown = false;
    bool previous = false;
    bool next = false;
    bool play = false;
    bool info = false;
    bool location = false;
    bool searchNearby = false;
    bool deleteImage = false;
    bool searchSimilar = false;
    bool favorites = false;
    bool addToAlbum = false;
    bool exportImage = false;
    // The heart is filled.
    bool isFavorite = false;
    bool playViewHidden = true;
    double playViewAlpha = 0;
};

// The buttons for the photo at `index` (already clamped) of `count` photos.
// `collectionRemovable`: the current collection is an album that lets
// photos be removed from it.
struct DisplayInput {
    PHAsset asset;
    qint64 index = 0;
    qsizetype count = 0;
    bool hasLocation = false;
    bool collectionRemovable = false;
    bool isFavorite = false;
    bool barsHidden = false;
    double playViewAlpha = 0.8;
};
DisplayButtons displayButtons(const DisplayInput& input);

// The numbers the image views of the row show for the photo at `index`
// (already clamped) of `count`: a view showing the photo at position p has
// the number p + 1, and 0 is an empty view. A neighbour beyond either end
// is empty.
struct SlotNumbers {
    qint64 centre = 0;
    qint64 left = 0;
    qint64 right = 0;
};
SlotNumbers slotNumbers(qint64 index, qsizetype count);

// The stored "imageViewerMode" (0 light, 1 dark, 2 black with a clear
// toolbar); absent or outside 0 to 2 gives the default mode.
long long imageViewerMode();

// The colours of a viewer mode under the system's light or dark style: a
// dark style shows every mode as mode 1.
struct ViewerScheme {
    long long effectiveMode = 0;
    bool blackBackground = false;
    // Mode 1 under a light style forces the dark style on the screen.
    bool overrideDark = false;
    // Mode 2: the main toolbar has no background.
    bool transparentToolbar = false;
    // The page's background and the labels' colour.
    QColor background = Qt::white;
    QColor text = Qt::black;
};
ViewerScheme viewerScheme(long long mode, bool darkStyle);

// A button image drawn as a template: its shape in `colour`, its alpha
// kept; a null image stays null.
QImage tintedTemplate(const QImage& image, const QColor& colour);
// The named image (UIImage::named) tinted so, drawn once per run: the same
// shared image for every later call. Main thread only.
QImage tintedNamedImage(const QString& name, const QColor& colour);

}  // namespace vorla
