#include "platform/photos/internal/XmpPacketProbe.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace vorla::XmpPacketProbe {

namespace {

// Reads at given places of the file: from the bytes of its start that the
// caller has read already where they suffice, else through a seek.
class Reader {
  public:
    Reader(QIODevice& device, const QByteArray& start)
        : device_(device), start_(start), size_(device.size()) {}
    qint64 size() const { return size_; }
    // `length` bytes at `offset`, or fewer at the end of the file.
    QByteArray at(qint64 offset, qint64 length) {
        if (offset < 0 || offset >= size_)
            return {};
        length = std::min(length, size_ - offset);
        if (offset + length <= start_.size())
            return start_.mid(offset, length);
        if (!device_.seek(offset))
            return {};
        return device_.read(length);
    }

  private:
    QIODevice& device_;
    const QByteArray& start_;
    qint64 size_ = 0;
};

quint32 bigEndian32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
}

quint32 littleEndian32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[3]) << 24) | (quint32(u[2]) << 16) | (quint32(u[1]) << 8) | u[0];
}

// Walks the chunks that follow the file's signature, `at` bytes into it:
// `step` is given each chunk's 8-byte header and its place and answers the
// bytes to the next chunk, or 0 at the last one.
template <class Step>
void walkChunks(Reader& file, qint64 at, Step step) {
    while (at + 8 <= file.size()) {
        const QByteArray header = file.at(at, 8);
        if (header.size() < 8)
            return;
        const qint64 next = step(header, at);
        if (next <= 0)
            return;
        at += next;
    }
}

qint64 pngPacket(Reader& file) {
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    static const char keyword[] = "XML:com.adobe.xmp";  // with its terminating zero
    if (file.at(0, 8) != QByteArray(signature, 8))
        return 0;
    qint64 largest = 0;
    walkChunks(file, 8, [&](const QByteArray& header, qint64 at) -> qint64 {
        const qint64 length = bigEndian32(header.constData());
        const QByteArray type = header.mid(4, 4);
        if (type == "IEND")
            return 0;
        if (type == "iTXt" && length >= qint64(sizeof keyword) &&
            file.at(at + 8, sizeof keyword) == QByteArray(keyword, sizeof keyword))
            largest = std::max(largest, length);
        return 12 + length;
    });
    return largest;
}

qint64 webpPacket(Reader& file) {
    const QByteArray header = file.at(0, 12);
    if (header.size() < 12 || !header.startsWith("RIFF") || header.mid(8, 4) != "WEBP")
        return 0;
    qint64 largest = 0;
    walkChunks(file, 12, [&](const QByteArray& chunk, qint64) -> qint64 {
        const qint64 length = littleEndian32(chunk.constData() + 4);
        if (chunk.startsWith("XMP "))
            largest = std::max(largest, length);
        return 8 + length + (length & 1);
    });
    return largest;
}

qint64 tiffPacket(Reader& file) {
    const QByteArray header = file.at(0, 8);
    if (header.size() < 8)
        return 0;
    const bool little = header.startsWith("II*");
    if (!little && !header.startsWith(QByteArray("MM\0*", 4)))
        return 0;
    const auto u16 = [little](const char* p) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        return little ? quint32(u[0]) | (quint32(u[1]) << 8) : (quint32(u[0]) << 8) | u[1];
    };
    const auto u32 = [little](const char* p) {
        return little ? littleEndian32(p) : bigEndian32(p);
    };
    const qint64 directory = u32(header.constData() + 4);
    const QByteArray countBytes = file.at(directory, 2);
    if (countBytes.size() < 2)
        return 0;
    const qint64 count = u16(countBytes.constData());
    const QByteArray entries = file.at(directory + 2, count * 12);
    constexpr quint32 xmpTag = 700;
    for (qint64 i = 0; i + 12 <= entries.size(); i += 12) {
        const char* entry = entries.constData() + i;
        if (u16(entry) != xmpTag)
            continue;
        // BYTE or UNDEFINED: one byte a value.
        const quint32 type = u16(entry + 2);
        return type == 1 || type == 7 ? qint64(u32(entry + 4)) : 0;
    }
    return 0;
}

}  // namespace

qint64 packetSize(QIODevice& device, const QByteArray& start) {
    // By the file's first bytes, as the metadata library finds its format:
    // a PNG named ".jpg" is read as a PNG.
    Reader file(device, start);
    const QByteArray magic = file.at(0, 12);
    if (magic.startsWith("\x89PNG"))
        return pngPacket(file);
    if (magic.startsWith("RIFF"))
        return webpPacket(file);
    if (magic.startsWith("II*") || magic.startsWith(QByteArray("MM\0*", 4)))
        return tiffPacket(file);
    return 0;
}

}  // namespace vorla::XmpPacketProbe
