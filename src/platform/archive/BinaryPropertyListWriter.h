#pragma once
// Builds one binary property list ("bplist00") object by object. Objects are
// added in any order and refer to each other by the reference an `add` call
// returns; `finish` lays them out with the smallest offset and reference
// sizes. Texts, integers, Booleans and UIDs are stored once per value.
//
// Not thread-safe: one writer belongs to one encoding run.

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorla {

class BinaryPropertyListWriter {
  public:
    using Ref = std::uint32_t;

    Ref addBool(bool value);
    Ref addInteger(std::int64_t value);
    Ref addReal(double value);
    Ref addString(const QString& text);
    // A text known to be plain ASCII (keys, class names).
    Ref addAsciiString(std::string_view text);
    // The bytes are shared with `data`, not copied, until finish writes them.
    Ref addData(const QByteArray& data);
    Ref addUid(std::uint64_t value);
    Ref addArray(std::span<const Ref> items);
    Ref addDictionary(std::span<const Ref> keys, std::span<const Ref> values);

    // A slot whose dictionary is given later with setDictionary,
    // so that a container can be referenced before its content is known.
    Ref reserve();
    void setDictionary(Ref slot, std::span<const Ref> keys, std::span<const Ref> values);

    // The finished property list with `top` as its root object.
    QByteArray finish(Ref top) const;
    // Writes the finished property list to `device` as it is laid out;
    // false when a write fails.
    bool finish(Ref top, QIODevice& device) const;

  private:
    enum class Kind : std::uint8_t { scalar, data, array, dictionary, reserved };
    struct Object {
        Kind kind;
        std::uint64_t begin;  // into scalarBytes_, data_ or refs_
        std::uint64_t count;  // bytes of a scalar, entries of a collection
    };

    Ref addScalar(std::string_view encoded);
    Ref addCollection(Kind kind, std::span<const Ref> first, std::span<const Ref> second);
    void fillCollection(Ref slot, Kind kind, std::span<const Ref> first,
                        std::span<const Ref> second);
    void appendMarker(std::string& out, std::uint8_t type, std::uint64_t count) const;

    // Lookups by text without building a key string.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    std::vector<Object> objects_;
    std::string scalarBytes_;
    std::vector<QByteArray> data_;
    std::vector<Ref> refs_;
    std::unordered_map<std::string, Ref, TextHash, std::equal_to<>> asciiStrings_;
    QHash<QString, Ref> unicodeStrings_;
    std::unordered_map<std::int64_t, Ref> integers_;
    // UIDs are archive indices, so a dense table finds them.
    std::vector<Ref> uids_;
    Ref booleans_[2] = {noRef, noRef};
    static constexpr Ref noRef = ~Ref{0};
};

}  // namespace vorla
