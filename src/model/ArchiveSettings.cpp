#include "model/ArchiveSettings.h"

#include "model/DefaultsFlag.h"

namespace vorla::ArchiveSettings {

namespace {
DefaultsFlag storeHistoryFlag("storeHistory", true);
}

bool storeHistory() {
    return storeHistoryFlag.value();
}
void setStoreHistory(bool store) {
    storeHistoryFlag.set(store);
}

}  // namespace vorla::ArchiveSettings
