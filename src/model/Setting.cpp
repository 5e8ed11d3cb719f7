#include "model/Setting.h"

#include <algorithm>

namespace vorla {

namespace {

// A function-local registry, so that the table's rows can list themselves
// during static initialisation in any order of the translation units.
struct Registry {
    std::mutex mutex;
    std::vector<const SettingDescription*> settings;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

SettingDescription::SettingDescription(const char* key) : key_(key) {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    all.settings.push_back(this);
}

SettingDescription::~SettingDescription() {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    std::erase(all.settings, this);
}

std::vector<const SettingDescription*> SettingDescription::allSettings() {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    return all.settings;
}

}  // namespace vorla
