#pragma once
// What the program reads from video files, through FFmpeg in a plug-in
// (plugins/VideoFiles) that loads at the first video file read. FFmpeg and the
// codec libraries it brings are over a hundred shared libraries, whose loading
// took about 60 ms of every start, also of one that reads no video at all.
//
// This header is the plug-in's whole interface: plain values of Qt types, no
// code of the program's own, so that the plug-in links nothing but FFmpeg and
// Qt. Safe from any thread; each call opens the file on its own.

#include <QImage>
#include <QSize>
#include <QString>

namespace vorla::VideoFiles {

// What the library's scan reads of a video: its headers only, without
// decoding a frame.
struct StreamFacts {
    QString error;     // empty when the file was read
    qint64 width = 0;  // upright: the display rotation applied
    qint64 height = 0;
    double duration = 0;   // seconds; 0 when unknown
    double frameRate = 0;  // frames per second; 0 when unknown
    QString creationDate;  // the container's or the stream's tag, as written
    QString location;      // the container's location tag (ISO 6709), as written
};

// The size, turn and timing of the best video stream, read with the stream
// information (which may decode a few frames).
struct Metadata {
    bool ok = false;
    QSize size;            // upright
    int rotation = 0;      // clockwise degrees the frames are turned for display
    double duration = 0;   // seconds; 0 when unknown
    double frameRate = 0;  // frames per second; 0 when unknown
};

struct PosterRequest {
    QSize minimumSize;  // upright; the frame is scaled to cover it
    bool fast = false;
    qint64 maxPixelCount = 0;
    // The program's own rule for the scaled size (ImageScaling's coverSize).
    QSize (*coverSize)(QSize source, QSize wanted) = nullptr;
};

enum class PosterStatus { ok, unreadable, tooLarge };

struct Poster {
    PosterStatus status = PosterStatus::unreadable;
    QImage image;        // upright RGB
    QSize originalSize;  // upright size of the coded frames, when known
};

// The plug-in's entry points; `version` is interfaceVersion.
struct Functions {
    int version = 0;
    StreamFacts (*readStreamFacts)(const char* path) = nullptr;
    Metadata (*readMetadata)(const char* path) = nullptr;
    Poster (*decodePosterFrame)(const char* path, const PosterRequest& request) = nullptr;
};

inline constexpr int interfaceVersion = 1;
// The plug-in's file in the program's plug-in folder, and the function there
// (extern "C", no arguments) that returns its entry points.
inline constexpr const char* pluginFileName = "libVideoFiles.so";
inline constexpr const char* entryPointName = "vorlaVideoFiles";

// The plug-in's entry points, loaded at the first call; null when the plug-in
// is missing or of another interface version (every video then reads as
// unreadable, and the reason is in the diagnostic log).
const Functions* functions();

}  // namespace vorla::VideoFiles
