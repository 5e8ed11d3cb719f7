#pragma once
// The two kinds of user-defaults setting that the table in model/Settings.h
// declares, one object per key:
//
// - LiveSetting<T>: read from the store at every use (`read`), written where it
//   is used (`write`).
// - OnceSetting<T>: an application-wide value read from the store once, on
//   first use, and kept for the rest of the run (`value`). Afterwards only
//   assignments change it: `set` assigns the value alone, `store` writes the
//   key and assigns the value in one step (what the settings screens do), and
//   `write` writes the key alone (what takes effect at the next start).
//
// Reading a key: when the store holds no object under it, or the stored value
// fails the key's check, the default stands. Otherwise the store's typed
// reader of T gives the value (it converts: "2" reads as 2, 1 as true), except
// for text: a stored value that is not text counts as absent.
//
// T is bool, long long, double, float (kept as a double in the store) or
// QString. Every member is safe from any thread; the first use of a
// OnceSetting from several threads at once reads the store once.

#include "platform/system/UserDefaults.h"

#include <QString>

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace vorla {

// The check of a stored value: false makes the value count as absent.
template <typename T>
using SettingCheck = bool (*)(const T&);

// A check for integers: the value lies in [low, high].
template <long long low, long long high>
bool inRange(const long long& value) {
    return value >= low && value <= high;
}

// A check for floating-point values: NaN and the infinities count as absent.
template <typename T>
bool isFinite(const T& value) {
    return std::isfinite(value);
}

// What every setting answers, whatever its type; the table's rows list
// themselves in `allSettings()`.
class SettingDescription {
  public:
    SettingDescription(const SettingDescription&) = delete;
    SettingDescription& operator=(const SettingDescription&) = delete;

    QString key() const { return QString::fromLatin1(key_); }
    virtual bool defaultPassesCheck() const = 0;

    // Every setting object that exists now: the table's rows, for the whole
    // run, and any a test makes for as long as it lives.
    static std::vector<const SettingDescription*> allSettings();

  protected:
    explicit SettingDescription(const char* key);
    virtual ~SettingDescription();

  private:
    const char* key_;
};

template <typename T>
class SettingKey : public SettingDescription {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, long long> ||
                      std::is_same_v<T, double> || std::is_same_v<T, float> ||
                      std::is_same_v<T, QString>,
                  "a setting holds bool, long long, double, float or QString");

  public:
    SettingKey(const char* key, T fallback, SettingCheck<T> check = nullptr)
        : SettingDescription(key), fallback_(std::move(fallback)), check_(check) {}

    const T& fallback() const { return fallback_; }
    bool defaultPassesCheck() const override { return !check_ || check_(fallback_); }

    bool isPresent(const UserDefaults& defaults = UserDefaults::standard()) const {
        return defaults.hasObjectForKey(key());
    }
    // The stored value, when there is one that passes the check.
    std::optional<T> stored(const UserDefaults& defaults = UserDefaults::standard()) const {
        const QString name = key();
        if (!defaults.hasObjectForKey(name))
            return std::nullopt;
        std::optional<T> value;
        if constexpr (std::is_same_v<T, bool>) {
            value = defaults.boolForKey(name);
        } else if constexpr (std::is_same_v<T, long long>) {
            value = defaults.integerForKey(name);
        } else if constexpr (std::is_same_v<T, double>) {
            value = defaults.doubleForKey(name);
        } else if constexpr (std::is_same_v<T, float>) {
            value = static_cast<float>(defaults.doubleForKey(name));
        } else {
            const QVariant object = defaults.objectForKey(name);
            if (object.typeId() == QMetaType::QString)
                value = object.toString();
        }
        if (value && check_ && !check_(*value))
            return std::nullopt;
        return value;
    }
    void write(const T& value, UserDefaults& defaults = UserDefaults::standard()) const {
        const QString name = key();
        if constexpr (std::is_same_v<T, bool>) {
            defaults.setBool(name, value);
        } else if constexpr (std::is_same_v<T, long long>) {
            defaults.setInteger(name, value);
        } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
            defaults.setDouble(name, value);
        } else {
            defaults.setString(name, value);
        }
    }
    void remove(UserDefaults& defaults = UserDefaults::standard()) const {
        defaults.removeObjectForKey(key());
    }

  private:
    T fallback_;
    SettingCheck<T> check_;
};

template <typename T>
class LiveSetting final : public SettingKey<T> {
  public:
    using SettingKey<T>::SettingKey;

    T read(const UserDefaults& defaults = UserDefaults::standard()) const {
        return this->stored(defaults).value_or(this->fallback());
    }
};

namespace setting_detail {

// The value of a OnceSetting once read: atomics for numbers and Booleans (the
// drawing code reads some of them every frame), a lock for text.
template <typename T, bool = std::is_arithmetic_v<T>>
class Slot {
  public:
    T get(const T& fallback) const {
        return present_.load(std::memory_order_acquire) ? value_.load(std::memory_order_relaxed)
                                                        : fallback;
    }
    void put(const std::optional<T>& value) {
        if (value)
            value_.store(*value, std::memory_order_relaxed);
        present_.store(value.has_value(), std::memory_order_release);
    }

  private:
    std::atomic<T> value_{};
    std::atomic<bool> present_{false};
};

template <typename T>
class Slot<T, false> {
  public:
    T get(const T& fallback) const {
        std::lock_guard lock(mutex_);
        return value_.value_or(fallback);
    }
    void put(const std::optional<T>& value) {
        std::lock_guard lock(mutex_);
        value_ = value;
    }

  private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

}  // namespace setting_detail

template <typename T>
class OnceSetting final : public SettingKey<T> {
  public:
    using SettingKey<T>::SettingKey;

    T value() const { return valueOr(this->fallback()); }
    // The value, with `fallback` standing in for the table's default when the
    // key was absent or failed its check at the first read and nothing was
    // assigned since (for a default known only at run time).
    T valueOr(const T& fallback) const {
        load();
        return slot_.get(fallback);
    }
    void set(const T& value) {
        load();
        slot_.put(value);
    }
    void store(const T& value) {
        this->write(value);
        set(value);
    }

  private:
    void load() const {
        std::call_once(loaded_, [this] { slot_.put(this->stored()); });
    }

    mutable std::once_flag loaded_;
    mutable setting_detail::Slot<T> slot_;
};

}  // namespace vorla
