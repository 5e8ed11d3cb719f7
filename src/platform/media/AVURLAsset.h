#pragma once
// An asset backed by a local file: a video request for a library video gives
// one of these, whose file can be copied or played directly.

#include "platform/media/AVAsset.h"

#include <QUrl>

#include <memory>

namespace vorla {

class AVURLAsset : public AVAsset {
  public:
    // Reads the file's metadata (duration, size); an unreadable file gives an
    // asset with duration 0 and an empty size. A file URL keeps the path's
    // bytes in its escapes (FilePath::toFileUrl), so any name works.
    static std::shared_ptr<AVURLAsset> make(const QUrl& url);

    const QUrl& url() const { return url_; }

  private:
    AVURLAsset(QUrl url, double duration, QSize naturalSize)
        : AVAsset(duration, naturalSize), url_(std::move(url)) {}

    QUrl url_;
};

}  // namespace vorla
