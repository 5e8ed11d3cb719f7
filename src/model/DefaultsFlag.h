#pragma once
// An application-wide Boolean setting read once, on first use, from a
// user-defaults key (`fallback` when the key has no value) and then kept in
// memory; the settings screen writes the key and this value together. Safe
// from any thread.

#include "platform/system/UserDefaults.h"

#include <QString>

#include <atomic>
#include <mutex>

namespace vorla {

class DefaultsFlag {
  public:
    DefaultsFlag(const char* key, bool fallback) : key_(key), fallback_(fallback) {}

    bool value() {
        load();
        return value_.load();
    }
    void set(bool value) {
        load();
        value_.store(value);
    }

  private:
    void load() {
        std::call_once(loaded_, [this] {
            UserDefaults& defaults = UserDefaults::standard();
            const QString key = QString::fromLatin1(key_);
            value_.store(defaults.hasObjectForKey(key) ? defaults.boolForKey(key) : fallback_);
        });
    }

    const char* key_;
    bool fallback_;
    std::once_flag loaded_;
    std::atomic<bool> value_{false};
};

}  // namespace vorla
