#pragma once
// Video files through FFmpeg (the VideoFiles plug-in, VideoFiles.h): metadata
// (upright size, duration, rotation) and the poster frame (the first decodable
// frame), scaled while it is converted. Safe from any thread; each call opens
// the file on its own. Without the plug-in every video reads as unreadable.

#include "platform/media/ImageDecoder.h"

namespace vorla {

struct VideoMetadata {
    bool ok = false;
    QSize size;              // upright pixel size (display rotation applied)
    int rotation = 0;        // clockwise degrees the frames are turned for display
    double duration = 0;     // seconds; 0 when unknown
    double frameRate = 0;    // frames per second; 0 when unknown
    QString typeIdentifier;  // from the file name's extension
};

namespace VideoFrameReader {

VideoMetadata readMetadata(const FilePath& path);
DecodedImage decodePosterFrame(const FilePath& path, const ImageDecodeOptions& options);
// "com.apple.quicktime-movie" for .mov, "public.mpeg-4" for .mp4 and .m4v,
// otherwise "public.movie".
QString typeIdentifierForPath(const FilePath& path);

}  // namespace VideoFrameReader

}  // namespace vorla
