#include "platform/archive/KeyedUnarchiver.h"

#include <QFile>

#include <sys/mman.h>

#include <algorithm>
#include <limits>

namespace vorla {

namespace {

// What a text of `length` UTF-16 units costs as a QString.
std::uint64_t textBytes(qsizetype length) {
    return sizeof(QString) + 2 * static_cast<std::uint64_t>(length);
}

}  // namespace

KeyedDecoder::KeyedDecoder(KeyedUnarchiver& unarchiver, BinaryPropertyListReader::Collection fields,
                           int depth)
    : unarchiver_(unarchiver), fields_(fields), depth_(depth) {
    if (fields_.count() > indexedFields)
        return;
    const BinaryPropertyListReader& reader = *unarchiver_.reader_;
    for (std::uint64_t i = 0; i < fields_.count(); ++i) {
        const auto key = fields_.key(i);
        const auto text = key ? reader.asciiString(*key) : std::nullopt;
        const auto value = fields_.value(i);
        if (text && value)
            index_[indexCount_++] = {*text, *value};
    }
    indexed_ = true;
}

std::optional<BinaryPropertyListReader::Ref> KeyedDecoder::field(std::string_view key) const {
    if (!indexed_)
        return unarchiver_.reader_->dictionaryValue(fields_, key);
    for (std::size_t i = 0; i < indexCount_; ++i) {
        if (index_[i].first == key)
            return index_[i].second;
    }
    return std::nullopt;
}

bool KeyedDecoder::containsValue(std::string_view key) const {
    return field(key).has_value();
}

ArchiveValue KeyedDecoder::decodeObject(std::string_view key) const {
    const auto ref = field(key);
    return ref ? unarchiver_.valueOf(*ref, depth_) : ArchiveValue();
}

std::optional<QByteArrayView> KeyedDecoder::decodeDataInPlace(std::string_view key) const {
    const auto ref = field(key);
    if (!ref)
        return std::nullopt;
    if (const auto bytes = unarchiver_.dataInPlace(*ref, depth_))
        return bytes;
    // Not a data object (or not one that decodes): decoded for the same
    // effects on the table and the budget that decodeObject has. That gives
    // no data either, since data is never kept in the table.
    (void)unarchiver_.valueOf(*ref, depth_);
    return std::nullopt;
}

bool KeyedDecoder::decodeEntries(std::string_view key, const Entry& entry) const {
    const auto ref = field(key);
    return ref && unarchiver_.decodeEntries(*ref, depth_, entry);
}

bool KeyedDecoder::decodeBool(std::string_view key) const {
    const auto ref = field(key);
    if (!ref)
        return false;
    if (const auto b = unarchiver_.reader_->boolean(*ref))
        return *b;
    if (const auto i = unarchiver_.reader_->integer(*ref))
        return *i != 0;
    return false;
}

bool KeyedDecoder::spend(std::uint64_t bytes) const {
    return unarchiver_.spend(bytes);
}

long long KeyedDecoder::decodeInteger(std::string_view key) const {
    const auto ref = field(key);
    if (!ref)
        return 0;
    if (const auto i = unarchiver_.reader_->integer(*ref))
        return *i;
    if (const auto b = unarchiver_.reader_->boolean(*ref))
        return *b ? 1 : 0;
    return 0;
}

void KeyedUnarchiver::setClass(const QString& className, Factory factory) {
    classes_.insert(className, std::move(factory));
}

ArchiveValue KeyedUnarchiver::decodeRootFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumFileSize)
        return {};
    // Decoding reads the file in place: a large archive is read once, at first
    // use of each page, instead of being copied into fresh memory first. Every
    // decoded value copies its bytes, and the reader goes before the mapping.
    // The program replaces its archives by renaming, so a mapped file is never
    // cut short under the reader.
    //
    // The pages read count as this process's memory as long as they stay
    // mapped, and a 100,000-photo archive is about 70 MB of them at the end
    // of its decoding, beside the records it gave: they are let go every so
    // many entries. The file's contents stay in the system's cache, and a
    // page needed again (the offset table, a class entry) is mapped again on
    // its next read, from that cache.
    if (uchar* mapped = file.map(0, file.size())) {
        mapped_ = mapped;
        mappedSize_ = file.size();
        entriesSinceRelease_ = 0;
        ArchiveValue root = decodeRoot(QByteArray::fromRawData(
            reinterpret_cast<const char*>(mapped), static_cast<qsizetype>(file.size())));
        objects_.reset();
        reader_.reset();
        mapped_ = nullptr;
        mappedSize_ = 0;
        return root;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return decodeRoot(bytes);
}

ArchiveValue KeyedUnarchiver::decodeRoot(const QByteArray& data) {
    reader_ = std::make_unique<BinaryPropertyListReader>(data);
    objects_.reset();
    slots_.clear();
    decoded_.clear();
    archivedClasses_.clear();
    overBudget_ = false;
    if (!reader_->isValid())
        return {};
    budget_ = reader_->byteSize() * budgetPerFileByte + fixedBudget;
    const auto top = reader_->dictionary(reader_->topObject());
    if (!top)
        return {};
    const auto objectsRef = reader_->dictionaryValue(*top, "$objects");
    const auto topRef = reader_->dictionaryValue(*top, "$top");
    if (!objectsRef || !topRef)
        return {};
    objects_ = reader_->array(*objectsRef);
    const auto topDict = reader_->dictionary(*topRef);
    if (!objects_ || !topDict)
        return {};
    const auto rootRef = reader_->dictionaryValue(*topDict, "root");
    const auto rootIndex = rootRef ? reader_->uid(*rootRef) : std::nullopt;
    if (!rootIndex)
        return {};
    // Four bytes per entry (the array holds at most one entry per byte of
    // the file); decoded values are kept only for the entries reached. And
    // four per object of the file, for the references it holds: the sorted
    // map's cells refer to every record again, through references that lie
    // beside the records all over the file, and reading them again would
    // bring the whole file back into memory at the end of the decoding.
    if (!spend((objects_->count() + reader_->objectCount()) * sizeof(std::uint32_t)))
        return {};
    slots_.assign(objects_->count(), unseen);
    uidOfRef_.assign(reader_->objectCount(), 0);
    ArchiveValue root = objectAt(*rootIndex, 0);
    slots_.clear();
    uidOfRef_ = {};
    decoded_.clear();
    archivedClasses_.clear();
    if (overBudget_)
        return {};
    return root;
}

bool KeyedUnarchiver::spend(std::uint64_t bytes) {
    if (overBudget_ || bytes > budget_) {
        overBudget_ = true;
        return false;
    }
    budget_ -= bytes;
    return true;
}

ArchiveValue KeyedUnarchiver::valueOf(Ref ref, int depth) {
    using Type = BinaryPropertyListReader::Type;
    if (const auto index = uidOf(ref))
        return objectAt(*index, depth);
    switch (reader_->type(ref)) {
        case Type::boolean:
        case Type::integer:
        case Type::real:
            return decodeEntry(ref, depth);
        default:
            return {};
    }
}

std::optional<std::uint64_t> KeyedUnarchiver::uidOf(Ref ref) {
    std::uint32_t* known = ref < uidOfRef_.size() ? &uidOfRef_[ref] : nullptr;
    if (known && *known != 0)
        return *known - 1;
    if (reader_->type(ref) != BinaryPropertyListReader::Type::uid)
        return std::nullopt;
    const auto index = reader_->uid(ref);
    if (known && index && *index < std::numeric_limits<std::uint32_t>::max())
        *known = static_cast<std::uint32_t>(*index + 1);
    return index;
}

std::optional<std::uint64_t> KeyedUnarchiver::freshIndex(Ref ref, int depth) {
    const auto index = uidOf(ref);
    if (!index || *index == 0 || !objects_ || *index >= objects_->count() || depth > maximumDepth ||
        overBudget_ || slots_[*index] != unseen)
        return std::nullopt;
    return index;
}

std::optional<QByteArrayView> KeyedUnarchiver::dataInPlace(Ref ref, int depth) {
    // The checks of valueOf and objectAt, in their order, up to the entry's
    // own decoding.
    const auto index = freshIndex(ref, depth);
    if (!index)
        return std::nullopt;
    const auto entry = objects_->item(*index);
    const auto bytes = entry ? reader_->dataView(*entry) : std::nullopt;
    if (!bytes)
        return std::nullopt;
    // Paid for as the copy would be; over budget, valueOf then finds the run
    // refused as objectAt leaves it.
    if (!spend(sizeof(QByteArray) + static_cast<std::uint64_t>(bytes->size())))
        return std::nullopt;
    return bytes;
}

bool KeyedUnarchiver::decodeEntries(Ref ref, int depth, const KeyedDecoder::Entry& entry) {
    // Anything but a dictionary not decoded yet goes the way of valueOf.
    const auto asDecoded = [&] {
        const ArchiveValue value = valueOf(ref, depth);
        const ArchiveDictionary* dictionary = value.toDictionary();
        if (!dictionary)
            return false;
        for (const auto& [key, item] : *dictionary)
            entry({std::nullopt, key}, item);
        return true;
    };
    // The checks of valueOf, objectAt and decodeEntry, in their order, up to
    // the entries.
    const auto index = freshIndex(ref, depth);
    if (!index)
        return asDecoded();
    const auto item = objects_->item(*index);
    const auto fields = item ? reader_->dictionary(*item) : std::nullopt;
    const auto classField = fields ? reader_->dictionaryValue(*fields, "$class") : std::nullopt;
    const auto classIndex = classField ? reader_->uid(*classField) : std::nullopt;
    if (!classIndex || *classIndex >= objects_->count() ||
        archivedClass(*classIndex).kind != ArchivedClass::Kind::dictionary) {
        return asDecoded();
    }
    const auto keys = uidArray(*fields, "NS.keys");
    const auto values = uidArray(*fields, "NS.objects");
    if (!keys || !values || keys->count() != values->count())
        return asDecoded();
    // Refused here, the whole run is.
    if (!spend(keys->count() * sizeof(ArchiveDictionary::value_type)))
        return false;
    slots_[*index] = decoding;
    for (std::uint64_t i = 0; i < keys->count(); ++i) {
        const auto k = keys->item(i);
        const auto v = values->item(i);
        const KeyedDecoder::EntryKey key = k ? keyOf(*k, depth + 1) : KeyedDecoder::EntryKey{};
        entry(key, v ? valueOf(*v, depth + 1) : ArchiveValue());
    }
    countMappedEntry();
    slots_[*index] = unseen;
    return true;
}

KeyedDecoder::EntryKey KeyedUnarchiver::keyOf(Ref ref, int depth) {
    if (const auto index = freshIndex(ref, depth)) {
        const auto item = objects_->item(*index);
        if (const auto text = item ? reader_->asciiString(*item) : std::nullopt) {
            // Paid for and counted as its decoding would be; over the budget
            // it is absent, as that would leave it.
            if (!spend(textBytes(static_cast<qsizetype>(text->size()))))
                return {};
            countMappedEntry();
            return {text, {}};
        }
    }
    return {std::nullopt, valueOf(ref, depth)};
}

ArchiveValue KeyedUnarchiver::objectAt(std::uint64_t index, int depth) {
    if (index == 0)
        return ArchiveValue::null();
    if (!objects_ || index >= objects_->count() || depth > maximumDepth || overBudget_)
        return {};
    // No reference to slots_ across the decoding below: it may decode
    // entries that are pushed to decoded_, but slots_ keeps its size.
    if (slots_[index] == decoding)
        return {};
    if (slots_[index] != unseen)
        return decoded_[slots_[index] - firstValue];
    const auto ref = objects_->item(index);
    if (!ref)
        return {};
    slots_[index] = decoding;
    ArchiveValue value = decodeEntry(*ref, depth);
    countMappedEntry();
    // Texts, data and dates have no identity to keep: they are made again
    // (and paid for again) at each reference, so the table does not hold a
    // copy of every one until the run ends. Everything else, also what did
    // not decode, is kept for the next reference.
    if (!value.toString() && !value.toData() && !value.toDate()) {
        if (!spend(sizeof(ArchiveValue))) {
            slots_[index] = unseen;
            return {};
        }
        slots_[index] = static_cast<std::uint32_t>(decoded_.size()) + firstValue;
        decoded_.push_back(value);
    } else {
        slots_[index] = unseen;
    }
    return value;
}

void KeyedUnarchiver::countMappedEntry() {
    if (mapped_ == nullptr || ++entriesSinceRelease_ < releaseEvery)
        return;
    entriesSinceRelease_ = 0;
    // A shared mapping of a file opened for reading: its pages go back to the
    // cache unchanged, and what the reader holds into them stays valid.
    madvise(mapped_, static_cast<std::size_t>(mappedSize_), MADV_DONTNEED);
}

std::optional<BinaryPropertyListReader::Collection> KeyedUnarchiver::uidArray(
    const BinaryPropertyListReader::Collection& dict, std::string_view key) {
    const auto ref = reader_->dictionaryValue(dict, key);
    return ref ? reader_->array(*ref) : std::nullopt;
}

ArchiveValue KeyedUnarchiver::decodeEntry(Ref ref, int depth) {
    using Type = BinaryPropertyListReader::Type;
    switch (reader_->type(ref)) {
        case Type::boolean:
            return ArchiveValue::boolean(*reader_->boolean(ref));
        case Type::integer:
            if (const auto i = reader_->integer(ref))
                return ArchiveValue::integer(*i);
            return {};
        case Type::real:
            if (const auto d = reader_->real(ref))
                return ArchiveValue::real(*d);
            return {};
        case Type::date:
            if (const auto d = reader_->date(ref))
                return ArchiveValue::date(ArchiveDate{*d});
            return {};
        // One text or data object is at most the file's size, so it is paid
        // for once it is made.
        case Type::asciiString:
        case Type::unicodeString:
            if (const auto s = reader_->string(ref); s && spend(textBytes(s->size())))
                return ArchiveValue::string(*s);
            return {};
        case Type::data:
            if (const auto d = reader_->data(ref);
                d && spend(sizeof(QByteArray) + static_cast<std::uint64_t>(d->size()))) {
                return ArchiveValue::data(*d);
            }
            return {};
        case Type::dictionary:
            break;
        default:
            return {};
    }
    const auto fields = reader_->dictionary(ref);
    if (!fields)
        return {};
    const auto classField = reader_->dictionaryValue(*fields, "$class");
    const auto classIndex = classField ? reader_->uid(*classField) : std::nullopt;
    if (!classIndex || *classIndex >= objects_->count())
        return {};
    using Kind = ArchivedClass::Kind;
    const ArchivedClass& archived = archivedClass(*classIndex);
    if (archived.kind == Kind::none)
        return {};

    if (archived.kind == Kind::date) {
        const auto time = reader_->dictionaryValue(*fields, "NS.time");
        const auto seconds = time ? reader_->real(*time) : std::nullopt;
        return seconds ? ArchiveValue::date(ArchiveDate{*seconds}) : ArchiveValue();
    }
    if (archived.kind == Kind::array) {
        const auto items = uidArray(*fields, "NS.objects");
        if (!items || !spend(items->count() * sizeof(ArchiveValue)))
            return {};
        ArchiveArray array;
        array.reserve(items->count());
        for (std::uint64_t i = 0; i < items->count(); ++i) {
            const auto item = items->item(i);
            if (!item)
                return {};
            array.push_back(valueOf(*item, depth + 1));
        }
        return ArchiveValue::array(std::move(array));
    }
    if (archived.kind == Kind::dictionary) {
        const auto keys = uidArray(*fields, "NS.keys");
        const auto values = uidArray(*fields, "NS.objects");
        if (!keys || !values || keys->count() != values->count() ||
            !spend(keys->count() * sizeof(ArchiveDictionary::value_type))) {
            return {};
        }
        ArchiveDictionary dictionary;
        dictionary.reserve(keys->count());
        // One entry whose reference points nowhere is that entry lost, not
        // the dictionary: its key or value decodes as absent, for the reader
        // to skip.
        for (std::uint64_t i = 0; i < keys->count(); ++i) {
            const auto k = keys->item(i);
            const auto v = values->item(i);
            dictionary.emplace_back(k ? valueOf(*k, depth + 1) : ArchiveValue(),
                                    v ? valueOf(*v, depth + 1) : ArchiveValue());
        }
        return ArchiveValue::dictionary(std::move(dictionary));
    }
    // The entry stays where it is while the factory decodes and the table
    // takes in the classes it meets (a map's elements never move).
    KeyedDecoder decoder(*this, *fields, depth + 1);
    auto object = archived.factory(decoder);
    return object ? ArchiveValue::object(std::move(object)) : ArchiveValue();
}

const KeyedUnarchiver::ArchivedClass& KeyedUnarchiver::archivedClass(std::uint64_t classIndex) {
    auto known = archivedClasses_.find(classIndex);
    if (known != archivedClasses_.end())
        return known->second;
    using Kind = ArchivedClass::Kind;
    ArchivedClass archived;
    const auto classRef = objects_->item(classIndex);
    const auto classDict = classRef ? reader_->dictionary(*classRef) : std::nullopt;
    const auto nameRef =
        classDict ? reader_->dictionaryValue(*classDict, "$classname") : std::nullopt;
    if (const auto className = nameRef ? reader_->string(*nameRef) : std::nullopt) {
        if (*className == QLatin1String("NSDate")) {
            archived.kind = Kind::date;
        } else if (*className == QLatin1String("NSArray") ||
                   *className == QLatin1String("NSMutableArray")) {
            archived.kind = Kind::array;
        } else if (*className == QLatin1String("NSDictionary") ||
                   *className == QLatin1String("NSMutableDictionary")) {
            archived.kind = Kind::dictionary;
        } else if (const auto factory = classes_.constFind(*className);
                   factory != classes_.constEnd()) {
            archived.kind = Kind::registered;
            archived.factory = *factory;
        }
    }
    return archivedClasses_.emplace(classIndex, std::move(archived)).first->second;
}

}  // namespace vorla
