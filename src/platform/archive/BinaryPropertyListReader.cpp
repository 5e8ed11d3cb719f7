/*
 * Reads objects straight out of the bytes of a binary property list, on request and without
 * building a tree. The constructor checks the signature, trailer and offset table; after that,
 * header() turns an object's ref into its marker, payload position and count, and the typed
 * readers build on it. Each reader checks that its payload ends before the offset table and
 * returns nothing for a wrong type or a bad length. Views and collections point into the reader's
 * own data, so they must not outlive it.
 */
#include "platform/archive/BinaryPropertyListReader.h"

#include <bit>
#include <cstring>

namespace vorla {

namespace {

constexpr std::uint64_t headerSize = 8;
constexpr std::uint64_t trailerSize = 32;

// The first byte ends up highest: 01 02 gives 258. Sizes above 8 would push the leading bytes out
// of the result.
std::uint64_t bigEndian(const unsigned char* p, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | p[i];
    return value;
}

bool hasLength(std::uint8_t type) {
    return type == 0x4 || type == 0x5 || type == 0x6 || type == 0xa || type == 0xc || type == 0xd;
}

}  // namespace

std::optional<BinaryPropertyListReader::Ref> BinaryPropertyListReader::Collection::refAt(
    std::uint64_t position) const {
    // The position is not checked here; it must lie within the refs that collection() has
    // measured. Only the ref read from there is tested.
    const Ref ref = bigEndian(refs_ + position * refSize_, refSize_);
    if (ref >= objectCount_)
        return std::nullopt;
    return ref;
}

BinaryPropertyListReader::BinaryPropertyListReader(QByteArray data) : data_(std::move(data)) {
    bytes_ = reinterpret_cast<const unsigned char*>(data_.constData());
    const std::uint64_t size = static_cast<std::uint64_t>(data_.size());
    // This comes first so that the signature and trailer reads stay inside the data and size -
    // trailerSize cannot wrap. Each early return skips the line that sets valid_, and header()
    // then refuses every ref.
    if (size < headerSize + trailerSize)
        return;
    if (std::memcmp(bytes_, "bplist00", headerSize) != 0)
        return;
    const unsigned char* trailer = bytes_ + size - trailerSize;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    objectCount_ = bigEndian(trailer + 8, 8);
    topObject_ = bigEndian(trailer + 16, 8);
    offsetTableOffset_ = bigEndian(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
        return;
    if (objectCount_ == 0 || topObject_ >= objectCount_)
        return;
    if (offsetTableOffset_ < headerSize || offsetTableOffset_ > size - trailerSize)
        return;
    // The check above keeps this subtraction from wrapping. The count is compared by division
    // because multiplying a huge count by the offset size could overflow: 10 bytes of space with
    // 4-byte offsets allow 2 objects.
    const std::uint64_t tableSpace = size - trailerSize - offsetTableOffset_;
    if (objectCount_ > tableSpace / static_cast<std::uint64_t>(offsetSize_))
        return;
    valid_ = true;
}

std::uint64_t BinaryPropertyListReader::readBigEndian(std::uint64_t offset, int size) const {
    return bigEndian(bytes_ + offset, size);
}

std::optional<BinaryPropertyListReader::Header> BinaryPropertyListReader::header(Ref ref) const {
    if (!valid_ || ref >= objectCount_)
        return std::nullopt;
    // The ref is below the object count, and the constructor has proved that the table holds that
    // many offsets, so this read stays in bounds.
    const std::uint64_t offset = readBigEndian(
        offsetTableOffset_ + ref * static_cast<std::uint64_t>(offsetSize_), offsetSize_);
    // Objects must start between the file header and the offset table. This also guarantees that
    // the payload position is at most offsetTableOffset_, which the readers' subtractions rely on.
    if (offset < headerSize || offset >= offsetTableOffset_)
        return std::nullopt;
    Header h{bytes_[offset], offset + 1, static_cast<std::uint64_t>(bytes_[offset] & 0x0f)};
    // A low nibble of 15 means that the count did not fit there. For the bytes 5F 10 14 the length
    // marker 10 announces one byte, the count becomes 20, and the payload moves on by 2 to the
    // first character.
    if (hasLength(h.marker >> 4) && h.count == 0x0f) {
        // The length follows as an integer object of 1 to 8 bytes.
        if (h.payload >= offsetTableOffset_)
            return std::nullopt;
        const std::uint8_t lengthMarker = bytes_[h.payload];
        if ((lengthMarker & 0xf0) != 0x10 || (lengthMarker & 0x0f) > 3)
            return std::nullopt;
        const int size = 1 << (lengthMarker & 0x0f);
        if (h.payload + 1 + size > offsetTableOffset_)
            return std::nullopt;
        h.count = readBigEndian(h.payload + 1, size);
        if (size == 8 && h.count > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        h.payload += 1 + size;
    }
    return h;
}

BinaryPropertyListReader::Type BinaryPropertyListReader::type(Ref ref) const {
    const auto h = header(ref);
    if (!h)
        return Type::invalid;
    // Judges the marker alone, so a type other than invalid does not promise a readable value:
    // marker 0x15 is reported as an integer, yet integer() refuses it.
    switch (h->marker >> 4) {
        case 0x0:
            if (h->marker == 0x00)
                return Type::null;
            if (h->marker == 0x08 || h->marker == 0x09)
                return Type::boolean;
            return Type::invalid;
        case 0x1:
            return Type::integer;
        case 0x2:
            return Type::real;
        case 0x3:
            return h->marker == 0x33 ? Type::date : Type::invalid;
        case 0x4:
            return Type::data;
        case 0x5:
            return Type::asciiString;
        case 0x6:
            return Type::unicodeString;
        case 0x8:
            return Type::uid;
        case 0xa:
            return Type::array;
        case 0xc:
            return Type::set;
        case 0xd:
            return Type::dictionary;
        default:
            return Type::invalid;
    }
}

std::optional<bool> BinaryPropertyListReader::boolean(Ref ref) const {
    const auto h = header(ref);
    if (!h || (h->marker != 0x08 && h->marker != 0x09))
        return std::nullopt;
    return h->marker == 0x09;
}

std::optional<std::int64_t> BinaryPropertyListReader::integer(Ref ref) const {
    const auto h = header(ref);
    if (!h || (h->marker & 0xf0) != 0x10 || (h->marker & 0x0f) > 4)
        return std::nullopt;
    // The nibble is a power of two: 0 means one byte, 3 means eight, 4 means sixteen.
    const int size = 1 << (h->marker & 0x0f);
    if (h->payload + size > offsetTableOffset_)
        return std::nullopt;
    // A 16-byte integer holds values above the signed range; its low half
    // keeps the bits.
    const std::uint64_t value =
        size == 16 ? readBigEndian(h->payload + 8, 8) : readBigEndian(h->payload, size);
    // Shorter integers are not sign-extended: a single byte FF reads as 255, while eight bytes of
    // FF read as -1.
    return static_cast<std::int64_t>(value);
}

std::optional<double> BinaryPropertyListReader::real(Ref ref) const {
    const auto h = header(ref);
    if (!h)
        return std::nullopt;
    if (h->marker == 0x22 && h->payload + 4 <= offsetTableOffset_) {
        // The bits are reinterpreted as a float first and only then widened to double; casting the
        // integer itself would give a different number.
        return std::bit_cast<float>(static_cast<std::uint32_t>(readBigEndian(h->payload, 4)));
    }
    if (h->marker == 0x23 && h->payload + 8 <= offsetTableOffset_) {
        return std::bit_cast<double>(readBigEndian(h->payload, 8));
    }
    return std::nullopt;
}

std::optional<double> BinaryPropertyListReader::date(Ref ref) const {
    const auto h = header(ref);
    if (!h || h->marker != 0x33 || h->payload + 8 > offsetTableOffset_)
        return std::nullopt;
    // The bits are returned as stored, so the result may be NaN or infinite.
    return std::bit_cast<double>(readBigEndian(h->payload, 8));
}

std::optional<QByteArray> BinaryPropertyListReader::data(Ref ref) const {
    const auto view = dataView(ref);
    if (!view)
        return std::nullopt;
    return view->toByteArray();
}

std::optional<QByteArrayView> BinaryPropertyListReader::dataView(Ref ref) const {
    const auto h = header(ref);
    // The count is compared with the space left instead of being added to the payload position, as
    // that sum could wrap for a huge count.
    if (!h || (h->marker >> 4) != 0x4 || h->count > offsetTableOffset_ - h->payload) {
        return std::nullopt;
    }
    return QByteArrayView(reinterpret_cast<const char*>(bytes_ + h->payload),
                          static_cast<qsizetype>(h->count));
}

std::optional<std::string_view> BinaryPropertyListReader::asciiString(Ref ref) const {
    const auto h = header(ref);
    if (!h || (h->marker >> 4) != 0x5 || h->count > offsetTableOffset_ - h->payload) {
        return std::nullopt;
    }
    // A view without a copy or terminator. Bytes above 127 are not rejected.
    return std::string_view(reinterpret_cast<const char*>(bytes_ + h->payload), h->count);
}

std::optional<QString> BinaryPropertyListReader::string(Ref ref) const {
    const auto h = header(ref);
    if (!h)
        return std::nullopt;
    const std::uint64_t space = offsetTableOffset_ - h->payload;
    if ((h->marker >> 4) == 0x5) {
        if (h->count > space)
            return std::nullopt;
        // Latin-1 maps each byte to one character, so a byte E9 becomes U+00E9 and never fails to
        // decode.
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes_ + h->payload),
                                   static_cast<qsizetype>(h->count));
    }
    if ((h->marker >> 4) == 0x6) {
        // The count is in two-byte units, not bytes: 9 bytes of space allow 4 units. Halving the
        // space avoids doubling the count.
        if (h->count > space / 2)
            return std::nullopt;
        QString text(static_cast<qsizetype>(h->count), Qt::Uninitialized);
        QChar* out = text.data();
        for (std::uint64_t i = 0; i < h->count; ++i) {
            out[i] = QChar(static_cast<char16_t>(readBigEndian(h->payload + 2 * i, 2)));
        }
        return text;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> BinaryPropertyListReader::uid(Ref ref) const {
    const auto h = header(ref);
    if (!h || (h->marker >> 4) != 0x8)
        return std::nullopt;
    // The nibble holds the width minus one, unlike the integers' power of two: marker 0x81 means
    // two bytes.
    const int size = (h->marker & 0x0f) + 1;
    if (size > 8 || h->payload + size > offsetTableOffset_)
        return std::nullopt;
    return readBigEndian(h->payload, size);
}

std::optional<BinaryPropertyListReader::Collection> BinaryPropertyListReader::collection(
    Ref ref, std::uint8_t type, int perEntry) const {
    const auto h = header(ref);
    if (!h || (h->marker >> 4) != type)
        return std::nullopt;
    const std::uint64_t space = offsetTableOffset_ - h->payload;
    // An array entry takes one ref and a dictionary entry two, for key and value. With 2-byte refs
    // a dictionary entry needs 4 bytes, so 10 bytes of space allow 2 entries.
    const std::uint64_t entryBytes = static_cast<std::uint64_t>(refSize_) * perEntry;
    if (h->count > space / entryBytes)
        return std::nullopt;
    Collection c;
    c.refs_ = bytes_ + h->payload;
    c.count_ = h->count;
    c.refSize_ = refSize_;
    // Carried along so that refAt() can reject refs beyond the object table without the reader.
    c.objectCount_ = objectCount_;
    return c;
}

std::optional<BinaryPropertyListReader::Collection> BinaryPropertyListReader::array(Ref ref) const {
    return collection(ref, 0xa, 1);
}

std::optional<BinaryPropertyListReader::Collection> BinaryPropertyListReader::dictionary(
    Ref ref) const {
    return collection(ref, 0xd, 2);
}

std::optional<BinaryPropertyListReader::Ref> BinaryPropertyListReader::dictionaryValue(
    const Collection& dictionary, std::string_view key) const {
    // A linear search in which the first matching key wins. Keys with a bad ref, or not stored as
    // ASCII strings, are passed over, so a key written in two-byte units is not found.
    for (std::uint64_t i = 0; i < dictionary.count(); ++i) {
        const auto keyRef = dictionary.key(i);
        if (!keyRef)
            continue;
        const auto text = asciiString(*keyRef);
        if (text && *text == key)
            return dictionary.value(i);
    }
    return std::nullopt;
}

}  // namespace vorla
