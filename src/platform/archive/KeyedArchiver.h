#pragma once
// Writes an object graph as a keyed archive in a binary property list: the
// top dictionary holds "$archiver", "$version", "$top" (key "root") and
// "$objects" (entry 0 is "$null"). Every archived object is a dictionary of
// its keyed fields with "$class" referring to {"$classname", "$classes"};
// Booleans and integers written with encodeBool / encodeInteger sit inline,
// texts, data and numbers are objects of their own, dates are {"NS.time"},
// arrays {"NS.objects"} and dictionaries {"NS.keys", "NS.objects"}. An object
// of an archivable class reached twice is stored once; texts are stored once
// per value.
//
// Threading contract: an archiver runs on one thread; the objects it encodes
// must not change while `archivedData` runs (callers hand it a snapshot or
// hold the objects' writers off).

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/BinaryPropertyListWriter.h"

#include <QHash>
#include <QString>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorla {

class KeyedArchiver;

// The fields of one object being encoded, handed to KeyedCodable::encode.
class KeyedEncoder {
  public:
    void encodeBool(std::string_view key, bool value);
    void encodeInteger(std::string_view key, long long value);
    // Any value; an absent value writes nothing.
    void encodeObject(std::string_view key, const ArchiveValue& value);

  private:
    friend class KeyedArchiver;
    explicit KeyedEncoder(KeyedArchiver& archiver) : archiver_(archiver) {}

    KeyedArchiver& archiver_;
    std::vector<BinaryPropertyListWriter::Ref> keys_;
    std::vector<BinaryPropertyListWriter::Ref> values_;
};

class KeyedArchiver {
  public:
    // The archive of `root`; an absent root archives the null object.
    static QByteArray archivedData(const ArchiveValue& root);

    // Writes the archive of `root` to `path` through StateFile: the file is
    // replaced only once every byte is written and synced. Returns false
    // (and leaves an existing file untouched) when writing fails.
    static bool archiveRootObject(const ArchiveValue& root, const QString& path);

  private:
    friend class KeyedEncoder;
    using Ref = BinaryPropertyListWriter::Ref;

    KeyedArchiver();
    // Encodes the graph and the top dictionary; the writer then holds the list.
    Ref encodeTop(const ArchiveValue& root);
    // The index in "$objects" of `value` (0 for null and absent values).
    std::uint64_t archive(const ArchiveValue& value);
    std::uint64_t appendObject(Ref object);
    Ref classReference(const QString& className);
    Ref uidOf(std::uint64_t index) { return writer_.addUid(index); }

    BinaryPropertyListWriter writer_;
    std::vector<Ref> objects_;
    std::unordered_map<const KeyedCodable*, std::uint64_t> archivedObjects_;
    std::unordered_map<Ref, std::uint64_t> archivedScalars_;
    QHash<QString, Ref> classes_;
    Ref classKey_;
};

}  // namespace vorla
