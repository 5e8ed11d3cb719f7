/*
 * Encodes the map's levels to bytes and decodes them again, field by field in the same order, so a
 * change to one side needs the same change to the other. The reader keeps an offset and a failure
 * flag that stays set: once a read runs short or a point is out of range, later reads give zeros
 * or nothing, so callers may check after several reads. Decoding gives up at the first fault, and
 * a caller gets complete data or none.
 */
#include "platform/geo/WorldMapFormat.h"

#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vorla {

namespace {

constexpr char magic[] = {'V', 'W', 'M', '2'};
constexpr std::int64_t maximumLongitude = 180 * 10'000'000LL;
constexpr std::int64_t maximumLatitude = 90 * 10'000'000LL;
// Stored bytes per record: a point is two i32, a run is two u32 and a box of four i32 (24
// together), and a name's fixed part is position, weight, code and length (16). They must match
// what the writer puts out, as the limits on counts are worked out from them.
constexpr std::size_t pointBytes = 8;
constexpr std::size_t runBytes = 8 + 16;
constexpr std::size_t nameHeaderBytes = 12 + 2 + 2;
constexpr std::uint16_t maximumCountryCode = 999;

class Writer {
  public:
    void u16(std::uint16_t value) { raw(&value, 2); }
    void u32(std::uint32_t value) { raw(&value, 4); }
    void i32(std::int32_t value) { raw(&value, 4); }
    void point(const WorldMapPoint& p) {
        i32(p.longitude);
        i32(p.latitude);
    }
    void runs(const std::vector<WorldMapRun>& runs) {
        u32(static_cast<std::uint32_t>(runs.size()));
        for (const WorldMapRun& run : runs) {
            u32(run.first);
            u32(run.count);
            point(run.box.minimum);
            point(run.box.maximum);
        }
    }
    void raw(const void* data, std::size_t size) {
        // The format is little-endian, as every machine this builds for.
        static_assert(std::endian::native == std::endian::little);
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    QByteArray bytes;
};

class Reader {
  public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return static_cast<std::size_t>(bytes_.size()) - offset_; }
    bool ok() const { return ok_; }

    // Nothing is copied or consumed on failure, so the number readers below then return their
    // initial zeros.
    bool take(void* out, std::size_t size) {
        if (!ok_ || remaining() < size) {
            ok_ = false;
            return false;
        }
        std::memcpy(out, bytes_.data() + offset_, size);
        offset_ += size;
        return true;
    }
    std::uint16_t u16() {
        std::uint16_t value = 0;
        take(&value, 2);
        return value;
    }
    std::uint32_t u32() {
        std::uint32_t value = 0;
        take(&value, 4);
        return value;
    }
    std::int32_t i32() {
        std::int32_t value = 0;
        take(&value, 4);
        return value;
    }
    // A count of records of `recordBytes` each that the rest can hold.
    std::optional<std::uint32_t> count(std::size_t recordBytes) {
        std::uint32_t n = u32();
        // Dividing the remaining bytes avoids the overflow that multiplying the count could bring.
        // With 50 bytes left and 24 per record, 2 passes and 3 fails, so a vector sized from the
        // count stays in proportion to the input.
        if (!ok_ || n > remaining() / recordBytes) {
            ok_ = false;
            return std::nullopt;
        }
        return n;
    }
    std::optional<WorldMapPoint> point() {
        // Braced initialisers run left to right, so longitude is read first. The values are
        // widened before abs, since the lowest int32 has no positive counterpart in 32 bits.
        WorldMapPoint p{i32(), i32()};
        if (!ok_ || std::abs(std::int64_t{p.longitude}) > maximumLongitude ||
            std::abs(std::int64_t{p.latitude}) > maximumLatitude) {
            ok_ = false;
            return std::nullopt;
        }
        return p;
    }
    // The result points into the input rather than copying it, so it is valid only as long as
    // those bytes are.
    QByteArrayView view(std::size_t size) {
        if (!ok_ || remaining() < size) {
            ok_ = false;
            return {};
        }
        QByteArrayView part =
            bytes_.sliced(static_cast<qsizetype>(offset_), static_cast<qsizetype>(size));
        offset_ += size;
        return part;
    }

  private:
    QByteArrayView bytes_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

bool inside(const WorldMapPoint& p, const WorldMapBox& box) {
    return p.longitude >= box.minimum.longitude && p.longitude <= box.maximum.longitude &&
           p.latitude >= box.minimum.latitude && p.latitude <= box.maximum.latitude;
}

std::optional<std::vector<WorldMapRun>> readRuns(Reader& reader,
                                                 const std::vector<WorldMapPoint>& points,
                                                 std::uint32_t minimumCount) {
    auto count = reader.count(runBytes);
    if (!count)
        return std::nullopt;
    std::vector<WorldMapRun> runs(*count);
    for (WorldMapRun& run : runs) {
        run.first = reader.u32();
        run.count = reader.u32();
        auto minimum = reader.point();
        auto maximum = reader.point();
        if (!minimum || !maximum)
            return std::nullopt;
        run.box = {*minimum, *maximum};
        // The sum is taken in 64 bits, because a large first plus count could wrap round in 32 and
        // seem to fit. Once it is known not to pass the point count, the 32-bit sum in the loop
        // below cannot wrap.
        if (run.count < minimumCount ||
            std::uint64_t{run.first} + run.count > std::uint64_t{points.size()})
            return std::nullopt;
        for (std::uint32_t i = run.first; i < run.first + run.count; ++i) {
            if (!inside(points[i], run.box))
                return std::nullopt;
        }
    }
    return runs;
}

std::optional<WorldMapLevelData> readLevel(Reader& reader) {
    WorldMapLevelData level;
    level.resolution = reader.u32();
    auto pointCount = reader.count(pointBytes);
    if (!pointCount)
        return std::nullopt;
    level.points.resize(*pointCount);
    for (WorldMapPoint& p : level.points) {
        auto read = reader.point();
        if (!read)
            return std::nullopt;
        p = *read;
    }
    // A ring repeats its first point at the end, so the smallest, a triangle, has 4 stored points;
    // a border needs 2 to make a line.
    auto rings = readRuns(reader, level.points, 4);
    if (!rings)
        return std::nullopt;
    level.rings = std::move(*rings);
    auto borders = readRuns(reader, level.points, 2);
    if (!borders)
        return std::nullopt;
    level.borders = std::move(*borders);
    // A name has at least one byte of text, so the smallest record is 17 bytes.
    auto nameCount = reader.count(nameHeaderBytes + 1);
    if (!nameCount)
        return std::nullopt;
    level.names.resize(*nameCount);
    for (WorldMapName& name : level.names) {
        auto position = reader.point();
        if (!position)
            return std::nullopt;
        name.position = *position;
        name.weight = reader.u32();
        name.code = reader.u16();
        if (name.code > maximumCountryCode)
            return std::nullopt;
        std::uint16_t length = reader.u16();
        if (length < 1 || length > worldMapMaximumNameLength)
            return std::nullopt;
        QByteArrayView text = reader.view(length);
        if (!reader.ok())
            return std::nullopt;
        // The decoded text only serves to check the bytes; the UTF-8 itself is kept, copied out of
        // the input so that the result can outlive it.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString decoded = decoder(text);
        if (decoder.hasError() || decoded.isEmpty())
            return std::nullopt;
        name.name = text.toByteArray();
    }
    return level;
}

}  // namespace

// A range past the end is cut to the points there are: with 5 points, first 3 and count 10 cover
// points 3 and 4. The box starts at the first point rather than at zero, which would otherwise
// count as a point of its own.
WorldMapBox boxOfPoints(const std::vector<WorldMapPoint>& points, std::uint32_t first,
                        std::uint32_t count) {
    if (count == 0 || first >= points.size())
        return {};
    WorldMapBox box{points[first], points[first]};
    std::uint32_t end = std::min<std::uint64_t>(std::uint64_t{first} + count, points.size());
    for (std::uint32_t i = first; i < end; ++i) {
        box.minimum.longitude = std::min(box.minimum.longitude, points[i].longitude);
        box.minimum.latitude = std::min(box.minimum.latitude, points[i].latitude);
        box.maximum.longitude = std::max(box.maximum.longitude, points[i].longitude);
        box.maximum.latitude = std::max(box.maximum.latitude, points[i].latitude);
    }
    return box;
}

// Writes without checking: the data must already keep the limits that decodeWorldMap applies, such
// as name lengths and run ranges, and each run's box must hold its points, or reading refuses the
// result.
QByteArray encodeWorldMap(const WorldMapData& data) {
    Writer writer;
    writer.raw(magic, sizeof magic);
    writer.u32(static_cast<std::uint32_t>(data.levels.size()));
    for (const WorldMapLevelData& level : data.levels) {
        writer.u32(level.resolution);
        writer.u32(static_cast<std::uint32_t>(level.points.size()));
        for (const WorldMapPoint& p : level.points)
            writer.point(p);
        writer.runs(level.rings);
        writer.runs(level.borders);
        writer.u32(static_cast<std::uint32_t>(level.names.size()));
        for (const WorldMapName& name : level.names) {
            writer.point(name.position);
            writer.u32(name.weight);
            writer.u16(name.code);
            writer.u16(static_cast<std::uint16_t>(name.name.size()));
            writer.raw(name.name.constData(), static_cast<std::size_t>(name.name.size()));
        }
    }
    return writer.bytes;
}

std::optional<WorldMapData> decodeWorldMap(QByteArrayView bytes) {
    Reader reader(bytes);
    char start[sizeof magic] = {};
    if (!reader.take(start, sizeof start) || std::memcmp(start, magic, sizeof magic) != 0)
        return std::nullopt;
    std::uint32_t levelCount = reader.u32();
    if (!reader.ok() || levelCount < 1 || levelCount > worldMapMaximumLevels)
        return std::nullopt;
    WorldMapData data;
    for (std::uint32_t i = 0; i < levelCount; ++i) {
        auto level = readLevel(reader);
        if (!level || !reader.ok())
            return std::nullopt;
        data.levels.push_back(std::move(*level));
    }
    // Leftover bytes refuse the data even when every level was read well.
    if (!reader.ok() || reader.remaining() != 0)
        return std::nullopt;
    return data;
}

}  // namespace vorla
