#include "platform/archive/KeyedUnarchiver.h"

#include <QFile>

#include <algorithm>

namespace vorla {

namespace {

// A well-formed archive spends far more than this many bytes of file on each
// array or dictionary entry (a reference, a UID object, the entry's object),
// so this bound never limits a real archive but keeps a file whose entries
// all point at the same few objects from making the decoder allocate far
// more than the file's size.
constexpr std::uint64_t bytesPerEntry = 16;
constexpr std::uint64_t minimumEntryBudget = 4096;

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
    if (!reader_->isValid())
        return {};
    entryBudget_ = reader_->byteSize() / bytesPerEntry + minimumEntryBudget;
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
    // the file); decoded values are kept only for the entries reached.
    slots_.assign(objects_->count(), unseen);
    return objectAt(*rootIndex, 0);
}

bool KeyedUnarchiver::takeFromBudget(std::uint64_t entries) {
    if (entries > entryBudget_)
        return false;
    entryBudget_ -= entries;
    return true;
}

ArchiveValue KeyedUnarchiver::valueOf(Ref ref, int depth) {
    using Type = BinaryPropertyListReader::Type;
    switch (reader_->type(ref)) {
        case Type::uid:
            if (const auto index = reader_->uid(ref))
                return objectAt(*index, depth);
            return {};
        case Type::boolean:
        case Type::integer:
        case Type::real:
            return decodeEntry(ref, depth);
        default:
            return {};
    }
}

ArchiveValue KeyedUnarchiver::objectAt(std::uint64_t index, int depth) {
    if (index == 0)
        return ArchiveValue::null();
    if (!objects_ || index >= objects_->count() || depth > maximumDepth)
        return {};
    std::uint32_t& slot = slots_[index];
    if (slot == decoding)
        return {};
    if (slot != unseen)
        return decoded_[slot - firstValue];
    const auto ref = objects_->item(index);
    if (!ref)
        return {};
    slot = decoding;
    ArchiveValue value = decodeEntry(*ref, depth);
    slot = static_cast<std::uint32_t>(decoded_.size()) + firstValue;
    decoded_.push_back(value);
    return value;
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
        case Type::asciiString:
        case Type::unicodeString:
            if (const auto s = reader_->string(ref))
                return ArchiveValue::string(*s);
            return {};
        case Type::data:
            if (const auto d = reader_->data(ref))
                return ArchiveValue::data(*d);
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
    const auto classRef = objects_->item(*classIndex);
    const auto classDict = classRef ? reader_->dictionary(*classRef) : std::nullopt;
    const auto nameRef =
        classDict ? reader_->dictionaryValue(*classDict, "$classname") : std::nullopt;
    const auto className = nameRef ? reader_->string(*nameRef) : std::nullopt;
    if (!className)
        return {};

    if (*className == QLatin1String("NSDate")) {
        const auto time = reader_->dictionaryValue(*fields, "NS.time");
        const auto seconds = time ? reader_->real(*time) : std::nullopt;
        return seconds ? ArchiveValue::date(ArchiveDate{*seconds}) : ArchiveValue();
    }
    if (*className == QLatin1String("NSArray") || *className == QLatin1String("NSMutableArray")) {
        const auto items = uidArray(*fields, "NS.objects");
        if (!items || !takeFromBudget(items->count()))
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
    if (*className == QLatin1String("NSDictionary") ||
        *className == QLatin1String("NSMutableDictionary")) {
        const auto keys = uidArray(*fields, "NS.keys");
        const auto values = uidArray(*fields, "NS.objects");
        if (!keys || !values || keys->count() != values->count() ||
            !takeFromBudget(2 * keys->count())) {
            return {};
        }
        ArchiveDictionary dictionary;
        dictionary.reserve(keys->count());
        for (std::uint64_t i = 0; i < keys->count(); ++i) {
            const auto k = keys->item(i);
            const auto v = values->item(i);
            if (!k || !v)
                return {};
            dictionary.emplace_back(valueOf(*k, depth + 1), valueOf(*v, depth + 1));
        }
        return ArchiveValue::dictionary(std::move(dictionary));
    }
    const auto factory = classes_.constFind(*className);
    if (factory == classes_.constEnd())
        return {};
    KeyedDecoder decoder(*this, *fields, depth + 1);
    auto object = (*factory)(decoder);
    return object ? ArchiveValue::object(std::move(object)) : ArchiveValue();
}

}  // namespace vorla
