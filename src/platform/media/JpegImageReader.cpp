#include "platform/media/JpegImageReader.h"

#include "platform/media/ImageScaling.h"
#include "platform/media/JpegSegments.h"

#include <QIODevice>
#include <QSysInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace vorla::JpegImageReader {

namespace {

using JpegSegments::isStartOfFrame;
using JpegSegments::Segment;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool completeDataOnly = false;
};

[[noreturn]] void exitOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void dropMessage(j_common_ptr) {}

// Warnings libjpeg gives when the scan data stops before the frame is
// filled; it then completes the image in grey.
bool isMissingData(int code) {
    return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER;
}

// A decode that wants the file's own data only stops at the first such
// warning instead of filling grey for the rest of a frame of any size.
[[noreturn]] void exitAtWarning(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void emitMessage(j_common_ptr info, int level) {
    ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level < 0) {
        ++errors->base.num_warnings;
        if (errors->completeDataOnly && isMissingData(errors->base.msg_code))
            exitAtWarning(info);
    }
}

// The length of the entropy-coded data starting at `from`: up to the next
// marker that is not a restart marker (0xFF 0x00 is a stuffed data byte).
qsizetype entropyDataLength(const QByteArray& data, qsizetype from) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    qsizetype at = from;
    while (at + 1 < data.size()) {
        const void* found = std::memchr(bytes + at, 0xff, std::size_t(data.size() - at - 1));
        if (!found)
            return data.size() - from;
        at = static_cast<const unsigned char*>(found) - bytes;
        const unsigned char next = bytes[at + 1];
        if (next != 0x00 && (next < 0xd0 || next > 0xd7) && next != 0xff)
            return at - from;
        at += next == 0xff ? 1 : 2;
    }
    return data.size() - from;
}

// A Huffman-coded progressive file without the AC scans a 1/8 output never
// uses: their entropy decoding is most of the work. At 1/8 scale a full-size
// component needs only its DC coefficients, but libjpeg decodes a subsampled
// component (4:2:0 chroma) with a larger reduced IDCT instead of upsampling
// it, and that IDCT reads AC coefficients: such a component's AC scans are
// kept, by the same rule libjpeg uses to pick that IDCT size. Every other
// segment (tables between scans included) is kept in order. Empty when the
// file is not of that kind or its structure is not as expected; the caller
// then reads the file as it is.
struct Frame {
    struct Component {
        int id = 0;
        int h = 1;
        int v = 1;
    };
    std::vector<Component> components;
    int maxH = 1;
    int maxV = 1;

    // Whether libjpeg's 1/8 decode gives component `id` an IDCT larger than
    // 1 x 1 (its doubling test for the smallest scaled size); unknown ids
    // count as needing everything.
    bool needsAc(int id) const {
        for (const Component& c : components) {
            if (c.id == id)
                return maxH % (2 * c.h) == 0 && maxV % (2 * c.v) == 0;
        }
        return true;
    }
};

// The start-of-frame segment's body: precision, height, width, components.
bool readFrame(const unsigned char* body, qsizetype length, Frame& frame) {
    if (length < 6)
        return false;
    const int count = body[5];
    if (count < 1 || length < 6 + 3 * qsizetype(count))
        return false;
    frame.components.clear();
    for (int i = 0; i < count; ++i) {
        const unsigned char* c = body + 6 + 3 * i;
        const int h = c[1] >> 4;
        const int v = c[1] & 0x0f;
        if (h < 1 || v < 1)
            return false;
        frame.components.push_back({c[0], h, v});
        frame.maxH = std::max(frame.maxH, h);
        frame.maxV = std::max(frame.maxV, v);
    }
    return true;
}

// Every block of every component is coded in some scan with at least one
// bit for its DC value: a Huffman-coded frame needs that many bits of scan
// data, however plain the picture.
qint64 leastScanBytes(const Frame& frame, qint64 width, qint64 height) {
    const auto ceilDiv = [](qint64 n, qint64 d) { return (n + d - 1) / d; };
    qint64 blocks = 0;
    for (const Frame::Component& c : frame.components)
        blocks += ceilDiv(ceilDiv(width * c.h, frame.maxH), 8) *
                  ceilDiv(ceilDiv(height * c.v, frame.maxV), 8);
    return ceilDiv(blocks, 8);
}

QByteArray dcScansOnly(const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    QByteArray out;
    out.reserve(data.size() / 4);
    out.append("\xff\xd8", 2);
    bool progressive = false;
    Frame frame;
    const JpegSegments::End end = JpegSegments::walk(data, [&](const Segment& s) -> qint64 {
        if (s.marker == 0xc2) {
            progressive = true;
            if (!readFrame(bytes + s.body(), s.length - 2, frame))
                return -1;
        } else if (isStartOfFrame(s.marker)) {
            return -1;  // any other frame kind (baseline, lossless, arithmetic)
        }
        if (s.marker != 0xda) {
            out.append(data.constData() + s.at, s.length + 2);
            return s.end();
        }
        if (!progressive)
            return -1;
        const qsizetype header = s.end();
        const qsizetype scan = entropyDataLength(data, header);
        const int components = bytes[s.at + 4];
        const qsizetype spectralStart = s.at + 5 + 2 * components;
        if (spectralStart >= header)
            return -1;
        bool keep = bytes[spectralStart] == 0;
        for (int c = 0; c < components && !keep; ++c)
            keep = frame.needsAc(bytes[s.at + 5 + 2 * c]);
        if (keep)
            out.append(data.constData() + s.at, header - s.at + scan);
        return header + scan;
    });
    if (end == JpegSegments::End::stopped || end == JpegSegments::End::malformed || !progressive)
        return {};
    out.append("\xff\xd9", 2);
    return out;
}

bool needsWholeFrame(const jpeg_decompress_struct& info) {
    return info.progressive_mode || jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info));
}

// The whole-frame coefficient buffer libjpeg allocates for such a file: each
// component's blocks, rounded up to whole MCUs as libjpeg rounds them.
std::int64_t coefficientBytes(const jpeg_decompress_struct& info) {
    const auto roundUp = [](std::int64_t n, std::int64_t m) { return (n + m - 1) / m * m; };
    const auto ceilDiv = [](std::int64_t n, std::int64_t d) { return (n + d - 1) / d; };
    std::int64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        const std::int64_t wide = ceilDiv(
            ceilDiv(std::int64_t(info.image_width) * comp.h_samp_factor, info.max_h_samp_factor),
            DCTSIZE);
        const std::int64_t high = ceilDiv(
            ceilDiv(std::int64_t(info.image_height) * comp.v_samp_factor, info.max_v_samp_factor),
            DCTSIZE);
        blocks += roundUp(wide, comp.h_samp_factor) * roundUp(high, comp.v_samp_factor);
    }
    return blocks * std::int64_t(sizeof(JBLOCK));
}

// Everything between setjmp and the end lives in plain C storage or in
// `image`, which is owned by the caller: a longjmp out of libjpeg skips no
// destructor. `image` is allocated once the output size is known. The scale
// is chosen from the header, so `dcOnly` (the file without its unused AC
// scans) is only read when the header asks for 1/8.
Outcome decodeInto(jpeg_decompress_struct& info, ErrorManager& errors, const QByteArray& data,
                   QSize wanted, bool fast, std::int64_t maxPixelCount, QImage& image) {
    if (setjmp(errors.jump))
        return Outcome::failed;
    // Beyond the checks below, libjpeg itself refuses to allocate more: its
    // memory manager has no backing store and stops with an error instead.
    info.mem->max_memory_to_use = long(std::min<std::int64_t>(decoderMemoryBudget(maxPixelCount),
                                                              std::numeric_limits<long>::max()));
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
    const int eighths =
        scaleEighthsFor(QSize(int(info.image_width), int(info.image_height)), wanted);
    if (eighths == 0)
        return Outcome::failed;
    info.scale_num = unsigned(eighths);
    info.scale_denom = 8;
    if (eighths == 1) {
        // Only the DC coefficient reaches a 1/8 output, so the DCT method and
        // block smoothing change nothing but the time spent.
        info.dct_method = JDCT_IFAST;
        info.do_block_smoothing = FALSE;
    } else if (fast) {
        info.dct_method = JDCT_IFAST;
    }
    info.do_fancy_upsampling = fast ? FALSE : TRUE;
    jpeg_calc_output_dimensions(&info);
    if (std::int64_t(info.output_width) * info.output_height > maxPixelCount)
        return Outcome::failed;
    // A progressive (or multi-scan) file is read whole into one coefficient
    // buffer of the full frame before the first row comes out, whatever the
    // output scale: 128 bytes per block, which a header can make gigabytes.
    if (needsWholeFrame(info) && coefficientBytes(info) > decoderMemoryBudget(maxPixelCount))
        return Outcome::failed;
    image = QImage(int(info.output_width), int(info.output_height), format);
    if (image.isNull())
        return Outcome::failed;
    if (!jpeg_start_decompress(&info))
        return Outcome::failed;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[8];
        const int count = int(std::min<JDIMENSION>(8, info.output_height - info.output_scanline));
        for (int i = 0; i < count; ++i)
            rows[i] = image.scanLine(int(info.output_scanline) + i);
        if (jpeg_read_scanlines(&info, rows, JDIMENSION(count)) == 0)
            return Outcome::failed;
    }
    // The end of the file is not needed; the caller's jpeg_destroy_decompress
    // releases the decoder without reading it.
    return Outcome::decoded;
}

Outcome decodeOnce(const QByteArray& data, QSize wanted, bool fast, std::int64_t maxPixelCount,
                   bool completeDataOnly, QImage& image) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = exitOnError;
    errors.base.output_message = dropMessage;
    errors.base.emit_message = emitMessage;
    errors.completeDataOnly = completeDataOnly;
    jpeg_create_decompress(&info);
    const Outcome outcome = decodeInto(info, errors, data, wanted, fast, maxPixelCount, image);
    jpeg_destroy_decompress(&info);
    return outcome;
}

// The stored size from the first frame header, without starting a decoder.
QSize frameSize(const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    QSize size;
    JpegSegments::walk(data, [&](const Segment& s) -> qint64 {
        if (isStartOfFrame(s.marker)) {
            // Its size fields lie within a header's least length.
            if (s.length >= 8)
                size = QSize((int(bytes[s.at + 7]) << 8) | bytes[s.at + 8],
                             (int(bytes[s.at + 5]) << 8) | bytes[s.at + 6]);
            return -1;
        }
        return s.marker == 0xda ? -1 : s.end();
    });
    return size;
}

}  // namespace

std::int64_t decoderMemoryBudget(std::int64_t maxPixelCount) {
    return std::max<std::int64_t>(maxPixelCount, 0) * 3;
}

bool holdsScanDataForItsFrame(const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    Frame frame;
    qint64 width = 0;
    qint64 height = 0;
    bool arithmetic = false;
    bool haveFrame = false;
    qint64 scanBytes = 0;
    const JpegSegments::End end = JpegSegments::walk(data, [&](const Segment& s) -> qint64 {
        if (isStartOfFrame(s.marker)) {
            if (s.length < 8 || !readFrame(bytes + s.body(), s.length - 2, frame))
                return -1;
            height = (qint64(bytes[s.at + 5]) << 8) | bytes[s.at + 6];
            width = (qint64(bytes[s.at + 7]) << 8) | bytes[s.at + 8];
            arithmetic = s.marker >= 0xc9;
            haveFrame = true;
        }
        if (s.marker != 0xda)
            return s.end();
        const qsizetype scan = entropyDataLength(data, s.end());
        scanBytes += scan;
        return s.end() + scan;
    });
    if (end == JpegSegments::End::stopped || end == JpegSegments::End::malformed)
        return false;
    if (!haveFrame || width == 0 || height == 0)
        return false;
    // An arithmetic-coded block can cost less than a bit; such a file is
    // left to the decoder's own warnings.
    if (arithmetic)
        return true;
    return scanBytes >= leastScanBytes(frame, width, height);
}

qint64 leastScanDataBytes(QIODevice& device) {
    // The segments' headers only: their bodies are skipped, so that this
    // reads a few hundred bytes of a file of any size.
    const auto readAt = [&](qint64 at, unsigned char* out, qint64 length) {
        return device.seek(at) && device.read(reinterpret_cast<char*>(out), length) == length;
    };
    qint64 least = 0;
    JpegSegments::walk(device.size(), readAt, [&](const Segment& s) -> qint64 {
        if (s.marker == 0xda)
            return -1;  // no frame header before the scan data
        if (!isStartOfFrame(s.marker))
            return s.end();
        if (s.marker >= 0xc9 || s.length < 8 || s.length > 2 + 6 + 3 * 255)
            return -1;
        unsigned char body[2 + 6 + 3 * 255];
        if (!readAt(s.body(), body, s.length - 2))
            return -1;
        Frame frame;
        if (!readFrame(body, s.length - 2, frame))
            return -1;
        const qint64 height = (qint64(body[1]) << 8) | body[2];
        const qint64 width = (qint64(body[3]) << 8) | body[4];
        least = leastScanBytes(frame, width, height);
        return -1;
    });
    return least;
}

bool wholeFrameFits(const QByteArray& data, std::int64_t maxPixelCount) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = exitOnError;
    errors.base.output_message = dropMessage;
    jpeg_create_decompress(&info);
    bool fits = true;
    if (!setjmp(errors.jump)) {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<unsigned long>(data.size()));
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && needsWholeFrame(info))
            fits = coefficientBytes(info) <= decoderMemoryBudget(maxPixelCount);
    }
    jpeg_destroy_decompress(&info);
    return fits;
}

int scaleEighthsFor(QSize stored, QSize wanted) {
    if (stored.isEmpty() || wanted.isEmpty())
        return 0;
    const auto reaches = [](int side, int eighths, int want) {
        return (qint64(side) * eighths + 7) / 8 >= want;
    };
    for (int eighths = 1; eighths < 8; ++eighths) {
        if (reaches(stored.width(), eighths, wanted.width()) &&
            reaches(stored.height(), eighths, wanted.height())) {
            return eighths;
        }
    }
    return 8;
}

bool coversAtEighthScale(QSize stored, QSize wanted) {
    return scaleEighthsFor(stored, wanted) == 1;
}

Result decodeScaled(const QByteArray& data, QSize wanted, bool fast, std::int64_t maxPixelCount,
                    bool completeDataOnly) {
    Result result;
    if (data.size() < 4 || wanted.isEmpty())
        return result;
    QImage image;
    // The scan filter only pays off, and is only exact, at 1/8.
    // A header alone can claim any frame, which libjpeg completes in grey at
    // the full cost of its size: the file is read anyway, so its scan data
    // is measured first.
    if (!holdsScanDataForItsFrame(data))
        return result;
    const bool eighth = coversAtEighthScale(frameSize(data), wanted);
    const QByteArray dcOnly = eighth ? dcScansOnly(data) : QByteArray();
    result.outcome = decodeOnce(dcOnly.isEmpty() ? data : dcOnly, wanted, fast, maxPixelCount,
                                completeDataOnly, image);
    if (result.outcome != Outcome::decoded)
        return {result.outcome, {}};
    // The same filtering Qt's JPEG reader applies after its own DCT scaling.
    result.image = scaleImage(image, wanted, !fast);
    return result;
}

}  // namespace vorla::JpegImageReader
