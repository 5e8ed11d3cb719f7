/*
 * Forwards the history switch to Settings::storeHistory and keeps no copy of its own.
 */
#include "model/ArchiveSettings.h"

#include "model/Settings.h"

namespace vorla::ArchiveSettings {

bool storeHistory() {
    return Settings::storeHistory.value();
}
void setStoreHistory(bool store) {
    Settings::storeHistory.set(store);
}

}  // namespace vorla::ArchiveSettings
