/*
 * Walks a value graph depth first and flattens it into the "$objects" list of a keyed archive. Two
 * numberings run side by side: a Ref is a position in the property list, an index is a position in
 * objects_, and archived values point to one another through UID objects that hold an index.
 * archive returns indices, uidOf makes them storable in a field, and encodeTop adds the outer
 * dictionary once the walk has completed objects_. The writer and lookup maps serve a whole run,
 * so each run gets a new archiver.
 */
#include "platform/archive/KeyedArchiver.h"

#include "platform/system/StateFile.h"

#include <array>
#include <cstring>

namespace vorla {

namespace {

constexpr std::int64_t archiveVersion = 100000;

}  // namespace

// The value's own reference goes into the field, with no entry in objects_. keys_ and values_ must
// grow together, since they are paired by position.
void KeyedEncoder::encodeBool(std::string_view key, bool value) {
    keys_.push_back(archiver_.writer_.addAsciiString(key));
    values_.push_back(archiver_.writer_.addBool(value));
}

void KeyedEncoder::encodeInteger(std::string_view key, long long value) {
    keys_.push_back(archiver_.writer_.addAsciiString(key));
    values_.push_back(archiver_.writer_.addInteger(value));
}

void KeyedEncoder::encodeObject(std::string_view key, const ArchiveValue& value) {
    // Returning before the key is added leaves the field out altogether, whereas a null value gets
    // its key with UID 0.
    if (value.isAbsent())
        return;
    // This may run encoders for nested objects. Each has its own key and value vectors, so their
    // fields do not mix with these.
    const std::uint64_t index = archiver_.archive(value);
    keys_.push_back(archiver_.writer_.addAsciiString(key));
    values_.push_back(archiver_.uidOf(index));
}

KeyedArchiver::KeyedArchiver() {
    // Must be the first entry, because archive answers 0 for null.
    objects_.push_back(writer_.addAsciiString("$null"));
    classKey_ = writer_.addAsciiString("$class");
}

std::uint64_t KeyedArchiver::appendObject(Ref object) {
    objects_.push_back(object);
    return objects_.size() - 1;
}

// Returns the UID of the class entry, not its index. The names sit inline in that entry; for
// NSDate the chain is NSDate, then NSObject.
KeyedArchiver::Ref KeyedArchiver::classReference(const QString& className) {
    auto it = classes_.constFind(className);
    if (it != classes_.constEnd())
        return it.value();
    const std::array<Ref, 2> chain{writer_.addString(className),
                                   writer_.addAsciiString("NSObject")};
    const std::array<Ref, 2> keys{writer_.addAsciiString("$classname"),
                                  writer_.addAsciiString("$classes")};
    const std::array<Ref, 2> values{chain[0], writer_.addArray(chain)};
    const Ref uid = uidOf(appendObject(writer_.addDictionary(keys, values)));
    classes_.insert(className, uid);
    return uid;
}

std::uint64_t KeyedArchiver::archive(const ArchiveValue& value) {
    // The writer gives equal values the same Ref, so the Ref is enough to find an earlier entry.
    // The map is still needed, because a text may be in the writer as a key and have no index yet.
    auto scalar = [this](Ref ref) {
        auto [it, inserted] = archivedScalars_.try_emplace(ref, 0);
        if (inserted)
            it->second = appendObject(ref);
        return it->second;
    };
    if (value.isAbsent() || value.isNull())
        return 0;
    if (const bool* b = value.toBool())
        return scalar(writer_.addBool(*b));
    if (const long long* i = value.toInteger())
        return scalar(writer_.addInteger(*i));
    if (const QString* s = value.toString())
        return scalar(writer_.addString(*s));
    // Reals and data are not looked up, so each occurrence gets an entry of its own.
    if (const double* d = value.toReal())
        return appendObject(writer_.addReal(*d));
    if (const QByteArray* data = value.toData()) {
        return appendObject(writer_.addData(*data));
    }
    if (const ArchiveDate* date = value.toDate()) {
        const std::array<Ref, 2> keys{writer_.addAsciiString("NS.time"), classKey_};
        const std::array<Ref, 2> values{writer_.addReal(date->secondsSinceReferenceDate),
                                        classReference(QStringLiteral("NSDate"))};
        return appendObject(writer_.addDictionary(keys, values));
    }
    if (const ArchiveArray* array = value.toArray()) {
        // Taking the slot first puts the container ahead of its content. A root array holding one
        // text gets index 1, the text 2 and the class 3. Arrays are not tracked by identity, so
        // one reached twice is stored twice.
        const std::uint64_t index = appendObject(writer_.reserve());
        std::vector<Ref> items;
        items.reserve(array->size());
        for (const ArchiveValue& item : *array)
            items.push_back(uidOf(archive(item)));
        const std::array<Ref, 2> keys{writer_.addAsciiString("NS.objects"), classKey_};
        const std::array<Ref, 2> values{writer_.addArray(items),
                                        classReference(QStringLiteral("NSArray"))};
        // The slot is found again by index, because the recursion above may have reallocated
        // objects_.
        writer_.setDictionary(objects_[index], keys, values);
        return index;
    }
    if (const ArchiveDictionary* dictionary = value.toDictionary()) {
        const std::uint64_t index = appendObject(writer_.reserve());
        std::vector<Ref> dictKeys;
        std::vector<Ref> dictValues;
        dictKeys.reserve(dictionary->size());
        dictValues.reserve(dictionary->size());
        for (const auto& [k, v] : *dictionary) {
            // A key and its value take the same position in the two arrays, which is all that
            // pairs them.
            dictKeys.push_back(uidOf(archive(k)));
            dictValues.push_back(uidOf(archive(v)));
        }
        const std::array<Ref, 3> keys{writer_.addAsciiString("NS.keys"),
                                      writer_.addAsciiString("NS.objects"), classKey_};
        const std::array<Ref, 3> values{writer_.addArray(dictKeys), writer_.addArray(dictValues),
                                        classReference(QStringLiteral("NSDictionary"))};
        writer_.setDictionary(objects_[index], keys, values);
        return index;
    }
    // What remains must be an object: the result is dereferenced without a test, so a new kind of
    // value needs its own branch above.
    const auto& object = *value.toObject();
    // Identity is the address, so equal but separate objects get separate entries. An object must
    // stay alive until the run ends, or another at the same address would be taken for it.
    auto found = archivedObjects_.find(object.get());
    if (found != archivedObjects_.end())
        return found->second;
    // The index is taken before the fields are encoded, so that an object
    // reached again through its own fields refers back to this entry.
    const std::uint64_t index = appendObject(writer_.reserve());
    archivedObjects_.emplace(object.get(), index);
    KeyedEncoder coder(*this);
    object->encode(coder);
    coder.keys_.push_back(classKey_);
    coder.values_.push_back(classReference(object->archiveClassName()));
    writer_.setDictionary(objects_[index], coder.keys_, coder.values_);
    return index;
}

KeyedArchiver::Ref KeyedArchiver::encodeTop(const ArchiveValue& root) {
    // Has to run before addArray below, which copies objects_ as it stands; an entry appended
    // later would have a UID but no object behind it.
    const std::uint64_t rootIndex = archive(root);
    BinaryPropertyListWriter& w = writer_;
    const Ref rootKey = w.addAsciiString("root");
    const Ref rootUid = uidOf(rootIndex);
    const Ref top =
        w.addDictionary(std::span<const Ref>(&rootKey, 1), std::span<const Ref>(&rootUid, 1));
    const std::array<Ref, 4> keys{w.addAsciiString("$archiver"), w.addAsciiString("$objects"),
                                  w.addAsciiString("$top"), w.addAsciiString("$version")};
    const std::array<Ref, 4> values{w.addAsciiString("NSKeyedArchiver"), w.addArray(objects_), top,
                                    w.addInteger(archiveVersion)};
    return w.addDictionary(keys, values);
}

QByteArray KeyedArchiver::archivedData(const ArchiveValue& root) {
    KeyedArchiver archiver;
    const Ref top = archiver.encodeTop(root);
    return archiver.writer_.finish(top);
}

bool KeyedArchiver::archiveRootObject(const ArchiveValue& root, const QString& path) {
    KeyedArchiver archiver;
    // Encoding is complete before StateFile::write is called, so the callback only lays out the
    // list and reports whether the device took it.
    const Ref top = archiver.encodeTop(root);
    return StateFile::write(
        path, [&](QIODevice& device) { return archiver.writer_.finish(top, device); });
}

}  // namespace vorla
