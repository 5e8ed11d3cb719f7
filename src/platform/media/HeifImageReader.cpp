#include "platform/media/HeifImageReader.h"

#include "platform/media/ImageScaling.h"
#include "platform/media/YCbCrConversion.h"

#include <QFile>
#include <QThread>

#include <libheif/heif.h>

#include <algorithm>

#include <memory>
#include <optional>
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

int decodingThreads() {
    static const int threads = std::max(1, QThread::idealThreadCount());
    return threads;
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
    // Cameras store the picture as a grid of 512 x 512 tiles: decoded on
    // every core, a 12-megapixel photo is on screen in a fraction of the time
    // one thread takes.
    heif_context_set_max_decoding_threads(opened.context.get(), decodingThreads());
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

void releaseDecoded(void* image) {
    heif_image_release(static_cast<heif_image*>(image));
}

std::optional<QImage> convertRgbPlanes(heif_image* image, QSize minimumSize) {
    YCbCrConversion::RgbPlanes planes;
    constexpr heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B};
    for (std::size_t c = 0; c < 3; ++c) {
        int stride = 0;
        planes.rgb[c] = heif_image_get_plane_readonly(image, channels[c], &stride);
        planes.strides[c] = stride;
        const QSize size(heif_image_get_width(image, channels[c]),
                         heif_image_get_height(image, channels[c]));
        if (!planes.rgb[c] || heif_image_get_bits_per_pixel_range(image, channels[c]) != 8 ||
            (c > 0 && size != planes.size)) {
            return std::nullopt;
        }
        planes.size = size;
    }
    const int factor = YCbCrConversion::reductionFactor(planes.size, minimumSize);
    QImage converted = YCbCrConversion::toRgb32(planes, factor, decodingThreads());
    if (converted.isNull())
        return std::nullopt;
    return converted;
}

// Converts a decoded image in its own planes (Y'CbCr or grey of a coded
// picture, R, G and B of a composed grid) to RGB32, reduced by the largest
// factor that still covers `minimumSize`: libheif would first convert every
// pixel to interleaved RGB, which for a 12-megapixel photo costs more than
// decoding it on all cores. Nothing when the planes are of a kind left to
// libheif (more than 8 bits, an unusual matrix).
std::optional<QImage> convertPlanes(heif_image* image, heif_image_handle* handle,
                                    QSize minimumSize) {
    const heif_colorspace space = heif_image_get_colorspace(image);
    const heif_chroma chroma = heif_image_get_chroma_format(image);
    if (space == heif_colorspace_RGB && chroma == heif_chroma_444)
        return convertRgbPlanes(image, minimumSize);
    YCbCrConversion::Planes planes;
    int stride = 0;
    planes.y = heif_image_get_plane_readonly(image, heif_channel_Y, &stride);
    planes.yStride = stride;
    planes.lumaSize = QSize(heif_image_get_width(image, heif_channel_Y),
                            heif_image_get_height(image, heif_channel_Y));
    if (!planes.y || planes.lumaSize.isEmpty() ||
        heif_image_get_bits_per_pixel_range(image, heif_channel_Y) != 8) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> neutral;
    if (space == heif_colorspace_monochrome) {
        neutral.assign(std::size_t(planes.lumaSize.width()), 128);
        planes.cb = planes.cr = neutral.data();
        planes.chromaStride = 0;
        planes.chromaShiftX = planes.chromaShiftY = 0;
    } else if (space == heif_colorspace_YCbCr &&
               (chroma == heif_chroma_420 || chroma == heif_chroma_422 ||
                chroma == heif_chroma_444)) {
        int cbStride = 0;
        int crStride = 0;
        planes.cb = heif_image_get_plane_readonly(image, heif_channel_Cb, &cbStride);
        planes.cr = heif_image_get_plane_readonly(image, heif_channel_Cr, &crStride);
        if (!planes.cb || !planes.cr || cbStride != crStride ||
            heif_image_get_bits_per_pixel_range(image, heif_channel_Cb) != 8 ||
            heif_image_get_bits_per_pixel_range(image, heif_channel_Cr) != 8) {
            return std::nullopt;
        }
        planes.chromaStride = cbStride;
        planes.chromaShiftX = chroma == heif_chroma_444 ? 0 : 1;
        planes.chromaShiftY = chroma == heif_chroma_420 ? 1 : 0;
        const QSize chromaSize(heif_image_get_width(image, heif_channel_Cb),
                               heif_image_get_height(image, heif_channel_Cb));
        if (chromaSize.width() < (planes.lumaSize.width() + planes.chromaShiftX) >>
                planes.chromaShiftX ||
            chromaSize.height() < (planes.lumaSize.height() + planes.chromaShiftY) >>
                planes.chromaShiftY) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // Without a colour profile the decoders take full-range BT.601.
    int matrixCode = 2;
    bool fullRange = true;
    // The decoded image carries the profile of its coded pictures; a grid's
    // own profile is the handle's.
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok)
        nclx = nullptr;
    if (!nclx && heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok)
        nclx = nullptr;
    if (nclx) {
        matrixCode = int(nclx->matrix_coefficients);
        fullRange = nclx->full_range_flag != 0;
        heif_nclx_color_profile_free(nclx);
    }
    const std::optional<YCbCrConversion::Matrix> matrix =
        space == heif_colorspace_monochrome
            ? YCbCrConversion::Matrix::forCoefficients(2, fullRange)
            : YCbCrConversion::Matrix::forCoefficients(matrixCode, fullRange);
    if (!matrix)
        return std::nullopt;
    const int factor = YCbCrConversion::reductionFactor(planes.lumaSize, minimumSize);
    QImage converted = YCbCrConversion::toRgb32(planes, *matrix, factor, decodingThreads());
    if (converted.isNull())
        return std::nullopt;
    return converted;
}

// The decoded image, upright, as RGB32 reduced towards `minimumSize` where
// its planes allow, else as libheif's interleaved RGB(A), wrapped without a
// copy: the QImage releases libheif's image when its last copy goes.
// `strict`: a damaged picture (a tile missing or cut short) gives nothing
// instead of an image with gaps.
QImage decodeHandle(heif_image_handle* handle, QSize minimumSize, bool strict = false) {
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    if (options && strict)
        options->strict_decoding = 1;
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    if (!alpha && heif_image_handle_get_luma_bits_per_pixel(handle) == 8) {
        // In the form libheif has it: a coded picture's Y'CbCr as stored, a
        // grid as it composes the tiles (this libheif converts each tile to
        // planar RGB on its decoding threads; asked for 4:2:0, it would then
        // convert the whole picture back, on one thread).
        heif_image* native = nullptr;
        const heif_error error = heif_decode_image(handle, &native, heif_colorspace_undefined,
                                                   heif_chroma_undefined, options.get());
        Image planar(native);
        // Otherwise (planes of a kind left to libheif) its own RGB below.
        if (error.code == heif_error_Ok && planar) {
            if (std::optional<QImage> converted =
                    convertPlanes(planar.get(), handle, minimumSize)) {
                return *converted;
            }
        }
    }
    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(
        handle, &raw, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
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
    return QImage(data, width, height, stride,
                  alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888, releaseDecoded,
                  image.release());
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
    const int count = heif_image_handle_get_number_of_thumbnails(opened.primary.get());
    if (!options.minimumSize.isEmpty()) {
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
        // A small enough request would take an embedded thumbnail.
        result.tooLargeAtEverySize = count <= 0;
        return result;
    }
    QImage image = decodeHandle(chosen ? chosen.get() : opened.primary.get(), options.minimumSize);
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

std::optional<Picture> decodePicture(const QByteArray& bytes, std::int64_t maxPixelCount) {
    if (!isHeif(bytes.left(64)))
        return std::nullopt;
    Context context(heif_context_alloc());
    if (!context)
        return std::nullopt;
    heif_context_set_max_decoding_threads(context.get(), decodingThreads());
    // The bytes outlive the context: libheif reads them in place.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                   std::size_t(bytes.size()), nullptr)
            .code != heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* raw = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok)
        return std::nullopt;
    Handle primary(raw);
    const QSize size = handleSize(primary.get());
    if (size.isEmpty() || qint64(size.width()) * size.height() > maxPixelCount)
        return std::nullopt;
    Picture picture;
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(primary.get());
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const std::size_t length = heif_image_handle_get_raw_color_profile_size(primary.get());
        QByteArray icc(qsizetype(length), Qt::Uninitialized);
        if (length > 0 && heif_image_handle_get_raw_color_profile(primary.get(), icc.data()).code ==
                              heif_error_Ok) {
            picture.iccProfile = std::move(icc);
        }
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(primary.get(), &nclx).code == heif_error_Ok &&
        nclx != nullptr) {
        picture.colourPrimaries = int(nclx->color_primaries);
        heif_nclx_color_profile_free(nclx);
    }
    picture.image = decodeHandle(primary.get(), QSize(), true);
    if (picture.image.isNull())
        return std::nullopt;
    return picture;
}

}  // namespace vorla::HeifImageReader
