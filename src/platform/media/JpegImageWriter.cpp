#include "platform/media/JpegImageWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <algorithm>

#include <QSysInfo>

#include <jpeglib.h>

namespace vorla::JpegImageWriter {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void exitOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void dropMessage(j_common_ptr) {}

// libjpeg-turbo reads Qt's 32-bit formats as they lie in memory, so the
// pixels go in without a copy: RGB32 is B, G, R, X on little-endian
// machines and X, R, G, B on big-endian ones.
J_COLOR_SPACE colourSpaceOf(QImage::Format format) {
    switch (format) {
        case QImage::Format_RGB888:
            return JCS_RGB;
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888:
            return JCS_EXT_RGBX;
        default:
            return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    }
}

int componentsOf(J_COLOR_SPACE space) {
    return space == JCS_RGB ? 3 : 4;
}

// Between setjmp and the end only plain C storage is touched, so a longjmp
// out of libjpeg skips no destructor; the output buffer is libjpeg's
// (malloc) and freed by the caller.
bool encodeInto(jpeg_compress_struct& info, ErrorManager& errors, const QImage& image, int quality,
                const QByteArray& iccProfile, unsigned char** out, unsigned long* size) {
    if (setjmp(errors.jump))
        return false;
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.in_color_space = colourSpaceOf(image.format());
    info.input_components = componentsOf(info.in_color_space);
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (!iccProfile.isEmpty()) {
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(iccProfile.constData()),
                               static_cast<unsigned int>(iccProfile.size()));
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

std::optional<QByteArray> encode(const QImage& image, int quality, const QByteArray& iccProfile) {
    if (image.isNull())
        return std::nullopt;
    QImage input = image;
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_RGB888:
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888:
            break;
        default:
            input = image.convertToFormat(QImage::Format_RGB32);
            break;
    }
    if (input.isNull())
        return std::nullopt;

    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = exitOnError;
    errors.base.output_message = dropMessage;
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok =
        encodeInto(info, errors, input, std::clamp(quality, 1, 100), iccProfile, &out, &size);
    jpeg_destroy_compress(&info);
    std::optional<QByteArray> result;
    if (ok && out != nullptr && size > 0)
        result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return result;
}

}  // namespace vorla::JpegImageWriter
