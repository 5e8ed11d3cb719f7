#include "platform/archive/BinaryPropertyListWriter.h"

#include <bit>
#include <cstring>

namespace vorla {

namespace {

void appendBigEndian(std::string& out, std::uint64_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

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
    const int size = value < 0 ? 8 : bytesFor(static_cast<std::uint64_t>(value));
    out.push_back(static_cast<char>(0x10 | log2Size(size)));
    appendBigEndian(out, static_cast<std::uint64_t>(value), size);
}

}  // namespace

void BinaryPropertyListWriter::appendMarker(std::string& out, std::uint8_t type,
                                            std::uint64_t count) const {
    if (count < 15) {
        out.push_back(static_cast<char>(type << 4 | count));
        return;
    }
    out.push_back(static_cast<char>(type << 4 | 0x0f));
    appendInteger(out, static_cast<std::int64_t>(count));
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addScalar(const std::string& encoded) {
    const Ref ref = static_cast<Ref>(objects_.size());
    objects_.push_back({Kind::scalar, scalarBytes_.size(), encoded.size()});
    scalarBytes_ += encoded;
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addBool(bool value) {
    const std::string encoded(1, value ? '\x09' : '\x08');
    auto [it, inserted] = uniqueScalars_.try_emplace(encoded, 0);
    if (inserted)
        it->second = addScalar(encoded);
    return it->second;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addInteger(std::int64_t value) {
    std::string encoded;
    appendInteger(encoded, value);
    auto [it, inserted] = uniqueScalars_.try_emplace(encoded, 0);
    if (inserted)
        it->second = addScalar(encoded);
    return it->second;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addReal(double value) {
    std::string encoded(1, '\x23');
    appendBigEndian(encoded, std::bit_cast<std::uint64_t>(value), 8);
    return addScalar(encoded);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addDate(double secondsSinceReferenceDate) {
    std::string encoded(1, '\x33');
    appendBigEndian(encoded, std::bit_cast<std::uint64_t>(secondsSinceReferenceDate), 8);
    return addScalar(encoded);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addAsciiString(std::string_view text) {
    std::string encoded;
    appendMarker(encoded, 0x5, text.size());
    encoded.append(text);
    auto [it, inserted] = uniqueScalars_.try_emplace(encoded, 0);
    if (inserted)
        it->second = addScalar(encoded);
    return it->second;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addString(const QString& text) {
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return addAsciiString(text.toLatin1().toStdString());
    std::string encoded;
    appendMarker(encoded, 0x6, static_cast<std::uint64_t>(text.size()));
    for (QChar c : text)
        appendBigEndian(encoded, c.unicode(), 2);
    auto [it, inserted] = uniqueScalars_.try_emplace(encoded, 0);
    if (inserted)
        it->second = addScalar(encoded);
    return it->second;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addData(const char* bytes,
                                                                std::size_t length) {
    const Ref ref = static_cast<Ref>(objects_.size());
    const std::size_t begin = scalarBytes_.size();
    appendMarker(scalarBytes_, 0x4, length);
    scalarBytes_.append(bytes, length);
    objects_.push_back({Kind::scalar, begin, scalarBytes_.size() - begin});
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addUid(std::uint64_t value) {
    const int size = bytesFor(value);
    std::string encoded(1, static_cast<char>(0x80 | (size - 1)));
    appendBigEndian(encoded, value, size);
    auto [it, inserted] = uniqueScalars_.try_emplace(encoded, 0);
    if (inserted)
        it->second = addScalar(encoded);
    return it->second;
}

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
    return addCollection(Kind::dictionary, keys, values.first(keys.size()));
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::reserve() {
    const Ref ref = static_cast<Ref>(objects_.size());
    objects_.push_back({Kind::reserved, 0, 0});
    return ref;
}

void BinaryPropertyListWriter::setArray(Ref slot, std::span<const Ref> items) {
    fillCollection(slot, Kind::array, items, {});
}

void BinaryPropertyListWriter::setDictionary(Ref slot, std::span<const Ref> keys,
                                             std::span<const Ref> values) {
    fillCollection(slot, Kind::dictionary, keys, values.first(keys.size()));
}

QByteArray BinaryPropertyListWriter::finish(Ref top) const {
    const int refSize = minimalBytes(objects_.empty() ? 0 : objects_.size() - 1);
    std::string out = "bplist00";
    out.reserve(scalarBytes_.size() + refs_.size() * refSize + objects_.size() * 5 + 64);
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects_.size());
    for (const Object& object : objects_) {
        offsets.push_back(out.size());
        switch (object.kind) {
            case Kind::scalar:
                out.append(scalarBytes_, object.begin, object.count);
                break;
            case Kind::reserved:
                // A slot nobody filled holds an empty array rather than
                // leaving the file without an object at this offset.
                out.push_back('\xa0');
                break;
            case Kind::array:
            case Kind::dictionary: {
                const bool isDictionary = object.kind == Kind::dictionary;
                appendMarker(out, isDictionary ? 0xd : 0xa, object.count);
                const std::uint64_t entries = isDictionary ? object.count * 2 : object.count;
                for (std::uint64_t i = 0; i < entries; ++i) {
                    appendBigEndian(out, refs_[object.begin + i], refSize);
                }
                break;
            }
        }
    }
    const std::uint64_t offsetTableOffset = out.size();
    const int offsetSize = minimalBytes(offsetTableOffset);
    for (std::uint64_t offset : offsets)
        appendBigEndian(out, offset, offsetSize);
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(refSize));
    appendBigEndian(out, objects_.size(), 8);
    appendBigEndian(out, top, 8);
    appendBigEndian(out, offsetTableOffset, 8);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace vorla
