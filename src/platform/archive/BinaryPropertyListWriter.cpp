/*
 * Encodes scalars into one byte string the moment they are added, and keeps collections as runs of
 * references until the list is written. A reference is an object's position in objects_, which
 * only ever grows, so references handed out earlier stay valid. finish walks objects_ in that same
 * order, notes where each object starts, and puts the offset table and trailer after the last one.
 * It changes no member, so the output depends only on what was added before the call.
 */
#include "platform/archive/BinaryPropertyListWriter.h"

#include <QBuffer>

#include <algorithm>
#include <bit>
#include <cstring>

namespace vorla {

namespace {

void appendBigEndian(std::string& out, std::uint64_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

// Rounds up to a power of two, because an integer marker stores the size as an exponent: 70000
// would fit in three bytes but takes four.
int bytesFor(std::uint64_t value) {
    if (value <= 0xff)
        return 1;
    if (value <= 0xffff)
        return 2;
    if (value <= 0xffffffffu)
        return 4;
    return 8;
}

// Offsets and references may take any size from 1 to 8 bytes.
int minimalBytes(std::uint64_t value) {
    // Zero still takes one byte. The test for size < 8 comes first so that the shift never reaches
    // 64 bits, which would be undefined. 65536 ends at three bytes.
    int size = 1;
    while (size < 8 && value >> (size * 8) != 0)
        ++size;
    return size;
}

int log2Size(int size) {
    return size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
}

// Integers: 1, 2 and 4 bytes are read as unsigned, 8 bytes as signed, so a
// negative value always takes 8 bytes.
void appendInteger(std::string& out, std::int64_t value) {
    // 300 becomes 11 01 2c, and -1 becomes 13 followed by eight ff bytes.
    const int size = value < 0 ? 8 : bytesFor(static_cast<std::uint64_t>(value));
    out.push_back(static_cast<char>(0x10 | log2Size(size)));
    appendBigEndian(out, static_cast<std::uint64_t>(value), size);
}

}  // namespace

void BinaryPropertyListWriter::appendMarker(std::string& out, std::uint8_t type,
                                            std::uint64_t count) const {
    // A low nibble of 15 says that an integer object with the real count follows. An ASCII text of
    // 14 bytes starts with 5e, one of 15 bytes with 5f 10 0f.
    if (count < 15) {
        out.push_back(static_cast<char>(type << 4 | count));
        return;
    }
    out.push_back(static_cast<char>(type << 4 | 0x0f));
    appendInteger(out, static_cast<std::int64_t>(count));
}

// Looks for no duplicate, so sharing equal values is left to the callers' lookup tables. The
// reference is read before the push, while the size still equals the new position.
BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addScalar(std::string_view encoded) {
    const Ref ref = static_cast<Ref>(objects_.size());
    objects_.push_back({Kind::scalar, scalarBytes_.size(), encoded.size()});
    scalarBytes_ += encoded;
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addBool(bool value) {
    Ref& ref = booleans_[value ? 1 : 0];
    if (ref == noRef)
        ref = addScalar(value ? "\x09" : "\x08");
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addInteger(std::int64_t value) {
    // One lookup serves both cases: the 0 is a placeholder, replaced at once when the value is
    // new. addScalar does not touch integers_, so the iterator stays valid.
    auto [it, inserted] = integers_.try_emplace(value, 0);
    if (inserted) {
        std::string encoded;
        appendInteger(encoded, value);
        it->second = addScalar(encoded);
    }
    return it->second;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addReal(double value) {
    // The low nibble 3 means 2^3 = 8 bytes. The bit pattern is kept as it is, so negative zero
    // stays distinct from zero. Equal reals are not shared.
    std::string encoded(1, '\x23');
    appendBigEndian(encoded, std::bit_cast<std::uint64_t>(value), 8);
    return addScalar(encoded);
}

// The bytes are not checked here, so text that may hold anything else has to go through addString.
BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addAsciiString(std::string_view text) {
    auto found = asciiStrings_.find(text);
    if (found != asciiStrings_.end())
        return found->second;
    std::string encoded;
    appendMarker(encoded, 0x5, text.size());
    encoded.append(text);
    const Ref ref = addScalar(encoded);
    // The map keeps its own copy of the text, because the view may not outlive this call.
    asciiStrings_.emplace(std::string(text), ref);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addString(const QString& text) {
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Using the ASCII table gives a text the same reference from either method. The conversion is
    // exact, since each unit is below 0x80.
    if (ascii) {
        const QByteArray latin1 = text.toLatin1();
        return addAsciiString(
            std::string_view(latin1.constData(), static_cast<std::size_t>(latin1.size())));
    }
    auto found = unicodeStrings_.constFind(text);
    if (found != unicodeStrings_.constEnd())
        return found.value();
    std::string encoded;
    // The count is in UTF-16 units, not bytes: a single U+00E9 gives 61 00 e9, and a character
    // outside the basic plane counts as two.
    appendMarker(encoded, 0x6, static_cast<std::uint64_t>(text.size()));
    for (QChar c : text)
        appendBigEndian(encoded, c.unicode(), 2);
    const Ref ref = addScalar(encoded);
    unicodeStrings_.insert(text, ref);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addData(const QByteArray& data) {
    const Ref ref = static_cast<Ref>(objects_.size());
    // Here begin is an index into data_, while count is a length in bytes. The marker is not built
    // until finish.
    objects_.push_back({Kind::data, data_.size(), static_cast<std::uint64_t>(data.size())});
    data_.push_back(data);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addUid(std::uint64_t value) {
    // Keeps one large value from demanding a huge table. Values from 2^28 up are not remembered,
    // so each call with one adds a new object.
    constexpr std::uint64_t denseLimit = std::uint64_t(1) << 28;
    if (value < denseLimit && value < uids_.size() && uids_[value] != noRef)
        return uids_[value];
    const int size = bytesFor(value);
    // The low nibble is the size minus one, not an exponent as for integers: 300 gives 81 01 2c.
    std::string encoded(1, static_cast<char>(0x80 | (size - 1)));
    appendBigEndian(encoded, value, size);
    const Ref ref = addScalar(encoded);
    if (value < denseLimit) {
        // At least doubling keeps growth cheap for rising values, and noRef marks the new entries
        // as unknown. Value 5 makes a table of six entries, and value 6 then makes it twelve.
        if (value >= uids_.size())
            uids_.resize(std::max<std::size_t>(value + 1, uids_.size() * 2), noRef);
        uids_[value] = ref;
    }
    return ref;
}

// The two runs go into refs_ back to back, and count covers only the first. With refs_ at size 10
// and three pairs, keys take 10 to 12 and values 13 to 15, which is why finish doubles the count
// of a dictionary.
void BinaryPropertyListWriter::fillCollection(Ref slot, Kind kind, std::span<const Ref> first,
                                              std::span<const Ref> second) {
    Object& object = objects_[slot];
    object.kind = kind;
    object.begin = refs_.size();
    object.count = first.size();
    refs_.insert(refs_.end(), first.begin(), first.end());
    refs_.insert(refs_.end(), second.begin(), second.end());
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addCollection(Kind kind,
                                                                      std::span<const Ref> first,
                                                                      std::span<const Ref> second) {
    const Ref ref = reserve();
    fillCollection(ref, kind, first, second);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addArray(std::span<const Ref> items) {
    return addCollection(Kind::array, items, {});
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addDictionary(std::span<const Ref> keys,
                                                                      std::span<const Ref> values) {
    // values must be at least as long as keys; entries past that length are left out.
    return addCollection(Kind::dictionary, keys, values.first(keys.size()));
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::reserve() {
    const Ref ref = static_cast<Ref>(objects_.size());
    objects_.push_back({Kind::reserved, 0, 0});
    return ref;
}

// The slot keeps its position, so references made to it before this call now lead to the
// dictionary.
void BinaryPropertyListWriter::setDictionary(Ref slot, std::span<const Ref> keys,
                                             std::span<const Ref> values) {
    fillCollection(slot, Kind::dictionary, keys, values.first(keys.size()));
}

namespace {

// Collects the output in blocks so that a large list goes to the device
// without a copy of the whole file in memory.
class BlockWriter {
  public:
    explicit BlockWriter(QIODevice& device) : device_(device) { block_.reserve(blockSize); }
    void append(const char* bytes, std::size_t length) {
        // Counts bytes as they are accepted, flushed or not, so object offsets do not depend on
        // block boundaries.
        written_ += length;
        // Flushing before a piece that does not fit keeps the bytes in order, and ensures the
        // block is empty whenever a large piece goes straight to the device below.
        if (block_.size() + length > blockSize)
            flush();
        if (length >= blockSize) {
            // ok_ is tested first, so nothing more is written after a failure. A short write
            // counts as one.
            ok_ = ok_ &&
                  device_.write(bytes, static_cast<qint64>(length)) == static_cast<qint64>(length);
            return;
        }
        block_.append(bytes, length);
    }
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    void appendBigEndian(std::uint64_t value, int size) {
        char bytes[8];
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(value >> ((size - 1 - i) * 8));
        append(bytes, static_cast<std::size_t>(size));
    }
    std::uint64_t written() const { return written_; }
    bool finish() {
        // Without this last flush the tail of the list, trailer included, would stay in the block.
        flush();
        return ok_;
    }

  private:
    static constexpr std::size_t blockSize = 1 << 20;
    void flush() {
        if (block_.empty())
            return;
        ok_ = ok_ && device_.write(block_.data(), static_cast<qint64>(block_.size())) ==
                         static_cast<qint64>(block_.size());
        block_.clear();
    }
    QIODevice& device_;
    std::string block_;
    std::uint64_t written_ = 0;
    bool ok_ = true;
};

}  // namespace

QByteArray BinaryPropertyListWriter::finish(Ref top) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    finish(top, buffer);
    return bytes;
}

bool BinaryPropertyListWriter::finish(Ref top, QIODevice& device) const {
    // References run from 0 to the size minus one, so 256 objects need one byte each and 257 need
    // two.
    const int refSize = minimalBytes(objects_.empty() ? 0 : objects_.size() - 1);
    BlockWriter out(device);
    out.append("bplist00");
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects_.size());
    std::string marker;
    for (const Object& object : objects_) {
        // Taken before the object is written, so it points at the marker byte. The first offset is
        // 8, just past the header.
        offsets.push_back(out.written());
        switch (object.kind) {
            case Kind::scalar:
                out.append(scalarBytes_.data() + object.begin, object.count);
                break;
            case Kind::data: {
                const QByteArray& data = data_[object.begin];
                marker.clear();
                appendMarker(marker, 0x4, object.count);
                out.append(marker);
                out.append(data.constData(), object.count);
                break;
            }
            case Kind::reserved:
                // A slot nobody filled holds an empty array rather than
                // leaving the file without an object at this offset.
                out.append("\xa0", 1);
                break;
            case Kind::array:
            case Kind::dictionary: {
                const bool isDictionary = object.kind == Kind::dictionary;
                marker.clear();
                appendMarker(marker, isDictionary ? 0xd : 0xa, object.count);
                out.append(marker);
                const std::uint64_t entries = isDictionary ? object.count * 2 : object.count;
                for (std::uint64_t i = 0; i < entries; ++i) {
                    out.appendBigEndian(refs_[object.begin + i], refSize);
                }
                break;
            }
        }
    }
    const std::uint64_t offsetTableOffset = out.written();
    // The table starts after the last object, so a size that holds its offset also holds each
    // entry.
    const int offsetSize = minimalBytes(offsetTableOffset);
    for (std::uint64_t offset : offsets)
        out.appendBigEndian(offset, offsetSize);
    // Readers find the trailer by going back 32 bytes from the end: these eight, with the two
    // sizes last, then three eight-byte numbers. Nothing may follow it.
    const char trailer[8] = {
        0, 0, 0, 0, 0, 0, static_cast<char>(offsetSize), static_cast<char>(refSize)};
    out.append(trailer, sizeof trailer);
    out.appendBigEndian(objects_.size(), 8);
    out.appendBigEndian(top, 8);
    out.appendBigEndian(offsetTableOffset, 8);
    return out.finish();
}

}  // namespace vorla
