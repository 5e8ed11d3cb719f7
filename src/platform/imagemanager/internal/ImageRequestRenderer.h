#pragma once
// Turns one file into the image a request asks for: the size rule of the
// request's content mode and resize mode, served from the disk thumbnail
// cache when the result is small, decoded at reduced scale otherwise. New
// thumbnails are written as they are made.
//
// Its one state apart from its configuration is what its refusals of too
// large results taught it (TooLargeRefusals.h), which locks itself: safe from
// any thread at once.

#include "platform/imagemanager/PHImageRequestOptions.h"
#include "platform/imagemanager/internal/ThumbnailCache.h"
#include "platform/imagemanager/internal/TooLargeRefusals.h"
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
    // Too large: even the least decode of the file is (DecodedImage), so
    // that no request of it of any size can be served.
    bool tooLargeAtEverySize = false;
    // Too large as an earlier result of the file of no more pixels was: the
    // refusal was made from that, without a decode.
    bool refusedBefore = false;
};

class ImageRequestRenderer {
  public:
    // `cache` may be null (no disk cache).
    ImageRequestRenderer(std::shared_ptr<const ThumbnailCache> cache, qint64 maxPixelCount);

    // The pixel size a request delivers for an original of `original` size;
    // empty when either size is unusable.
    static QSize outputSize(QSize original, const ImageRenderSpec& spec);

    // `knownSize` is the upright size when the library knows it (saves a
    // probe). A result too large to make is refused, and remembered for the
    // file: a later request of as many pixels or more is refused without a
    // probe or a decode.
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
    // Refusals hold for this limit only, so each renderer has its own.
    std::shared_ptr<TooLargeRefusals> refusals_ = std::make_shared<TooLargeRefusals>();
};

}  // namespace vorla
