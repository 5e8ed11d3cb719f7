/*
 * Renders a file at the size a request works out to, from the cheapest source that is good enough.
 * `render` settles the output size, turns down what is over the pixel limit, tries the disk
 * thumbnail and only then decodes, storing a new thumbnail where it can. `quickLook` runs `render`
 * against the cache alone, then perhaps in full, and falls back to `preview` for a smaller
 * thumbnail. Refusals are remembered between calls, so that a file found too large need not be
 * decoded again just to fail.
 */
#include "platform/imagemanager/internal/ImageRequestRenderer.h"

#include "platform/media/ImageScaling.h"

#include <QMimeDatabase>

#include <algorithm>

namespace vorla {

namespace {

// One side of zero or less is enough: 0x200 asks for the full image just as
// PHImageManagerMaximumSize does.
bool isFullSize(QSize target) {
    return target.width() <= 0 || target.height() <= 0;
}

int longSide(QSize size) {
    return std::max(size.width(), size.height());
}

// The size a complete thumbnail of this class has. It is never enlarged: with a side of 256, a
// 4000x3000 original gives 256x192, but a 100x75 one stays 100x75.
QSize classSize(QSize original, ThumbnailSize size) {
    const int side = ThumbnailCache::pixels(size);
    return scaledSizeForTarget(original, QSize(side, side), ScaleFit::fit, false);
}

// Thumbnails made by other programs may round their sides differently.
bool covers(QSize have, QSize want) {
    // One pixel of slack per side: 255x192 covers 256x192, 254x192 does not.
    return have.width() + 1 >= want.width() && have.height() + 1 >= want.height();
}

bool smoothFor(const ImageRenderSpec& spec) {
    return !spec.fastDelivery && spec.resizeMode != PHImageRequestOptionsResizeMode::fast;
}

QSize originalSizeOf(const FilePath& path, QSize knownSize) {
    if (!knownSize.isEmpty())
        return knownSize;
    return ImageDecoder::probe(path).size;
}

// Widened before multiplying, since 50000x50000 would overflow an int.
qint64 pixelsOf(QSize size) {
    return qint64(size.width()) * size.height();
}

}  // namespace

ImageRequestRenderer::ImageRequestRenderer(std::shared_ptr<const ThumbnailCache> cache,
                                           qint64 maxPixelCount)
    : cache_(std::move(cache)), maxPixelCount_(maxPixelCount) {}

// An empty original gives an empty size, which callers take as nothing to render. For a 4000x3000
// original and a 400x400 target, fit gives 400x300 and fill about 533x400.
QSize ImageRequestRenderer::outputSize(QSize original, const ImageRenderSpec& spec) {
    if (original.isEmpty())
        return {};
    if (isFullSize(spec.targetSize))
        return original;
    const ScaleFit fit =
        spec.contentMode == PHImageContentMode::aspectFill ? ScaleFit::fill : ScaleFit::fit;
    return scaledSizeForTarget(original, spec.targetSize, fit,
                               spec.resizeMode == PHImageRequestOptionsResizeMode::exact);
}

ImageRenderResult ImageRequestRenderer::render(const FilePath& path, QSize knownSize,
                                               const ImageRenderSpec& spec) const {
    ImageRenderResult result;
    const std::optional<TooLargeRefusals::Refusal> refused = refusals_->find(path);
    // The size remembered with a refusal spares probing the file again.
    const QSize original =
        knownSize.isEmpty() && refused ? refused->original : originalSizeOf(path, knownSize);
    const QSize out = outputSize(original, spec);
    if (out.isEmpty())
        return result;
    // A refusal holds for its own pixel count and above. After one at 1,000,000 pixels, 1200x900
    // is refused again while 800x600 gets a new try; a count of 0 refuses every size.
    const bool refusedBefore = refused && pixelsOf(out) >= refused->fewestPixels;
    const auto refuse = [&](bool atEverySize) {
        result.status = DecodeStatus::tooLarge;
        result.tooLargeAtEverySize = atEverySize || (refusedBefore && refused->fewestPixels == 0);
        result.refusedBefore = refusedBefore;
        // Only a new refusal is recorded, with 0 when the decoder could not manage the file at any
        // size.
        if (!refusedBefore)
            refusals_->remember(path, original, atEverySize ? 0 : pixelsOf(out));
        return result;
    };
    // A caller's target may enlarge a small original (exact resizing): the
    // result buffer is held to the same limit as a decoded one.
    if (pixelsOf(out) > maxPixelCount_)
        return refuse(false);
    const bool smooth = smoothFor(spec);
    const std::optional<ThumbnailSize> thumbnailSize =
        isFullSize(spec.targetSize) ? std::nullopt : ThumbnailCache::sizeFor(longSide(out));
    std::optional<ThumbnailCache::Source> source;
    // Files inside the cache directory are left out, so no thumbnails are made of thumbnails.
    // Without a source the request takes the plain decode at the end.
    if (cache_ && thumbnailSize && !cache_->isInsideCache(path))
        source = ThumbnailCache::describe(path);

    if (source) {
        const QImage thumbnail = cache_->find(*source, *thumbnailSize);
        // The second test serves exact enlargement: a 100x75 original wanted at 200x150 has a
        // 100x75 thumbnail, which does not cover the result but is as large as the original
        // itself.
        if (!thumbnail.isNull() && (covers(thumbnail.size(), out) ||
                                    thumbnail.size() == classSize(original, *thumbnailSize))) {
            result.image = toDisplayFormat(scaleImage(thumbnail, out, smooth));
            result.status = DecodeStatus::ok;
            return result;
        }
    }
    if (spec.cacheOnly)
        return result;
    // What the disk cache has is served above, whatever the decode would
    // cost: a thumbnail another program made, say.
    if (refusedBefore)
        return refuse(false);

    ImageDecodeOptions options;
    options.fast = !smooth;
    options.maxPixelCount = maxPixelCount_;
    if (source) {
        // Make the thumbnail of the whole class, keep it, and cut the result
        // from it; when only something smaller is cheap (a HEIF file's own
        // thumbnail), serve the result from that and keep nothing.
        options.minimumSize = classSize(original, *thumbnailSize);
        options.fallbackMinimumSize = out;
        DecodedImage decoded = ImageDecoder::decode(path, options);
        if (decoded.status == DecodeStatus::tooLarge)
            return refuse(decoded.tooLargeAtEverySize);
        result.status = decoded.status;
        if (decoded.status != DecodeStatus::ok)
            return result;
        // The header's size and the decoded one can differ (a damaged file, a
        // format that reports the stored size); the decoded one counts.
        const QSize actualOriginal =
            decoded.originalSize.isEmpty() ? original : decoded.originalSize;
        const QSize thumbSize = classSize(actualOriginal, *thumbnailSize);
        if (!covers(decoded.image.size(), thumbSize)) {
            result.image = toDisplayFormat(scaleImage(decoded.image, out, smooth));
            return result;
        }
        // Scaled smoothly even for a fast request, because later requests are served from the
        // stored copy.
        const QImage thumbnail = scaleImage(decoded.image, thumbSize, true);
        cache_->store(
            *source, *thumbnailSize, thumbnail, actualOriginal,
            QMimeDatabase().mimeTypeForFile(path.fileName(), QMimeDatabase::MatchExtension).name());
        result.image = toDisplayFormat(scaleImage(thumbnail, out, smooth));
        return result;
    }
    // Asking for no more than the result needs lets the decoder work at reduced scale; a full-size
    // request sets no minimum.
    if (!isFullSize(spec.targetSize))
        options.minimumSize = out;
    DecodedImage decoded = ImageDecoder::decode(path, options);
    if (decoded.status == DecodeStatus::tooLarge)
        return refuse(decoded.tooLargeAtEverySize);
    result.status = decoded.status;
    if (decoded.status == DecodeStatus::ok)
        result.image = toDisplayFormat(scaleImage(decoded.image, out, smooth));
    return result;
}

// Returns the thumbnail at its own size, not scaled up to the result. Only classes below the
// result's long side are tried: for 800x600 that skips 1024 and tries 512, 256 and 128 in turn.
QImage ImageRequestRenderer::preview(const FilePath& path, QSize knownSize,
                                     const ImageRenderSpec& spec) const {
    if (!cache_)
        return {};
    const QSize out = outputSize(originalSizeOf(path, knownSize), spec);
    if (out.isEmpty())
        return {};
    const auto source = ThumbnailCache::describe(path);
    if (!source)
        return {};
    // The largest thumbnail smaller than what the result needs.
    constexpr ThumbnailSize descending[] = {ThumbnailSize::xxLarge, ThumbnailSize::xLarge,
                                            ThumbnailSize::large, ThumbnailSize::normal};
    for (ThumbnailSize size : descending) {
        if (ThumbnailCache::pixels(size) >= longSide(out))
            continue;
        QImage thumbnail = cache_->find(*source, size);
        if (!thumbnail.isNull())
            return toDisplayFormat(thumbnail);
    }
    return {};
}

ImageRequestRenderer::QuickLook ImageRequestRenderer::quickLook(const FilePath& path,
                                                                QSize knownSize,
                                                                const ImageRenderSpec& spec,
                                                                bool mayDecode) const {
    QuickLook look;
    // Probed once: the caller waits, often on the main thread.
    const QSize original = originalSizeOf(path, knownSize);
    ImageRenderSpec cached = spec;
    cached.cacheOnly = true;
    look.result = render(path, original, cached);
    if (look.result.status == DecodeStatus::ok)
        return look;
    // A decode is allowed only when the result is the original's own size, so none runs at reduced
    // scale here. Its outcome is final, even a failure: no preview is tried after it.
    if (mayDecode && !original.isEmpty() && outputSize(original, spec) == original) {
        look.result = render(path, original, spec);
        return look;
    }
    // Starts afresh so that a status from the cache-only attempt, such as too large, does not stay
    // with the preview.
    look.result = ImageRenderResult{};
    look.result.image = preview(path, original, spec);
    if (!look.result.image.isNull()) {
        look.result.status = DecodeStatus::ok;
        look.degraded = true;
    }
    return look;
}

}  // namespace vorla
