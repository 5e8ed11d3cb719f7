#pragma once
// Media files made in code, for the tests and benchmarks of every folder that
// reads media:
// - pixels: an image whose four quadrants have distinct colours, so that the
//   orientation of a decoded image can be checked, and its EXIF-stored forms;
// - files of given pixels (writeJpeg, writePng, writeHeic with an embedded
//   thumbnail) and files of a described photo or video (MediaFixtures, with
//   dates, GPS positions, face regions, live photos);
// - damaged and foreign files.
// Every writer makes the file's folder and returns false (leaving no
// half-written file it knows of) when the file could not be made. Videos are
// made by the ffmpeg tool (Debian package "ffmpeg").

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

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
// Runs `program` with `arguments` and the environment of this process plus
// `environment` ("NAME=value" each), its standard output dropped, for at
// most `timeoutMs`: its exit code, or -1 when it could not start, was killed
// or took longer. Started with posix_spawn, as the ffmpeg tool is, so that
// it also works under ThreadSanitizer.
int runChildProcess(const QString& program, const QStringList& arguments,
                    const QStringList& environment, int timeoutMs);
// Mean absolute difference of two images' channels (255 when their sizes differ).
double meanDifference(const QImage& a, const QImage& b);
// Keeps the first `bytes` of the file.
bool truncateFile(const QString& path, qint64 bytes);
// Writes `bytes` as the file (for damaged and foreign files).
bool writeBytes(const QString& path, const QByteArray& bytes);
// A PNG that consists of a valid header claiming `width` x `height` and nothing else.
QByteArray pngHeaderOnly(quint32 width, quint32 height);
// A JPEG (baseline or progressive, grey or colour) whose frame claims
// `claimed` pixels, with every table and scan header but no scan data.
QByteArray jpegHeaderOnly(QSize claimed, bool progressive, bool colour);
// One PNG chunk: length, `type`, `data` and their checksum.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data);
// `jpeg` with `bytes` (rounded up to whole segments) of metadata after its
// application segments, as photo tools write it: half comments of the
// "key: value" form, half an XMP packet and its extension segments, all of
// the largest size a segment allows.
QByteArray jpegWithLargeMetadata(const QByteArray& jpeg, qint64 bytes);

struct FixtureLocation {
    double latitude = 0;
    double longitude = 0;
};

struct PhotoSpec {
    int width = 64;
    int height = 48;
    QColor color = QColor(200, 80, 40);
    // Written as EXIF date taken with its offset from UTC.
    std::optional<QDateTime> dateTaken;
    std::optional<FixtureLocation> location;
    QStringList faces;           // face regions in the MWG form (mwg-rs:Name)
    QStringList microsoftFaces;  // in the Microsoft form (MPReg:PersonDisplayName)
    int orientation = 1;         // EXIF orientation
    QString lensModel;
    bool panoramaProjection = false;  // GPano:ProjectionType
};

struct VideoSpec {
    double seconds = 1.0;
    int framesPerSecond = 10;
    int width = 64;
    int height = 48;
    std::optional<QDateTime> creationTime;
    std::optional<FixtureLocation> location;
    int rotation = 0;  // display rotation: 0, 90, 180 or 270
};

// Files of a described photo: `color` with a darker top-left corner, so that
// orientation stays visible to tests that decode pixels, and the metadata of
// the spec.
class MediaFixtures {
  public:
    static bool writeJpeg(const QString& path, const PhotoSpec& spec = {});
    static bool writePng(const QString& path, const PhotoSpec& spec = {});
    static bool writeHeic(const QString& path, const PhotoSpec& spec = {});
    // In the format Qt writes for the path's extension (WebP, TIFF, ...).
    static bool writeStill(const QString& path, const PhotoSpec& spec = {});
    static bool writeVideo(const QString& path, const VideoSpec& spec = {});
    static bool writeAnimatedGif(const QString& path, int frames = 3);
    // `folder`/`baseName`.HEIC and `folder`/`baseName`.MOV (2 s).
    static bool writeLivePhoto(const QString& folder, const QString& baseName,
                               const PhotoSpec& spec = {});
    static bool writeBytes(const QString& path, const QByteArray& bytes) {
        return test::writeBytes(path, bytes);
    }
    // The first `keep` bytes of `source` as `path` (a truncated copy).
    static bool writeTruncatedCopy(const QString& source, const QString& path, qint64 keep);
    // A PNG of the spec whose header and end marker are intact but whose
    // pixel data is not: its size can be read, its pixels cannot.
    static bool writeUndecodablePng(const QString& path, const PhotoSpec& spec = {});
};

}  // namespace vorla::test
