#include "platform/media/JpegImageReader.h"

#include "platform/media/ImageScaling.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace vorla::JpegImageReader {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void exitOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void dropMessage(j_common_ptr) {}

bool dcComplete(const jpeg_decompress_struct& info) {
    for (int c = 0; c < info.num_components; ++c) {
        // coef_bits[c][0] is the bit position the DC coefficients are known to:
        // -1 before the first DC scan, 0 once every refinement has been read.
        if (info.coef_bits[c][0] != 0)
            return false;
    }
    return true;
}

// Everything between setjmp and the end lives in plain C storage or in
// `image`, which is owned by the caller: a longjmp out of libjpeg skips no
// destructor. `image` is allocated once the output size is known.
Outcome decodeInto(jpeg_decompress_struct& info, ErrorManager& errors, const QByteArray& data,
                   bool fast, std::int64_t maxPixelCount, QImage& image) {
    if (setjmp(errors.jump))
        return Outcome::failed;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return Outcome::failed;
    QImage::Format format = QImage::Format_RGB32;
    if (info.jpeg_color_space == JCS_GRAYSCALE) {
        info.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
    } else if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) {
        // Written in QImage's RGB32 byte order, alpha set, so no conversion pass follows.
        info.out_color_space =
            QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    } else {
        return Outcome::notHandled;
    }
    info.scale_num = 1;
    info.scale_denom = 8;
    // Only the DC coefficient reaches a 1/8 output, so the DCT method and
    // block smoothing change nothing but the time spent.
    info.dct_method = JDCT_IFAST;
    info.do_block_smoothing = FALSE;
    info.do_fancy_upsampling = fast ? FALSE : TRUE;
    const bool progressive = jpeg_has_multiple_scans(&info);
    info.buffered_image = progressive ? TRUE : FALSE;
    jpeg_calc_output_dimensions(&info);
    if (std::int64_t(info.output_width) * info.output_height > maxPixelCount)
        return Outcome::failed;
    image = QImage(int(info.output_width), int(info.output_height), format);
    if (image.isNull())
        return Outcome::failed;
    if (!jpeg_start_decompress(&info))
        return Outcome::failed;
    if (progressive) {
        // Read scans until the DC coefficients are final (or the file ends),
        // then output from what the coefficient buffer holds.
        for (;;) {
            const int status = jpeg_consume_input(&info);
            if (status == JPEG_SUSPENDED || status == JPEG_REACHED_EOI)
                break;
            if (status == JPEG_SCAN_COMPLETED && dcComplete(info))
                break;
        }
        if (!jpeg_start_output(&info, info.input_scan_number))
            return Outcome::failed;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return Outcome::failed;
    }
    if (progressive) {
        jpeg_finish_output(&info);
    }
    // The remaining scans and the end of the file are not needed; jpeg_abort
    // in the caller's destroy releases the decoder without reading them.
    return Outcome::decoded;
}

}  // namespace

bool coversAtEighthScale(QSize stored, QSize wanted) {
    if (stored.isEmpty() || wanted.isEmpty())
        return false;
    return (stored.width() + 7) / 8 >= wanted.width() &&
           (stored.height() + 7) / 8 >= wanted.height();
}

Result decodeAtEighthScale(const QByteArray& data, QSize wanted, bool fast,
                           std::int64_t maxPixelCount) {
    Result result;
    if (data.size() < 4 || wanted.isEmpty())
        return result;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = exitOnError;
    errors.base.output_message = dropMessage;
    jpeg_create_decompress(&info);
    QImage image;
    result.outcome = decodeInto(info, errors, data, fast, maxPixelCount, image);
    jpeg_destroy_decompress(&info);
    if (result.outcome != Outcome::decoded)
        return {result.outcome, {}};
    // The same filtering Qt's JPEG reader applies after its own DCT scaling.
    result.image = scaleImage(image, wanted, !fast);
    return result;
}

}  // namespace vorla::JpegImageReader
