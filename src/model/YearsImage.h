#pragma once
// The years icon: the icon "YearsPlain@2x.png" with the current year cut out
// of it as transparent text (bold system font of size 10, centred in the band
// from y 12 to 32 points). Main thread (it draws text).

#include <QImage>

#include <optional>

namespace vorla::YearsImage {

// The icon with `year` cut out; none when the icon is null or a step fails.
std::optional<QImage> make(const QImage& icon, int year);

// The image's bitmap redrawn into 8-bit grey without alpha; none for a null image.
std::optional<QImage> convertToGrayscale(const QImage& image);

// The icon with `mask` applied as an image mask: white mask samples hide the
// icon, black ones show it, greys in between let it through partly. The result
// is premultiplied ARGB with the icon's scale; none when either is null or
// their pixel sizes differ.
std::optional<QImage> maskImage(const QImage& icon, const QImage& mask);

}  // namespace vorla::YearsImage
