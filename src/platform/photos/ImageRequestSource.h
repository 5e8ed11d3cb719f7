#pragma once
// What an image request reads: one library item's files and what the library
// already knows about them. The image manager makes one from an asset; tests
// and tools may make one for any file.

#include <QSize>
#include <QString>

namespace vorla {

struct ImageRequestSource {
    enum class Kind { image, video, livePhoto };

    QString localIdentifier;
    Kind kind = Kind::image;
    QString path;       // absolute path of the still or the video
    QString videoPath;  // a live photo's video
    QSize pixelSize;    // upright size when known; empty: read from the file
};

}  // namespace vorla
