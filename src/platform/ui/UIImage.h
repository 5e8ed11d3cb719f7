#pragma once
// Images are QImages; an image's scale is its device pixel ratio, so its size
// in points is `deviceIndependentSize()`.
//
// Named images are the project's own files in the resource folder's "images"
// (resources/images in the source tree): `named("Empty")` takes "Empty@2x.png"
// when the main screen's scale is 2 or more and "Empty.png" otherwise, each
// falling back to the other; "@2x" files get the scale 2. A picture with
// words in it may have a variant per language in "images/LANGUAGE" ("de",
// as preferredLanguageCode says), which is taken before the common one at
// either scale. An unknown name, or a file that does not decode, gives a null
// image (logged once per name). Found images are kept for the run.
//
// The rendering mode says how image views and buttons draw an image: as it is
// (original) or as a template whose alpha is filled with the tint colour.
//
// Main thread only (asserted in test builds).

#include <QImage>
#include <QString>

namespace vorla {

enum class UIImageRenderingMode { automatic = 0, alwaysOriginal = 1, alwaysTemplate = 2 };

class UIImage {
  public:
    static QImage named(const QString& name);
    // At a given scale instead of the main screen's.
    static QImage named(const QString& name, double scale);

    // A copy of `image` that carries the mode (for icons: it copies the pixels).
    static QImage withRenderingMode(const QImage& image, UIImageRenderingMode mode);
    static UIImageRenderingMode renderingMode(const QImage& image);
};

}  // namespace vorla
