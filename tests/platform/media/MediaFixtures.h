#pragma once
// Media files made in code for the tests: photos with a known pattern (so the
// orientation of a decoded image can be checked), JPEGs with an EXIF
// orientation, HEIC files with or without an embedded thumbnail, short videos
// made with the ffmpeg tool, and damaged files.

#include <QColor>
#include <QImage>
#include <QString>

namespace vorla::test {

// An image of `size` whose four quadrants have distinct colours, as shown upright:
// top left red, top right green, bottom left blue, bottom right white.
QImage quadrantImage(QSize size);
// The quadrant colours, for comparisons with tolerance.
QColor quadrantColor(int index);  // 0 top left, 1 top right, 2 bottom left, 3 bottom right

// True when `image` shows the quadrant pattern upright (checked at the
// centres of the four quadrants, with a tolerance for lossy coding).
bool showsQuadrantsUpright(const QImage& image);

// `upright` stored as it would be by a camera that wrote EXIF orientation
// `orientation` (1..8): the stored pixels are transformed so that applying the
// orientation shows `upright` again.
QImage storedForOrientation(const QImage& upright, int orientation);

bool writeJpeg(const QString& path, const QImage& image, int quality = 90);
bool setExifOrientation(const QString& path, int orientation);
bool writePng(const QString& path, const QImage& image);
bool writeHeic(const QString& path, const QImage& image, int thumbnailSide = 0);
// A video of `size` and `seconds` made by the ffmpeg tool from its test
// source; `rotation` (0, 90, 180, 270) is written as display rotation.
bool writeVideo(const QString& path, QSize size, double seconds, int rotation = 0);
// The first frame of a video as the ffmpeg tool shows it (display rotation applied).
QImage referenceFrame(const QString& videoPath);
bool convertWithFfmpeg(const QString& from, const QString& to);
// Mean absolute difference of two images' channels (255 when their sizes differ).
double meanDifference(const QImage& a, const QImage& b);
// Keeps the first `bytes` of the file.
bool truncateFile(const QString& path, qint64 bytes);
bool writeBytes(const QString& path, const QByteArray& bytes);
// A PNG that consists of a valid header claiming `width` x `height` and nothing else.
QByteArray pngHeaderOnly(quint32 width, quint32 height);

}  // namespace vorla::test
