#pragma once
// Reads a keyed archive written by KeyedArchiver (or any archive of the same
// structure) back into values. Defensive by design, since the files come from
// disk and may be truncated, corrupt or hostile:
// - only classes registered with `setClass` are instantiated; an object of any
//   other class decodes as absent, as does a reference, type or count that does
//   not check out; in a dictionary, an entry's key or value that does not
//   check out decodes as absent and the other entries stay, so that a reader
//   can skip that entry alone;
// - nesting is limited (`maximumDepth`) and a reference cycle decodes as absent;
// - every archived object, array and dictionary is decoded at most once and
//   shared wherever it is referenced, so identity survives; texts, data and
//   dates are values and are made afresh at each reference;
// - everything decoding makes (values, entries, bytes copied, and what the
//   classes' factories make from them, which they count with
//   `KeyedDecoder::spend`) comes out of one budget proportional to the file's
//   size. A file that would need more is refused: its root decodes as absent,
//   like that of any malformed archive. The budget never limits an archive
//   written by KeyedArchiver from real objects.
//
// Threading contract: one unarchiver per decoding run, used on one thread.
// Factories run on that thread.

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/BinaryPropertyListReader.h"

#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorla {

class KeyedUnarchiver;

// The fields of one archived object, handed to a class's factory.
class KeyedDecoder {
  public:
    bool containsValue(std::string_view key) const;
    // The value under `key`: inline Booleans, integers and reals as they are,
    // references resolved; absent when the key is missing or unusable.
    ArchiveValue decodeObject(std::string_view key) const;
    // The bytes of the data value under `key` as they lie in the archive,
    // valid while the decoding runs: what decodeObject gives as data,
    // without its copy (and paid for the same). None when decodeObject
    // gives anything else; whatever the key refers to is then decoded as
    // decodeObject decodes it.
    std::optional<QByteArrayView> decodeDataInPlace(std::string_view key) const;
    // A key of a dictionary read by decodeEntries: a text of ASCII
    // characters as it lies in the archive (valid while the decoding runs),
    // or, for any other key, the key as decodeObject gives it.
    struct EntryKey {
        std::optional<std::string_view> ascii;
        ArchiveValue decoded;
    };
    using Entry = std::function<void(const EntryKey& key, ArchiveValue value)>;
    // Reads the dictionary under `key` as decodeObject decodes it (the same
    // checks, the same budget, the same shared objects) without making it
    // or a text of any ASCII key: for a large dictionary whose keys the
    // reader keeps in a form of its own. Gives `entry` each entry in the
    // archive's order and answers true. When decodeObject would give no
    // dictionary, whatever the key refers to is decoded as decodeObject
    // decodes it and the answer is false. The dictionary is not kept for a
    // second reference to it, which reads it again, as a text would be.
    bool decodeEntries(std::string_view key, const Entry& entry) const;
    // An inline Boolean (or integer, as not zero); false otherwise.
    bool decodeBool(std::string_view key) const;
    // An inline integer (or Boolean); 0 otherwise.
    long long decodeInteger(std::string_view key) const;
    // Takes `bytes`, about what the factory is going to make from these
    // fields, from the archive's budget before it makes them. False when the
    // budget cannot cover them: the whole archive is refused, so the factory
    // makes nothing more (whatever it returns is thrown away).
    bool spend(std::uint64_t bytes) const;

  private:
    friend class KeyedUnarchiver;
    KeyedDecoder(KeyedUnarchiver& unarchiver, BinaryPropertyListReader::Collection fields,
                 int depth);
    std::optional<BinaryPropertyListReader::Ref> field(std::string_view key) const;

    KeyedUnarchiver& unarchiver_;
    BinaryPropertyListReader::Collection fields_;
    int depth_;
    // The keys of a small object, read once: a record's fields are looked up
    // one after the other, and each lookup would otherwise parse every key.
    static constexpr std::size_t indexedFields = 12;
    std::array<std::pair<std::string_view, BinaryPropertyListReader::Ref>, indexedFields> index_;
    std::size_t indexCount_ = 0;
    bool indexed_ = false;
};

class KeyedUnarchiver {
  public:
    // Makes an object of a registered class from its fields; may return none
    // to reject the object.
    using Factory = std::function<std::shared_ptr<KeyedCodable>(const KeyedDecoder&)>;

    static constexpr int maximumDepth = 64;
    // Larger files are not read at all.
    static constexpr qint64 maximumFileSize = qint64(1) << 30;
    // The budget of a decoding run: this many bytes per byte of the file,
    // plus a fixed part for small files.
    static constexpr std::uint64_t budgetPerFileByte = 32;
    static constexpr std::uint64_t fixedBudget = std::uint64_t(1) << 20;

    KeyedUnarchiver() = default;
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // Allows objects stored under `className` and makes them with `factory`.
    void setClass(const QString& className, Factory factory);

    // The root object of the archive in `data`; absent when the data is not a
    // usable keyed archive.
    ArchiveValue decodeRoot(const QByteArray& data);
    // The root object of the archive in the file at `path`; absent when the
    // file is missing, unreadable or too large.
    ArchiveValue decodeRootFromFile(const QString& path);

  private:
    friend class KeyedDecoder;
    using Ref = BinaryPropertyListReader::Ref;
    // Per entry of "$objects": not reached yet, being decoded (a reference
    // back to it is a cycle), or firstValue + its index in decoded_.
    static constexpr std::uint32_t unseen = 0;
    static constexpr std::uint32_t decoding = 1;
    static constexpr std::uint32_t firstValue = 2;

    // The value of "$objects" entry `index`.
    ArchiveValue objectAt(std::uint64_t index, int depth);
    ArchiveValue decodeEntry(Ref ref, int depth);
    // The value a field or container entry refers to: a UID is resolved, an
    // inline scalar is taken as it is.
    ArchiveValue valueOf(Ref ref, int depth);
    // The "$objects" index a reference to a UID names; none for any other
    // reference. Read from the file once per reference (uidOfRef_).
    std::optional<std::uint64_t> uidOf(Ref ref);
    // The "$objects" index of a reference that valueOf would decode afresh,
    // in the order of its checks: a UID other than 0, within the objects, not
    // too deep, within the budget, and not decoded or being decoded; none for
    // any other.
    std::optional<std::uint64_t> freshIndex(Ref ref, int depth);
    // KeyedDecoder::decodeEntries for the field's reference.
    bool decodeEntries(Ref ref, int depth, const KeyedDecoder::Entry& entry);
    // The key an entry's reference gives: an ASCII text in place, paid for
    // and counted as its decoding would be, or the value valueOf gives.
    KeyedDecoder::EntryKey keyOf(Ref ref, int depth);
    // The bytes of the data object that valueOf would copy, read in place and
    // paid for as valueOf pays for them; none (with nothing decoded) when the
    // reference is anything else or decoding already holds a value for it.
    std::optional<QByteArrayView> dataInPlace(Ref ref, int depth);
    std::optional<BinaryPropertyListReader::Collection> uidArray(
        const BinaryPropertyListReader::Collection& dict, std::string_view key);
    // False, and the run is over budget from then on, when `bytes` exceed
    // what is left.
    bool spend(std::uint64_t bytes);

    // What the class entry at an index of "$objects" makes of an object that
    // names it: its name read and looked up once per archive, since an
    // archive of 100,000 records names the same few classes 300,000 times.
    struct ArchivedClass {
        enum class Kind { none, date, array, dictionary, registered };
        Kind kind = Kind::none;
        Factory factory;  // for `registered`
    };
    const ArchivedClass& archivedClass(std::uint64_t classIndex);
    // Counts one decoded entry of a mapped file; every releaseEvery entries
    // the file's pages leave this process's memory (see decodeRootFromFile).
    void countMappedEntry();
    static constexpr std::uint32_t releaseEvery = 1 << 16;

    QHash<QString, Factory> classes_;
    std::unique_ptr<BinaryPropertyListReader> reader_;
    std::optional<BinaryPropertyListReader::Collection> objects_;
    std::vector<std::uint32_t> slots_;
    // Per object of the file: 1 + the UID it holds, once read; else 0.
    std::vector<std::uint32_t> uidOfRef_;
    std::vector<ArchiveValue> decoded_;
    std::unordered_map<std::uint64_t, ArchivedClass> archivedClasses_;  // of the archive decoded
    std::uint64_t budget_ = 0;
    bool overBudget_ = false;
    // The file decodeRootFromFile maps, while it decodes it.
    uchar* mapped_ = nullptr;
    qint64 mappedSize_ = 0;
    std::uint32_t entriesSinceRelease_ = 0;
};

}  // namespace vorla
