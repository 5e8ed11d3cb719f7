#pragma once
// A plain property list value (Booleans, integers, reals, texts, data, arrays
// and dictionaries with text keys) and its binary form, as the platform's
// property-list encoder and decoder give it. Decoding is defensive like the
// keyed unarchiver's: nesting is limited, a reference cycle, a bad reference
// or a non-text dictionary key makes the whole list unreadable, and so does a
// list that would make more than a budget proportional to the data's size
// (values, entries and the bytes of texts and data, counted again wherever a
// shared part is referenced).
//
// Values are immutable once built and may be read on any thread.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace vorla {

class PropertyList {
  public:
    using Array = std::vector<PropertyList>;
    using Dictionary = std::vector<std::pair<QString, PropertyList>>;

    static constexpr int maximumDepth = 64;

    PropertyList() : value_(false) {}
    static PropertyList boolean(bool v) { return PropertyList(v); }
    static PropertyList integer(long long v) { return PropertyList(v); }
    static PropertyList real(double v) { return PropertyList(v); }
    static PropertyList string(const QString& v) { return PropertyList(v); }
    static PropertyList data(const QByteArray& v) { return PropertyList(v); }
    static PropertyList array(Array v) {
        return PropertyList(std::make_shared<const Array>(std::move(v)));
    }
    static PropertyList dictionary(Dictionary v) {
        return PropertyList(std::make_shared<const Dictionary>(std::move(v)));
    }

    const bool* toBool() const { return std::get_if<bool>(&value_); }
    const long long* toInteger() const { return std::get_if<long long>(&value_); }
    const double* toReal() const { return std::get_if<double>(&value_); }
    const QString* toString() const { return std::get_if<QString>(&value_); }
    const QByteArray* toData() const { return std::get_if<QByteArray>(&value_); }
    const Array* toArray() const {
        const auto* p = std::get_if<std::shared_ptr<const Array>>(&value_);
        return p ? p->get() : nullptr;
    }
    const Dictionary* toDictionary() const {
        const auto* p = std::get_if<std::shared_ptr<const Dictionary>>(&value_);
        return p ? p->get() : nullptr;
    }
    // The value under `key` of a dictionary; none when this is not a
    // dictionary or has no such key.
    const PropertyList* value(const QString& key) const;

    // The binary property list ("bplist00") of this value.
    QByteArray binaryData() const;
    // The value in `data` (binary form); none when it does not decode.
    static std::optional<PropertyList> fromBinaryData(const QByteArray& data);

  private:
    using Storage = std::variant<bool, long long, double, QString, QByteArray,
                                 std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>>;
    template <class T>
    explicit PropertyList(T v) : value_(std::move(v)) {}

    Storage value_;
};

}  // namespace vorla
