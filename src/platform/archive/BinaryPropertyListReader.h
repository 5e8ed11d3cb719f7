#pragma once
// Reads a binary property list ("bplist00") in place. The constructor checks
// the header, trailer and offset table; every accessor then checks the object
// it is asked for (reference in range, type, lengths inside the object area)
// and answers none for anything malformed. Nothing is copied or allocated
// ahead of use, so the work for a hostile file is bounded by what the caller
// asks for.
//
// Immutable after construction; safe to read from several threads.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorla {

class BinaryPropertyListReader {
  public:
    using Ref = std::uint64_t;
    enum class Type {
        invalid,
        null,
        boolean,
        integer,
        real,
        date,
        data,
        asciiString,
        unicodeString,
        uid,
        array,
        set,
        dictionary
    };

    // The references of an array (values only) or a dictionary (keys, then
    // values), read lazily from the file.
    class Collection {
      public:
        std::uint64_t count() const { return count_; }
        // Entry i (a value of an array, a key of a dictionary); none when the
        // stored reference is out of range.
        std::optional<Ref> item(std::uint64_t i) const { return refAt(i); }
        std::optional<Ref> key(std::uint64_t i) const { return refAt(i); }
        std::optional<Ref> value(std::uint64_t i) const { return refAt(count_ + i); }

      private:
        friend class BinaryPropertyListReader;
        std::optional<Ref> refAt(std::uint64_t position) const;
        const unsigned char* refs_ = nullptr;
        std::uint64_t count_ = 0;
        int refSize_ = 1;
        std::uint64_t objectCount_ = 0;
    };

    explicit BinaryPropertyListReader(QByteArray data);

    bool isValid() const { return valid_; }
    std::uint64_t objectCount() const { return objectCount_; }
    Ref topObject() const { return topObject_; }
    std::uint64_t byteSize() const { return static_cast<std::uint64_t>(data_.size()); }

    Type type(Ref ref) const;
    std::optional<bool> boolean(Ref ref) const;
    std::optional<std::int64_t> integer(Ref ref) const;
    std::optional<double> real(Ref ref) const;
    std::optional<double> date(Ref ref) const;
    std::optional<QByteArray> data(Ref ref) const;
    // The bytes of a data object, pointing into the file.
    std::optional<QByteArrayView> dataView(Ref ref) const;
    // Either kind of text.
    std::optional<QString> string(Ref ref) const;
    // The bytes of an ASCII text, pointing into the file.
    std::optional<std::string_view> asciiString(Ref ref) const;
    std::optional<std::uint64_t> uid(Ref ref) const;
    std::optional<Collection> array(Ref ref) const;
    std::optional<Collection> dictionary(Ref ref) const;

    // The value stored under an ASCII key of a dictionary.
    std::optional<Ref> dictionaryValue(const Collection& dictionary, std::string_view key) const;

  private:
    struct Header {
        std::uint8_t marker;
        std::uint64_t payload;  // offset of the payload
        std::uint64_t count;    // the length nibble or the extended count
    };
    std::optional<Header> header(Ref ref) const;
    std::optional<Collection> collection(Ref ref, std::uint8_t type, int perEntry) const;
    std::uint64_t readBigEndian(std::uint64_t offset, int size) const;

    QByteArray data_;
    const unsigned char* bytes_ = nullptr;
    bool valid_ = false;
    int offsetSize_ = 0;
    int refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    Ref topObject_ = 0;
    std::uint64_t offsetTableOffset_ = 0;
};

}  // namespace vorla
