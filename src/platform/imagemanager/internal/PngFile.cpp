/*
 * Decodes PNG bytes into a QImage by a fast route of its own and encodes a QImage to PNG through
 * libpng. A read first walks the chunks, checking and collecting them without touching pixels,
 * then asks the caller's check, and only then inflates, unfilters and converts the rows. Three
 * outcomes steer it: a finished image, a refusal that ends the read, or a hand-over of the same
 * bytes to QImageReader. A write gathers the texts into buffers that libpng's structures point
 * into, then encodes inside one function that libpng errors jump back to. The only state kept
 * between calls is a decompressor per thread.
 */
#include "platform/imagemanager/internal/PngFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QSysInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <png.h>
#include <zlib.h>
#if VORLA_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace vorla::PngFile {

namespace {

// Larger images go to QImageReader, whose allocation limit then applies.
constexpr png_uint_32 largestDirectSide = 8192;
// Tighter than the side limit squared: 8192 x 2048 is exactly 16777216 pixels and passes, 8192 x
// 8192 does not. This also keeps the buffer of raw rows near 64 MiB at most.
constexpr qint64 largestDirectPixelCount = qint64(1) << 24;

// The io pointer is the QByteArray that encodeInto registers, so the file grows in memory as
// libpng emits it.
void appendToArray(png_structp png, png_bytep data, png_size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Passing null instead would make libpng use its own flush, which takes the io pointer for a FILE.
void flushNothing(png_structp) {}

// libpng requires that an error handler does not return. This one lands at the setjmp in
// encodeInto, which then reports false.
[[noreturn]] void jumpOnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void dropWarning(png_structp, png_const_charp) {}

using TextList = QList<std::pair<QString, QString>>;

Texts textMap(const TextList& texts) {
    Texts map;
    for (const auto& [key, value] : texts)
        map.insert(key, value);
    return map;
}

// Each byte is widened before its shift; a plain uchar would become a signed int, and 0x80 or more
// shifted by 24 would not fit it. Bytes 0, 0, 1, 0 give 256.
quint32 bigEndian32(const uchar* at) {
    return quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | quint32(at[3]);
}

using Pieces = std::vector<std::pair<const uchar*, std::size_t>>;

#if VORLA_HAVE_LIBDEFLATE
// libdeflate inflates about twice as fast as zlib; a decompressor per
// thread, made on first use.
libdeflate_decompressor* threadDecompressor() {
    // Frees the decompressor when its thread ends. The allocation can fail and leave null, which
    // inflateExactly tests for.
    struct Owner {
        libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
        ~Owner() { libdeflate_free_decompressor(decompressor); }
    };
    thread_local Owner owner;
    return owner.decompressor;
}
#endif

// A whole zlib stream, fed from `pieces`, into exactly `out`; false unless
// the stream ends (its checksum right) where `out` and the pieces do.
bool inflateExactly(const Pieces& pieces, uchar* out, std::size_t outSize) {
#if VORLA_HAVE_LIBDEFLATE
    libdeflate_decompressor* decompressor = threadDecompressor();
    if (!decompressor)
        return false;
    // libdeflate takes the stream in one piece.
    std::vector<uchar> joined;
    // A single piece is inflated where it lies in the file's bytes; only several pieces cost a
    // copy.
    const uchar* in = pieces.empty() ? nullptr : pieces.front().first;
    std::size_t inSize = pieces.empty() ? 0 : pieces.front().second;
    if (pieces.size() > 1) {
        for (const auto& [data, size] : pieces)
            joined.insert(joined.end(), data, data + size);
        in = joined.data();
        inSize = joined.size();
    }
    // Success alone is not enough: comparing both counts refuses bytes left over after the stream
    // and a stream that yields less than the rows need.
    std::size_t read = 0, written = 0;
    return in &&
           libdeflate_zlib_decompress_ex(decompressor, in, inSize, out, outSize, &read, &written) ==
               LIBDEFLATE_SUCCESS &&
           read == inSize && written == outSize;
#else
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_out = out;
    stream.avail_out = uInt(outSize);
    bool ended = false, failed = false;
    for (const auto& [data, size] : pieces) {
        // An empty piece after the end does no harm, so only one with bytes in it fails.
        if (ended) {
            // Pixel data past the stream's end.
            failed = size > 0;
        } else {
            stream.next_in = const_cast<uchar*>(data);
            stream.avail_in = uInt(size);
            const int status = inflate(&stream, Z_NO_FLUSH);
            ended = status == Z_STREAM_END;
            // Z_BUF_ERROR only says that this call could make no progress, as with an empty piece,
            // so the loop goes on. A stream with more data than `out` holds never reaches its end
            // and fails in the final test.
            failed = ended ? stream.avail_in != 0 : status != Z_OK && status != Z_BUF_ERROR;
        }
        if (failed)
            break;
    }
    inflateEnd(&stream);
    return ended && !failed && stream.avail_out == 0;
#endif
}

// A compressed text's value, at most `limit` bytes; none when damaged.
std::optional<QByteArray> inflateText(const uchar* data, std::size_t size, std::size_t limit) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = const_cast<uchar*>(data);
    stream.avail_in = uInt(size);
    QByteArray out;
    int status = Z_OK;
    // Grows the value 4096 bytes at a time and trims what inflate left unused. A 5000-byte value
    // fills the first block, leaves 3192 bytes free in the second, and ends at 4096 + 4096 - 3192
    // = 5000. Input that runs out early gives Z_BUF_ERROR, which stops the loop and counts as
    // damage.
    while (status == Z_OK) {
        const qsizetype done = out.size();
        out.resize(done + 4096);
        stream.next_out = reinterpret_cast<uchar*>(out.data()) + done;
        stream.avail_out = 4096;
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(done + 4096 - qsizetype(stream.avail_out));
        // Replaces even a Z_STREAM_END, so a text that ends just past the limit is refused too.
        // The buffer thus exceeds the limit by at most one block.
        if (std::size_t(out.size()) > limit)
            status = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// A keyword as libpng accepts it unchanged: 1 to 79 printable Latin-1
// characters, no space at either end and never two in a row.
bool isPlainKeyword(const uchar* key, std::size_t length) {
    if (length == 0 || length > 79 || key[0] == ' ' || key[length - 1] == ' ')
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        const uchar c = key[i];
        // Looking at key[i + 1] stays inside the key: it happens only at a space, and the last
        // character is known not to be one.
        if (c < 32 || (c > 126 && c < 161) || (c == ' ' && key[i + 1] == ' '))
            return false;
    }
    return true;
}

// The key and value of a tEXt, zTXt or iTXt chunk as QImageReader gives
// them (iTXt values UTF-8, the others Latin-1); none for anything libpng
// would drop, mend or cut, which is then left to QImageReader.
std::optional<std::pair<QString, QString>> parseText(const QByteArray& type, const uchar* data,
                                                     std::size_t size) {
    // Bounds what a small compressed chunk can expand to: 1 MiB.
    constexpr std::size_t largestText = std::size_t(1) << 20;
    const auto* keyEnd = static_cast<const uchar*>(std::memchr(data, 0, size));
    if (!keyEnd || !isPlainKeyword(data, std::size_t(keyEnd - data)))
        return std::nullopt;
    const QString key = QString::fromLatin1(reinterpret_cast<const char*>(data), keyEnd - data);
    const uchar* rest = keyEnd + 1;
    const std::size_t restSize = size - std::size_t(rest - data);
    QByteArray value;
    bool utf8 = false;
    if (type == "tEXt") {
        value = QByteArray(reinterpret_cast<const char*>(rest), qsizetype(restSize));
    } else if (type == "zTXt") {
        if (restSize < 1 || rest[0] != 0)
            return std::nullopt;
        const auto inflated = inflateText(rest + 1, restSize - 1, largestText);
        if (!inflated)
            return std::nullopt;
        value = *inflated;
    } else {
        // Compression flag and method, then language and translated keyword.
        if (restSize < 2 || rest[0] > 1 || rest[1] != 0)
            return std::nullopt;
        const uchar* end = rest + restSize;
        const auto* language = rest + 2;
        const auto* languageEnd =
            static_cast<const uchar*>(std::memchr(language, 0, end - language));
        if (!languageEnd)
            return std::nullopt;
        const auto* translated = languageEnd + 1;
        const auto* translatedEnd =
            static_cast<const uchar*>(std::memchr(translated, 0, end - translated));
        if (!translatedEnd)
            return std::nullopt;
        const uchar* text = translatedEnd + 1;
        if (rest[0] == 1) {
            const auto inflated = inflateText(text, std::size_t(end - text), largestText);
            if (!inflated)
                return std::nullopt;
            value = *inflated;
        } else {
            value = QByteArray(reinterpret_cast<const char*>(text), end - text);
        }
        utf8 = !value.isEmpty();
    }
    // libpng's value ends at a zero byte.
    if (value.contains('\0'))
        return std::nullopt;
    return std::pair{key, utf8 ? QString::fromUtf8(value) : QString::fromLatin1(value)};
}

// Undoes one row's filter in place; `previous` is the row above, unfiltered
// (zeros for the first row). False for an unknown filter type.
bool unfilterRow(uchar filter, uchar* row, const uchar* previous, std::size_t length, int bpp) {
    const std::size_t step = std::size_t(bpp);
    switch (filter) {
        case 0:
            return true;
        case 1:
            // Must run left to right, as each sum uses the byte already restored. With three
            // channels, 10 20 30 5 5 5 becomes 10 20 30 15 25 35.
            for (std::size_t i = step; i < length; ++i)
                row[i] = uchar(row[i] + row[i - step]);
            return true;
        case 2:
            for (std::size_t i = 0; i < length; ++i)
                row[i] = uchar(row[i] + previous[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < step; ++i)
                row[i] = uchar(row[i] + (previous[i] >> 1));
            // The sum is taken as int, so it keeps its ninth bit before halving: 200 and 101
            // average to 150.
            for (std::size_t i = step; i < length; ++i)
                row[i] = uchar(row[i] + ((row[i - step] + previous[i]) >> 1));
            return true;
        case 4:
            // With left and upper left both zero, the Paeth choice always comes out as the byte
            // above.
            for (std::size_t i = 0; i < step; ++i)
                row[i] = uchar(row[i] + previous[i]);
            for (std::size_t i = step; i < length; ++i) {
                const int a = row[i - step], b = previous[i], c = previous[i - step];
                // Distances of a, b and c from the estimate a + b - c, simplified. For a = 100, b
                // = 110, c = 90 they are 20, 10 and 30, so b is added. Ties go to a, then b;
                // another order would decode different pixels.
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                row[i] = uchar(row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
            }
            return true;
        default:
            return false;
    }
}

// `refused` and `notHandled` must stay apart: the first yields a null image at once, the second
// makes read start over with QImageReader.
enum class Outcome { decoded, refused, notHandled };

// The 8-bit RGB and RGBA files without colour-space chunks, decoded here:
// the chunks checked (CRCs included), the texts read, the pixel data
// inflated in one go (libpng inflates a row at a time, which costs about as
// much again) and unfiltered into the image's rows. Anything else, and any
// fault, is not handled here.
Outcome decodeDirectly(const QByteArray& data, const TextCheck& check, QImage& image) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const std::size_t size = std::size_t(data.size());
    // Starts past the signature, which read has checked; the subtractions from `size` below rely
    // on those 8 bytes being there.
    std::size_t at = 8;
    quint32 width = 0, height = 0;
    int channels = 0;
    bool seenHeader = false, seenEnd = false, seenPixels = false, pixelsEnded = false;
    std::optional<std::pair<quint32, quint32>> density;
    TextList texts;
    std::size_t textsBeforePixels = 0;
    Pieces pixelData;
    while (!seenEnd) {
        // Twelve bytes are a chunk's length, type and CRC. `at` never passes `size`, so the
        // unsigned subtraction cannot wrap, and comparing by subtraction spares adding to a length
        // taken from the file.
        if (size - at < 12)
            return Outcome::notHandled;
        const std::size_t length = bigEndian32(bytes + at);
        if (length > 0x7fffffffu || size - at - 12 < length)
            return Outcome::notHandled;
        const uchar* type = bytes + at + 4;
        const uchar* body = type + 4;
        // The CRC covers type and body but not the length. For the 13-byte header at 8, the type
        // is at 12, the body at 16, the CRC at 29 and the next chunk at 33.
        if (crc32(0, type, uInt(length + 4)) != bigEndian32(body + length))
            return Outcome::notHandled;
        const QByteArray name(reinterpret_cast<const char*>(type), 4);
        at += 12 + length;
        // A second IHDR matches no branch below and ends in the last one.
        if (!seenHeader) {
            if (name != "IHDR" || length != 13)
                return Outcome::notHandled;
            width = bigEndian32(body);
            height = bigEndian32(body + 4);
            const uchar depth = body[8], colour = body[9];
            // Colour 2 is RGB and 6 is RGBA. The three zero bytes stand for deflate, the standard
            // filter set and no interlacing, which the row loop below depends on.
            if (width == 0 || height == 0 || width > largestDirectSide ||
                height > largestDirectSide || qint64(width) * height > largestDirectPixelCount ||
                depth != 8 || (colour != 2 && colour != 6) || body[10] != 0 || body[11] != 0 ||
                body[12] != 0)
                return Outcome::notHandled;
            channels = colour == 6 ? 4 : 3;
            seenHeader = true;
        } else if (name == "IDAT") {
            // Pixel chunks must follow one another; one that comes after an intervening text or
            // time chunk is left to QImageReader.
            if (pixelsEnded)
                return Outcome::notHandled;
            // Fixed at the first pixel chunk, so that `check` sees only the texts before it.
            if (!seenPixels)
                textsBeforePixels = std::size_t(texts.size());
            seenPixels = true;
            // Points into `data` without copying, so the pieces hold only while `data` is alive
            // and unchanged.
            pixelData.emplace_back(body, length);
        } else if (name == "IEND") {
            seenEnd = true;
        } else if (name == "tEXt" || name == "zTXt" || name == "iTXt") {
            pixelsEnded = seenPixels;
            const auto text = parseText(name, body, length);
            if (!text)
                return Outcome::notHandled;
            texts.append(*text);
        } else if (name == "pHYs" && !seenPixels && !density && length == 9) {
            // Unit 1 is the metre. With another unit the chunk passes but sets no density.
            if (body[8] == 1)
                density = std::pair{bigEndian32(body), bigEndian32(body + 4)};
        } else if (name == "tIME" && length == 7) {
            pixelsEnded = seenPixels;
        } else {
            // Chunks that QImageReader acts on, or that libpng checks further.
            return Outcome::notHandled;
        }
    }
    // Bytes after IEND also send the file to QImageReader.
    if (!seenPixels || at != size)
        return Outcome::notHandled;
    // The image takes its dots per metre as int, which larger values would not fit.
    if (density && (density->first > 0x7fffffffu || density->second > 0x7fffffffu))
        return Outcome::notHandled;
    // Comes after the chunk walk but before the costly inflate and the allocations for it, which
    // is what makes refusing a stale thumbnail cheap.
    if (check && !check(textMap(texts.first(qsizetype(textsBeforePixels)))))
        return Outcome::refused;

    const std::size_t rowLength = std::size_t(width) * std::size_t(channels);
    // Each row is preceded by its filter byte: 256 x 256 RGBA needs 256 * 1025 = 262400 bytes.
    std::vector<uchar> raw(std::size_t(height) * (rowLength + 1));
    if (!inflateExactly(pixelData, raw.data(), raw.size()))
        return Outcome::notHandled;
    image = QImage(int(width), int(height),
                   channels == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return Outcome::notHandled;
    const std::vector<uchar> zeros(rowLength, 0);
    const uchar* previous = zeros.data();
    for (quint32 y = 0; y < height; ++y) {
        uchar* row = raw.data() + std::size_t(y) * (rowLength + 1);
        // A bad filter type may leave `image` half filled; read does not return it in that case.
        if (!unfilterRow(row[0], row + 1, previous, rowLength, channels))
            return Outcome::notHandled;
        const uchar* pixel = row + 1;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        if (channels == 4) {
            for (quint32 x = 0; x < width; ++x, pixel += 4)
                line[x] = qRgba(pixel[0], pixel[1], pixel[2], pixel[3]);
        } else {
            for (quint32 x = 0; x < width; ++x, pixel += 3)
                line[x] = qRgb(pixel[0], pixel[1], pixel[2]);
        }
        // The next row's filter needs this row unfiltered, which it now is, in place in `raw`.
        previous = row + 1;
    }
    if (density) {
        image.setDotsPerMeterX(int(density->first));
        image.setDotsPerMeterY(int(density->second));
    }
    // Includes the texts after the pixels, which `check` did not see. In file order, a later value
    // replaces an earlier one of the same key.
    for (const auto& [key, value] : texts)
        image.setText(key, value);
    return Outcome::decoded;
}

// A failed read returns a null image and drops whatever part was decoded.
QImage readWithQt(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// Owns the bytes that a png_text merely points to. `latin1` picks tEXt; otherwise the value is
// UTF-8 for iTXt.
struct OutgoingText {
    QByteArray key;
    QByteArray value;
    bool latin1 = true;
};

// As in decoding, nothing between setjmp and the end has a destructor.
bool encodeInto(png_structp png, png_infop info, const QImage& argb, std::vector<png_text>& texts,
                QByteArray& out) {
    // Returns 0 when first called; a libpng error in any call below comes back here with 1. `out`
    // may then hold part of a file, which write discards.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, appendToArray, flushNothing);
    png_set_IHDR(png, info, png_uint_32(argb.width()), png_uint_32(argb.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Set before png_write_info, which writes them ahead of the pixels, where a reader's TextCheck
    // can see them.
    if (!texts.empty())
        png_set_text(png, info, texts.data(), int(texts.size()));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    // One image data chunk (libpng ends one each time its output buffer is
    // full, 8 KB by default): the cache's own files then inflate straight
    // from the file's bytes, without joining pieces first.
    const qsizetype wholeStream = argb.sizeInBytes() + argb.height() + 1024;
    // Room for the pixels, a filter byte per row and some slack, capped at 4 MiB. For 256 x 256
    // that is 262144 + 256 + 1024 = 263424 bytes; 1024 x 1024 comes to 4196352 and is cut to
    // 4194304.
    png_set_compression_buffer_size(png, size_t(std::min<qsizetype>(wholeStream, 4 << 20)));
    png_write_info(png, info);
    // In little-endian memory an ARGB32 pixel lies as B, G, R, A, while PNG stores R first.
    png_set_bgr(png);
    for (int y = 0; y < argb.height(); ++y)
        png_write_row(png, argb.constScanLine(y));
    png_write_end(png, info);
    return true;
}

}  // namespace

QImage read(const QByteArray& data, const TextCheck& check) {
    // The length is tested before the signature is compared, and decodeDirectly needs both to
    // hold.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || data.size() < 8 ||
        std::memcmp(data.constData(), "\x89PNG\r\n\x1a\n", 8) != 0) {
        return readWithQt(data);
    }
    QImage image;
    switch (decodeDirectly(data, check, image)) {
        case Outcome::decoded:
            return image;
        case Outcome::refused:
            return {};
        case Outcome::notHandled:
            break;
    }
    return readWithQt(data);
}

QByteArray write(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<OutgoingText> owned;
    for (const QString& key : image.textKeys()) {
        // toLatin1 replaces characters it cannot hold, so a changed round trip reveals a key that
        // is not Latin-1. The value gets the same test below, but falls back to UTF-8 rather than
        // being dropped.
        const QByteArray latin1Key = key.toLatin1();
        if (key.isEmpty() || latin1Key.size() > 79 || QString::fromLatin1(latin1Key) != key)
            continue;
        const QString value = image.text(key);
        const QByteArray latin1Value = value.toLatin1();
        const bool latin1 = QString::fromLatin1(latin1Value) == value;
        owned.push_back({latin1Key, latin1 ? latin1Value : value.toUtf8(), latin1});
    }
    // Filled only once `owned` is complete, because the entries keep raw pointers into it; `owned`
    // must outlive the encoding. Fields not set below stay zero.
    std::vector<png_text> texts(owned.size());
    for (std::size_t i = 0; i < owned.size(); ++i) {
        png_text& chunk = texts[i];
        chunk.compression = owned[i].latin1 ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        chunk.key = owned[i].key.data();
        chunk.text = owned[i].value.data();
        if (owned[i].latin1)
            chunk.text_length = std::size_t(owned[i].value.size());
        else
            chunk.itxt_length = std::size_t(owned[i].value.size());
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, dropWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    QByteArray out;
    // `out` and the vectors live in this frame, not in encodeInto, so a jump out of libpng skips
    // none of their destructors and the write struct is freed on failure as well.
    const bool written = info && encodeInto(png, info, argb, texts, out);
    png_destroy_write_struct(&png, &info);
    return written ? out : QByteArray();
}

}  // namespace vorla::PngFile
