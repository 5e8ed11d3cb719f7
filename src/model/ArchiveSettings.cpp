#include "model/ArchiveSettings.h"

#include "platform/system/UserDefaults.h"

#include <atomic>

namespace vorla::ArchiveSettings {

namespace {

std::atomic<bool>& value() {
    static std::atomic<bool> stored = [] {
        UserDefaults& defaults = UserDefaults::standard();
        const QString key = QStringLiteral("storeHistory");
        return !defaults.hasObjectForKey(key) || defaults.boolForKey(key);
    }();
    return stored;
}

}  // namespace

bool storeHistory() {
    return value().load();
}
void setStoreHistory(bool store) {
    value().store(store);
}

}  // namespace vorla::ArchiveSettings
