/*
 * Asks the function table from VideoFiles for a video's properties or its poster frame and repacks
 * the answer into the program's own result types. Both calls fetch the table first and hand back
 * an untouched default result when there is none. The type identifier is the one value not taken
 * from the stream; it comes from the path alone.
 */
#include "platform/media/VideoFrameReader.h"

#include "platform/media/ImageScaling.h"
#include "platform/media/VideoFiles.h"

namespace vorla::VideoFrameReader {

QString typeIdentifierForPath(const FilePath& path) {
    const QString ext = path.extension();
    if (ext == "mov" || ext == "qt")
        return "com.apple.quicktime-movie";
    if (ext == "mp4" || ext == "m4v")
        return "public.mpeg-4";
    return "public.movie";
}

VideoMetadata readMetadata(const FilePath& path) {
    VideoMetadata meta;
    const VideoFiles::Functions* video = VideoFiles::functions();
    if (!video)
        return meta;
    const VideoFiles::Metadata read = video->readMetadata(path.c_str());
    // Fields are copied only after a successful read, so a caller that finds `ok` false sees
    // defaults and no half-filled values.
    if (!read.ok)
        return meta;
    meta.size = read.size;
    meta.rotation = read.rotation;
    meta.duration = read.duration;
    meta.frameRate = read.frameRate;
    meta.typeIdentifier = typeIdentifierForPath(path);
    meta.ok = true;
    return meta;
}

DecodedImage decodePosterFrame(const FilePath& path, const ImageDecodeOptions& options) {
    DecodedImage result;
    const VideoFiles::Functions* video = VideoFiles::functions();
    if (!video)
        return result;
    VideoFiles::PosterRequest request;
    request.minimumSize = options.minimumSize;
    request.fast = options.fast;
    request.maxPixelCount = options.maxPixelCount;
    request.coverSize = coverSize;
    VideoFiles::Poster poster = video->decodePosterFrame(path.c_str(), request);
    // An opened stream always has a size; without one nothing is known of
    // the file, not even its type.
    if (poster.originalSize.isEmpty())
        return result;
    // Type and original size are set before the status is looked at, so a caller has them even for
    // a frame that is too large or unreadable.
    result.typeIdentifier = typeIdentifierForPath(path);
    result.originalSize = poster.originalSize;
    switch (poster.status) {
        case VideoFiles::PosterStatus::ok:
            result.status = DecodeStatus::ok;
            result.image = std::move(poster.image);
            break;
        case VideoFiles::PosterStatus::tooLarge:
            // Frames are decoded at the size they were coded at.
            result.status = DecodeStatus::tooLarge;
            result.tooLargeAtEverySize = true;
            break;
        // The status keeps the value DecodedImage starts with, and no image is attached.
        case VideoFiles::PosterStatus::unreadable:
            break;
    }
    return result;
}

}  // namespace vorla::VideoFrameReader
