#pragma once
// storeHistory: whether the history of viewed images is kept in
// "history.plist". Read once, on first use, from the user-defaults key
// "storeHistory" (true when the key has no value); the settings screen writes
// the key and this value. Safe from any thread.

namespace vorla::ArchiveSettings {

bool storeHistory();
void setStoreHistory(bool store);

}  // namespace vorla::ArchiveSettings
