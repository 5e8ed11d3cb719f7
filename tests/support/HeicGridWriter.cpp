#include "HeicGridWriter.h"

#include <QByteArray>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <libheif/heif.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace vorla::test {

namespace {

struct EncodedTile {
    QByteArray configuration;  // the whole hvcC property box
    QByteArray data;           // the coded picture, as the item's data
};

heif_error appendToArray(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

quint32 readU32(const QByteArray& bytes, qsizetype at) {
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The child boxes of `bytes[from, to)`: type and [start, end) of each whole box.
struct Box {
    QByteArray type;
    qsizetype start = 0;
    qsizetype end = 0;
};

std::vector<Box> children(const QByteArray& bytes, qsizetype from, qsizetype to) {
    std::vector<Box> boxes;
    qsizetype at = from;
    while (at + 8 <= to) {
        qsizetype size = readU32(bytes, at);
        if (size == 0)
            size = to - at;
        if (size < 8 || at + size > to)
            break;
        boxes.push_back({bytes.mid(at + 4, 4), at, at + size});
        at += size;
    }
    return boxes;
}

std::optional<Box> find(const std::vector<Box>& boxes, const char* type) {
    for (const Box& box : boxes) {
        if (box.type == type)
            return box;
    }
    return std::nullopt;
}

// The hvcC box and the mdat payload of a file that libheif wrote with one image.
std::optional<EncodedTile> extractTile(const QByteArray& file) {
    const auto top = children(file, 0, file.size());
    const auto meta = find(top, "meta");
    const auto mdat = find(top, "mdat");
    if (!meta || !mdat)
        return std::nullopt;
    const auto iprp = find(children(file, meta->start + 12, meta->end), "iprp");
    if (!iprp)
        return std::nullopt;
    const auto ipco = find(children(file, iprp->start + 8, iprp->end), "ipco");
    if (!ipco)
        return std::nullopt;
    const auto hvcC = find(children(file, ipco->start + 8, ipco->end), "hvcC");
    if (!hvcC)
        return std::nullopt;
    EncodedTile tile;
    tile.configuration = file.mid(hvcC->start, hvcC->end - hvcC->start);
    tile.data = file.mid(mdat->start + 8, mdat->end - mdat->start - 8);
    return tile;
}

std::optional<EncodedTile> encodeTile(const QImage& rgb, const HeicGridSpec& spec) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    std::optional<EncodedTile> result;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
              heif_error_Ok;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, spec.quality);
        heif_encoder_set_parameter_string(encoder, "preset", spec.preset.toLatin1().constData());
        ok = heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                               heif_chroma_interleaved_RGB, &image)
                 .code == heif_error_Ok;
    }
    if (ok) {
        ok = heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8)
                 .code == heif_error_Ok;
    }
    if (ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), std::size_t(rgb.width()) * 3);
        heif_image_handle* handle = nullptr;
        ok = heif_context_encode_image(context, image, encoder, nullptr, &handle).code ==
             heif_error_Ok;
        if (handle)
            heif_image_handle_release(handle);
    }
    if (ok) {
        QByteArray file;
        heif_writer writer{1, appendToArray};
        if (heif_context_write(context, &writer, &file).code == heif_error_Ok)
            result = extractTile(file);
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return result;
}

class BoxWriter {
  public:
    void u8(int v) { bytes_.append(char(v)); }
    void u16(int v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(quint32 v) {
        u16(int(v >> 16));
        u16(int(v & 0xffff));
    }
    void fourcc(const char* type) { bytes_.append(type, 4); }
    void raw(const QByteArray& data) { bytes_.append(data); }

    // Opens a box (a full box when `version` is given); close() writes its size.
    void open(const char* type, std::optional<int> version = std::nullopt, int flags = 0) {
        starts_.push_back(bytes_.size());
        u32(0);
        fourcc(type);
        if (version)
            u32((quint32(*version) << 24) | quint32(flags));
    }
    void close() {
        const qsizetype start = starts_.back();
        starts_.pop_back();
        qToBigEndian<quint32>(quint32(bytes_.size() - start), bytes_.data() + start);
    }
    const QByteArray& bytes() const { return bytes_; }

  private:
    QByteArray bytes_;
    std::vector<qsizetype> starts_;
};

// The meta box for `tiles` (items 1..n) and the grid (item n + 1), whose
// data lie in the mdat payload starting at file offset `payloadOffset`: grid
// description first, then the tiles in order.
QByteArray metaBox(const std::vector<EncodedTile>& tiles, QSize size, int tileSide,
                   int quarterTurns, const QByteArray& iccProfile, const QByteArray& gridData,
                   quint32 payloadOffset) {
    const int count = int(tiles.size());
    const int gridId = count + 1;
    BoxWriter w;
    w.open("meta", 0);
    w.open("hdlr", 0);
    w.u32(0);
    w.fourcc("pict");
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.u8(0);
    w.close();
    w.open("pitm", 0);
    w.u16(gridId);
    w.close();
    w.open("iloc", 0);
    w.u8(0x44);  // offset and length: 4 bytes each
    w.u8(0x00);  // no base offset
    w.u16(count + 1);
    quint32 offset = payloadOffset;
    w.u16(gridId);
    w.u16(0);
    w.u16(1);
    w.u32(offset);
    w.u32(quint32(gridData.size()));
    offset += quint32(gridData.size());
    for (int i = 0; i < count; ++i) {
        w.u16(i + 1);
        w.u16(0);
        w.u16(1);
        w.u32(offset);
        w.u32(quint32(tiles[i].data.size()));
        offset += quint32(tiles[i].data.size());
    }
    w.close();
    w.open("iinf", 0);
    w.u16(count + 1);
    for (int i = 0; i < count; ++i) {
        w.open("infe", 2, 1);  // hidden: a tile is no picture of its own
        w.u16(i + 1);
        w.u16(0);
        w.fourcc("hvc1");
        w.u8(0);
        w.close();
    }
    w.open("infe", 2, 0);
    w.u16(gridId);
    w.u16(0);
    w.fourcc("grid");
    w.u8(0);
    w.close();
    w.close();
    w.open("iref", 0);
    w.open("dimg");
    w.u16(gridId);
    w.u16(count);
    for (int i = 0; i < count; ++i)
        w.u16(i + 1);
    w.close();
    w.close();
    w.open("iprp");
    w.open("ipco");
    w.raw(tiles.front().configuration);  // 1: the tiles share one configuration
    w.open("ispe", 0);                   // 2: the tile's size
    w.u32(quint32(tileSide));
    w.u32(quint32(tileSide));
    w.close();
    w.open("ispe", 0);  // 3: the picture's size
    w.u32(quint32(size.width()));
    w.u32(quint32(size.height()));
    w.close();
    if (quarterTurns != 0) {
        w.open("irot");  // 4: the rotation
        w.u8(quarterTurns & 3);
        w.close();
    }
    const int colourIndex = quarterTurns != 0 ? 5 : 4;
    if (!iccProfile.isEmpty()) {
        w.open("colr");  // 4 or 5: the colour profile
        w.fourcc("prof");
        w.raw(iccProfile);
        w.close();
    }
    w.close();
    w.open("ipma", 0);
    w.u32(quint32(count + 1));
    for (int i = 0; i < count; ++i) {
        w.u16(i + 1);
        w.u8(2);
        w.u8(0x80 | 1);
        w.u8(2);
    }
    w.u16(gridId);
    w.u8(1 + (quarterTurns != 0 ? 1 : 0) + (iccProfile.isEmpty() ? 0 : 1));
    w.u8(3);
    if (quarterTurns != 0)
        w.u8(0x80 | 4);
    if (!iccProfile.isEmpty())
        w.u8(colourIndex);
    w.close();
    w.close();
    w.close();
    return w.bytes();
}

}  // namespace

bool writeGridHeic(const QString& path, const QImage& image, const HeicGridSpec& spec) {
#ifdef __SANITIZE_ADDRESS__
    // The HEVC encoder keeps a few buffers until the process ends.
    __lsan::ScopedDisabler keepEncoderBuffers;
#endif
    const int side = spec.tileSide;
    if (image.isNull() || side < 64 || image.width() > 65535 || image.height() > 65535)
        return false;
    const int columns = (image.width() + side - 1) / side;
    const int rows = (image.height() + side - 1) / side;
    if (columns > 256 || rows > 256)
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<std::optional<EncodedTile>> encoded(std::size_t(rows) * columns);
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < int(encoded.size()); i = next++) {
            const int x = (i % columns) * side;
            const int y = (i / columns) * side;
            // Tiles past the picture's edge repeat its last pixels, as an encoder would pad.
            QImage tile(side, side, QImage::Format_RGB888);
            tile.fill(Qt::black);
            QPainter painter(&tile);
            painter.drawImage(0, 0, rgb, x, y, side, side);
            painter.end();
            encoded[std::size_t(i)] = encodeTile(tile, spec);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < std::max(1, spec.threads); ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    std::vector<EncodedTile> tiles;
    for (auto& tile : encoded) {
        if (!tile)
            return false;
        tiles.push_back(std::move(*tile));
    }

    BoxWriter header;
    header.open("ftyp");
    header.fourcc("heic");
    header.u32(0);
    header.fourcc("mif1");
    header.fourcc("heic");
    header.close();

    BoxWriter grid;
    grid.u8(0);
    grid.u8(0);  // 16-bit output sizes
    grid.u8(rows - 1);
    grid.u8(columns - 1);
    grid.u16(image.width());
    grid.u16(image.height());

    const QSize size = image.size();
    const qsizetype metaSize =
        metaBox(tiles, size, side, spec.quarterTurns, spec.iccProfile, grid.bytes(), 0).size();
    const quint32 payload = quint32(header.bytes().size() + metaSize + 8);
    const QByteArray meta =
        metaBox(tiles, size, side, spec.quarterTurns, spec.iccProfile, grid.bytes(), payload);

    BoxWriter mdat;
    mdat.open("mdat");
    mdat.raw(grid.bytes());
    for (const EncodedTile& tile : tiles)
        mdat.raw(tile.data);
    mdat.close();

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = file.write(header.bytes()) == header.bytes().size() &&
                         file.write(meta) == meta.size() &&
                         file.write(mdat.bytes()) == mdat.bytes().size();
    file.close();
    if (!written)
        file.remove();
    return written;
}

}  // namespace vorla::test
