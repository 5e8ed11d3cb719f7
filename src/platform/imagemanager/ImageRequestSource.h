#pragma once
// What an image request reads: one library item's files and what the library
// already knows about them. The image manager makes one from an asset; tests
// and tools may make one for any file.

#include <QSize>
#include <QString>

#include "platform/system/FilePath.h"

namespace vorla {

class PHAsset;

struct ImageRequestSource {
    enum class Kind { image, video, livePhoto };

    QString localIdentifier;
    Kind kind = Kind::image;
    FilePath path;       // absolute path of the still or the video
    FilePath videoPath;  // a live photo's video
    QSize pixelSize;     // upright size when known; empty: read from the file

    // A video asset reads its video; an image with the live subtype and a
    // paired video is a live photo; any other image reads its still.
    static ImageRequestSource forAsset(const PHAsset& asset);
};

}  // namespace vorla
