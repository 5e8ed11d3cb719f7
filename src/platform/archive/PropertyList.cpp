/*
 * Turns a PropertyList tree into binary property list bytes and back. Writing walks the tree depth
 * first and hands each part to one BinaryPropertyListWriter, whose references tie parents to
 * children. Reading starts at the top object and builds values recursively, with one budget and
 * one set of path marks shared by the whole run. A part that cannot be read makes the whole result
 * none, so callers never get a partial list.
 */
#include "platform/archive/PropertyList.h"

#include "platform/archive/BinaryPropertyListReader.h"
#include "platform/archive/BinaryPropertyListWriter.h"

#include <vector>

namespace vorla {

namespace {

using Ref = BinaryPropertyListWriter::Ref;

// Children are written before their container, because addArray and addDictionary take the
// references that the children's own calls returned. The recursion has no depth check of its own,
// whereas reading stops at maximumDepth.
Ref write(BinaryPropertyListWriter& writer, const PropertyList& value) {
    if (const bool* b = value.toBool())
        return writer.addBool(*b);
    if (const long long* i = value.toInteger())
        return writer.addInteger(*i);
    if (const double* d = value.toReal())
        return writer.addReal(*d);
    if (const QString* s = value.toString())
        return writer.addString(*s);
    if (const QByteArray* data = value.toData()) {
        return writer.addData(*data);
    }
    if (const PropertyList::Array* array = value.toArray()) {
        std::vector<Ref> items;
        items.reserve(array->size());
        for (const PropertyList& item : *array)
            items.push_back(write(writer, item));
        return writer.addArray(items);
    }
    // Dereferenced without a test: a value that reaches this line must hold a dictionary, so any
    // further kind needs its own branch above.
    const PropertyList::Dictionary& dictionary = *value.toDictionary();
    std::vector<Ref> keys;
    std::vector<Ref> values;
    // Keys and values are parallel lists: index i in both makes one entry, so each pass must push
    // to both.
    for (const auto& [k, v] : dictionary) {
        keys.push_back(writer.addString(k));
        values.push_back(write(writer, v));
    }
    return writer.addDictionary(keys, values);
}

// A plain property list has no identity: a part that the file refers to from
// many places is made again at each of them. So everything made (values,
// entries, the bytes of texts and data) is paid for from one budget
// proportional to the data's size, and a list that needs more does not decode.
constexpr std::uint64_t budgetPerByte = 32;
// Keeps short lists from being refused: 100 bytes of data get 100 * 32 + 65536 = 68736 bytes to
// spend.
constexpr std::uint64_t fixedBudget = 64 * 1024;

std::uint64_t textBytes(qsizetype length) {
    return sizeof(QString) + 2 * static_cast<std::uint64_t>(length);
}

class Reader {
  public:
    explicit Reader(const BinaryPropertyListReader& plist)
        : plist_(plist),
          onPath_(plist.objectCount(), false),
          budget_(plist.byteSize() * budgetPerByte + fixedBudget) {}

    std::optional<PropertyList> read(BinaryPropertyListReader::Ref ref, int depth) {
        using Type = BinaryPropertyListReader::Type;
        // The top object is at depth 0, so a value at exactly maximumDepth is still read. Every
        // value pays for itself here, before its type is known.
        if (depth > PropertyList::maximumDepth || !spend(sizeof(PropertyList)))
            return std::nullopt;
        switch (plist_.type(ref)) {
            case Type::boolean:
                return PropertyList::boolean(*plist_.boolean(ref));
            case Type::integer:
                if (auto i = plist_.integer(ref))
                    return PropertyList::integer(*i);
                return std::nullopt;
            case Type::real:
                if (auto d = plist_.real(ref))
                    return PropertyList::real(*d);
                return std::nullopt;
            // One text or data object is at most the data's size, so it is
            // paid for once it is made.
            case Type::asciiString:
            case Type::unicodeString:
                if (auto s = plist_.string(ref); s && spend(textBytes(s->size())))
                    return PropertyList::string(*s);
                return std::nullopt;
            case Type::data:
                if (auto d = plist_.data(ref);
                    d && spend(sizeof(QByteArray) + static_cast<std::uint64_t>(d->size()))) {
                    return PropertyList::data(*d);
                }
                return std::nullopt;
            case Type::array:
                return readContainer(ref, depth, false);
            case Type::dictionary:
                return readContainer(ref, depth, true);
            // Dates and UIDs end up here too, and one of them anywhere fails the whole list.
            default:
                return std::nullopt;
        }
    }

  private:
    std::optional<PropertyList> readContainer(BinaryPropertyListReader::Ref ref, int depth,
                                              bool isDictionary) {
        const auto c = isDictionary ? plist_.dictionary(ref) : plist_.array(ref);
        const std::uint64_t entryBytes =
            isDictionary ? sizeof(PropertyList::Dictionary::value_type) : sizeof(PropertyList);
        // Dividing the budget avoids a product that could overflow with a huge count from the
        // file. With 1000 bytes left and 24 per entry, 41 entries pass and 42 are refused, before
        // reserve allocates anything.
        if (!c || onPath_[ref] || c->count() > budget_ / entryBytes)
            return std::nullopt;
        budget_ -= c->count() * entryBytes;
        // Marks only the containers being read between the top and here. Meeting one again is a
        // cycle; a container referred to twice side by side is fine, since its mark is cleared on
        // every way out.
        onPath_[ref] = true;
        std::optional<PropertyList> result;
        if (isDictionary) {
            PropertyList::Dictionary dictionary;
            dictionary.reserve(c->count());
            for (std::uint64_t i = 0; i < c->count(); ++i) {
                const auto k = c->key(i);
                const auto v = c->value(i);
                auto key = k ? plist_.string(*k) : std::nullopt;
                // A key that the budget cannot cover is treated like an unreadable one, and its
                // value is then not read.
                if (key && !spend(textBytes(key->size())))
                    key.reset();
                auto value = key && v ? read(*v, depth + 1) : std::nullopt;
                if (!key || !value) {
                    onPath_[ref] = false;
                    return std::nullopt;
                }
                dictionary.emplace_back(*key, std::move(*value));
            }
            result = PropertyList::dictionary(std::move(dictionary));
        } else {
            PropertyList::Array array;
            array.reserve(c->count());
            for (std::uint64_t i = 0; i < c->count(); ++i) {
                const auto item = c->item(i);
                auto value = item ? read(*item, depth + 1) : std::nullopt;
                if (!value) {
                    onPath_[ref] = false;
                    return std::nullopt;
                }
                array.push_back(std::move(*value));
            }
            result = PropertyList::array(std::move(array));
        }
        onPath_[ref] = false;
        return result;
    }

    // Comparing before subtracting keeps the unsigned budget from wrapping. A refusal is not
    // remembered; it ends the run because each caller returns none.
    bool spend(std::uint64_t bytes) {
        if (bytes > budget_)
            return false;
        budget_ -= bytes;
        return true;
    }

    const BinaryPropertyListReader& plist_;
    std::vector<bool> onPath_;
    std::uint64_t budget_;
};

}  // namespace

// Searches in order, so the first of duplicate keys wins. The result points into this value's own
// dictionary and is null for a missing key or any other kind of value.
const PropertyList* PropertyList::value(const QString& key) const {
    const Dictionary* dictionary = toDictionary();
    if (!dictionary)
        return nullptr;
    for (const auto& [k, v] : *dictionary) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

QByteArray PropertyList::binaryData() const {
    BinaryPropertyListWriter writer;
    const Ref top = write(writer, *this);
    return writer.finish(top);
}

std::optional<PropertyList> PropertyList::fromBinaryData(const QByteArray& data) {
    const BinaryPropertyListReader plist(data);
    if (!plist.isValid())
        return std::nullopt;
    // Reader keeps a reference to plist, which therefore has to outlive it.
    Reader reader(plist);
    return reader.read(plist.topObject(), 0);
}

}  // namespace vorla
