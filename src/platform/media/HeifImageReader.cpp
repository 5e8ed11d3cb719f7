#include "platform/media/HeifImageReader.h"

#include "platform/media/ImageScaling.h"

#include <QFile>

#include <libheif/heif.h>

#include <algorithm>

#include <memory>
#include <vector>

namespace vorla::HeifImageReader {

namespace {

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;

QString typeIdentifierFor(const QByteArray& head) {
    if (head.size() < 12)
        return "public.heif";
    const heif_brand brand =
        heif_main_brand(reinterpret_cast<const uint8_t*>(head.constData()), head.size());
    switch (brand) {
        case heif_heic:
        case heif_heix:
        case heif_heim:
        case heif_heis:
        case heif_hevc:
        case heif_hevx:
        case heif_hevm:
        case heif_hevs:
            return "public.heic";
        case heif_avif:
        case heif_avis:
            return "public.avif";
        default:
            return "public.heif";
    }
}

QByteArray readHead(const FilePath& path) {
    QFile file;
    if (!path.open(file, QIODevice::ReadOnly))
        return {};
    return file.read(64);
}

struct Opened {
    Context context;
    Handle primary;
    QString typeIdentifier;
};

bool open(const FilePath& path, Opened& opened) {
    const QByteArray head = readHead(path);
    if (!isHeif(head))
        return false;
    opened.typeIdentifier = typeIdentifierFor(head);
    opened.context.reset(heif_context_alloc());
    if (!opened.context)
        return false;
    if (heif_context_read_from_file(opened.context.get(), path.c_str(), nullptr).code !=
        heif_error_Ok) {
        return false;
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(opened.context.get(), &handle).code !=
        heif_error_Ok) {
        return false;
    }
    opened.primary.reset(handle);
    return true;
}

QSize handleSize(heif_image_handle* handle) {
    return QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
}

// Copies the decoded interleaved plane out, since libheif owns its buffer.
QImage decodeHandle(heif_image_handle* handle) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(
        handle, &raw, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    Image image(raw);
    if (error.code != heif_error_Ok || !image)
        return {};
    int stride = 0;
    const uint8_t* data =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!data || width <= 0 || height <= 0)
        return {};
    QImage wrapped(data, width, height, stride,
                   alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    return wrapped.copy();
}

}  // namespace

bool isHeif(const QByteArray& head) {
    if (head.size() < 12)
        return false;
    const heif_filetype_result result =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), head.size());
    return result == heif_filetype_yes_supported;
}

bool isHeifFile(const FilePath& path) {
    return isHeif(readHead(path));
}

MediaProbe probe(const FilePath& path) {
    MediaProbe probe;
    Opened opened;
    if (!open(path, opened))
        return probe;
    probe.size = handleSize(opened.primary.get());
    probe.ok = !probe.size.isEmpty();
    probe.typeIdentifier = opened.typeIdentifier;
    return probe;
}

DecodedImage decode(const FilePath& path, const ImageDecodeOptions& options) {
    DecodedImage result;
    Opened opened;
    if (!open(path, opened))
        return result;
    result.typeIdentifier = opened.typeIdentifier;
    const QSize full = handleSize(opened.primary.get());
    result.originalSize = full;
    if (full.isEmpty())
        return result;

    // HEVC has no reduced-scale decoding, but most cameras embed a thumbnail:
    // take the smallest one that still covers the wanted size, or failing
    // that the largest one that covers the fallback size.
    Handle chosen;
    if (!options.minimumSize.isEmpty()) {
        const int count = heif_image_handle_get_number_of_thumbnails(opened.primary.get());
        std::vector<heif_item_id> ids(std::max(count, 0));
        if (count > 0) {
            heif_image_handle_get_list_of_thumbnail_IDs(opened.primary.get(), ids.data(), count);
        }
        auto covers = [](QSize have, QSize want) {
            return !want.isEmpty() && have.width() >= want.width() &&
                   have.height() >= want.height();
        };
        auto pixels = [](QSize s) { return qint64(s.width()) * s.height(); };
        QSize best;
        Handle fallback;
        QSize bestFallback;
        for (heif_item_id id : ids) {
            heif_image_handle* thumb = nullptr;
            if (heif_image_handle_get_thumbnail(opened.primary.get(), id, &thumb).code !=
                heif_error_Ok) {
                continue;
            }
            Handle owned(thumb);
            const QSize size = handleSize(thumb);
            if (covers(size, options.minimumSize)) {
                if (best.isEmpty() || pixels(size) < pixels(best)) {
                    best = size;
                    chosen = std::move(owned);
                }
            } else if (covers(size, options.fallbackMinimumSize)) {
                if (bestFallback.isEmpty() || pixels(size) > pixels(bestFallback)) {
                    bestFallback = size;
                    fallback = std::move(owned);
                }
            }
        }
        if (!chosen && fallback)
            chosen = std::move(fallback);
    }
    if (!chosen && qint64(full.width()) * full.height() > options.maxPixelCount) {
        result.status = DecodeStatus::tooLarge;
        return result;
    }
    QImage image = decodeHandle(chosen ? chosen.get() : opened.primary.get());
    if (image.isNull())
        return result;
    if (!options.minimumSize.isEmpty() && image.width() >= options.minimumSize.width() &&
        image.height() >= options.minimumSize.height()) {
        image = scaleImage(image, coverSize(image.size(), options.minimumSize), !options.fast);
    }
    result.image = std::move(image);
    result.status = DecodeStatus::ok;
    return result;
}

}  // namespace vorla::HeifImageReader
