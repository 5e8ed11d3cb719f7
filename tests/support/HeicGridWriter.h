#pragma once
// HEIC files laid out as cameras write them: the primary image is a grid of
// square HEVC tiles (512 x 512 on phones), cropped to the picture's size. The
// tiles are encoded one by one with libheif and the file's boxes are written
// here, since libheif cannot write a grid itself.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vorla::test {

struct HeicGridSpec {
    int tileSide = 512;
    int quality = 80;
    // The encoder's speed preset ("ultrafast" keeps fixture making quick).
    QString preset = QStringLiteral("ultrafast");
    // Tiles encoded at once.
    int threads = 1;
    // Quarter turns anticlockwise a reader applies to show the picture
    // upright (the grid's 'irot' property); `image` is the stored picture.
    int quarterTurns = 0;
    // An ICC profile for the grid (a 'colr' property of type 'prof'); none
    // when empty.
    QByteArray iccProfile;
};

// `image` as a grid HEIC at `path`; false (and no file) on any failure.
bool writeGridHeic(const QString& path, const QImage& image, const HeicGridSpec& spec = {});

}  // namespace vorla::test
