#pragma once
// A live photo as a live-photo request delivers it: the still, rendered at the
// request's size (upright), and the files of the still and its short video.
// Immutable; share it freely between threads.

#include <QImage>
#include <QSize>
#include <QString>

#include "platform/system/FilePath.h"

namespace vorla {

class PHLivePhoto {
  public:
    PHLivePhoto(QImage still, FilePath imagePath, FilePath videoPath)
        : still_(std::move(still)),
          imagePath_(std::move(imagePath)),
          videoPath_(std::move(videoPath)) {}

    // The size of the rendered still, pixels.
    QSize size() const { return still_.size(); }
    const QImage& still() const { return still_; }
    const FilePath& imagePath() const { return imagePath_; }
    const FilePath& videoPath() const { return videoPath_; }

  private:
    QImage still_;
    FilePath imagePath_;
    FilePath videoPath_;
};

}  // namespace vorla
