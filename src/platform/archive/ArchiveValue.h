#pragma once
// The values a keyed archive holds: the null object, Booleans, integers,
// reals, texts, data, dates, arrays, dictionaries and objects of archivable
// classes. A value of an archivable class is shared by reference; the archive
// stores it once however often it occurs. Arrays and dictionaries are
// immutable once made, so values may be copied and read on any thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cmath>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace vorla {

class KeyedEncoder;

// An object that a keyed archive can hold. Subclasses name their archived
// class and write their fields; decoding goes through the factory registered
// with the unarchiver under that class name.
class KeyedCodable {
  public:
    virtual ~KeyedCodable() = default;
    // The module-qualified class name stored in the archive.
    virtual QString archiveClassName() const = 0;
    virtual void encode(KeyedEncoder& coder) const = 0;
};

// A point in time as seconds since 2001-01-01 00:00:00 UTC, stored bit-exact.
struct ArchiveDate {
    double secondsSinceReferenceDate = 0;
    bool operator==(const ArchiveDate&) const = default;

    static constexpr qint64 referenceDateMSecsSinceEpoch = 978307200000;

    // Millisecond times (QDateTime's precision) survive the trip through the
    // double and back exactly.
    static ArchiveDate fromDateTime(const QDateTime& date) {
        return {static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMSecsSinceEpoch) /
                1000.0};
    }
    // None for a value that is not a usable time (not finite, or beyond the
    // years QDateTime can hold).
    std::optional<QDateTime> toDateTime() const {
        const double ms = secondsSinceReferenceDate * 1000.0;
        if (!std::isfinite(ms) || std::fabs(ms) > 1e17)
            return std::nullopt;
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(
            std::llround(ms) + referenceDateMSecsSinceEpoch, Qt::UTC);
        if (!date.isValid())
            return std::nullopt;
        return date;
    }
};

struct ArchiveNull {
    bool operator==(const ArchiveNull&) const = default;
};

class ArchiveValue;
using ArchiveArray = std::vector<ArchiveValue>;
using ArchiveDictionary = std::vector<std::pair<ArchiveValue, ArchiveValue>>;

class ArchiveValue {
  public:
    // The absent value: nothing usable was stored (or decoded).
    ArchiveValue() = default;

    static ArchiveValue null() { return ArchiveValue(ArchiveNull{}); }
    static ArchiveValue boolean(bool v) { return ArchiveValue(v); }
    static ArchiveValue integer(long long v) { return ArchiveValue(v); }
    static ArchiveValue real(double v) { return ArchiveValue(v); }
    static ArchiveValue string(const QString& v) { return ArchiveValue(v); }
    static ArchiveValue data(const QByteArray& v) { return ArchiveValue(v); }
    static ArchiveValue date(ArchiveDate v) { return ArchiveValue(v); }
    static ArchiveValue array(ArchiveArray v) {
        return ArchiveValue(std::make_shared<const ArchiveArray>(std::move(v)));
    }
    static ArchiveValue dictionary(ArchiveDictionary v) {
        return ArchiveValue(std::make_shared<const ArchiveDictionary>(std::move(v)));
    }
    static ArchiveValue object(std::shared_ptr<KeyedCodable> v) {
        return v ? ArchiveValue(std::move(v)) : null();
    }

    bool isAbsent() const { return std::holds_alternative<std::monostate>(value_); }
    bool isNull() const { return std::holds_alternative<ArchiveNull>(value_); }
    const bool* toBool() const { return std::get_if<bool>(&value_); }
    const long long* toInteger() const { return std::get_if<long long>(&value_); }
    const double* toReal() const { return std::get_if<double>(&value_); }
    const QString* toString() const { return std::get_if<QString>(&value_); }
    const QByteArray* toData() const { return std::get_if<QByteArray>(&value_); }
    const ArchiveDate* toDate() const { return std::get_if<ArchiveDate>(&value_); }
    const ArchiveArray* toArray() const {
        const auto* p = std::get_if<std::shared_ptr<const ArchiveArray>>(&value_);
        return p ? p->get() : nullptr;
    }
    const ArchiveDictionary* toDictionary() const {
        const auto* p = std::get_if<std::shared_ptr<const ArchiveDictionary>>(&value_);
        return p ? p->get() : nullptr;
    }
    const std::shared_ptr<KeyedCodable>* toObject() const {
        return std::get_if<std::shared_ptr<KeyedCodable>>(&value_);
    }
    // The object when it is of class T (or derived from it), else none.
    template <class T>
    std::shared_ptr<T> objectAs() const {
        const auto* p = toObject();
        return p ? std::dynamic_pointer_cast<T>(*p) : nullptr;
    }

    // The same for a class that no class derives from: an exact type test in
    // place of the search through the class tree (a keyed archive's records
    // are asked for 100,000 at a time).
    template <class T>
    std::shared_ptr<T> objectOfFinalClass() const {
        static_assert(std::is_final_v<T>, "only a final class is found by its exact type");
        const auto* p = toObject();
        const KeyedCodable* object = p ? p->get() : nullptr;
        if (!object || typeid(*object) != typeid(T))
            return nullptr;
        return std::static_pointer_cast<T>(*p);
    }

  private:
    using Storage =
        std::variant<std::monostate, ArchiveNull, bool, long long, double, QString, QByteArray,
                     ArchiveDate, std::shared_ptr<const ArchiveArray>,
                     std::shared_ptr<const ArchiveDictionary>, std::shared_ptr<KeyedCodable>>;
    template <class T>
    explicit ArchiveValue(T v) : value_(std::move(v)) {}

    Storage value_;
};

}  // namespace vorla
