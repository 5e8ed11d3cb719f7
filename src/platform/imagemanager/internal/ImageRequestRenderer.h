#pragma once
// Turns one file into the image a request asks for: the size rule of the
// request's content mode and resize mode, served from the disk thumbnail
// cache when the result is small, decoded at reduced scale otherwise. New
// thumbnails are written as they are made.
//
// Stateless apart from its configuration: safe from any thread at once.

#include "platform/imagemanager/PHImageRequestOptions.h"
#include "platform/imagemanager/internal/ThumbnailCache.h"
#include "platform/media/ImageDecoder.h"

#include <QImage>

#include <memory>

namespace vorla {

struct ImageRenderSpec {
    QSize targetSize = PHImageManagerMaximumSize;  // pixels
    PHImageContentMode contentMode = PHImageContentModeDefault;
    PHImageRequestOptionsResizeMode resizeMode = PHImageRequestOptionsResizeMode::fast;
    bool fastDelivery = false;
    // Use only what the thumbnail cache holds; decode nothing.
    bool cacheOnly = false;
};

struct ImageRenderResult {
    DecodeStatus status = DecodeStatus::unreadable;
    QImage image;
};

class ImageRequestRenderer {
  public:
    // `cache` may be null (no disk cache).
    ImageRequestRenderer(std::shared_ptr<const ThumbnailCache> cache, qint64 maxPixelCount);

    // The pixel size a request delivers for an original of `original` size;
    // empty when either size is unusable.
    static QSize outputSize(QSize original, const ImageRenderSpec& spec);

    // Whether a refusal (`status`) of a request with `spec`, of an original
    // of `original` size, holds for every request of the file: the file
    // does not decode, or it was too large at a thumbnail's size, which
    // happens only when even its least reduced decode is (a smaller request
    // costs the same, a larger one more). A larger request that was too
    // large says nothing of a smaller one.
    static bool refusalHoldsForFile(DecodeStatus status, QSize original,
                                    const ImageRenderSpec& spec);

    // `knownSize` is the upright size when the library knows it (saves a probe).
    ImageRenderResult render(const FilePath& path, QSize knownSize,
                             const ImageRenderSpec& spec) const;
    // A valid thumbnail that is smaller than the request's result, as a quick
    // first look; null when there is none or the result itself is that small.
    QImage preview(const FilePath& path, QSize knownSize, const ImageRenderSpec& spec) const;

    // What can be had at once, without reading a large original through: a
    // thumbnail that covers the result, the original itself when the result
    // is the original's own size (its decode costs no more than the result,
    // and only when `mayDecode`), else, as `degraded`, the largest thumbnail
    // smaller than the result (preview). A null image when there is none.
    struct QuickLook {
        ImageRenderResult result;
        bool degraded = false;
    };
    QuickLook quickLook(const FilePath& path, QSize knownSize, const ImageRenderSpec& spec,
                        bool mayDecode) const;

    qint64 maxPixelCount() const { return maxPixelCount_; }

  private:
    std::shared_ptr<const ThumbnailCache> cache_;
    qint64 maxPixelCount_;
};

}  // namespace vorla
