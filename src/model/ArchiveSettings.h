#pragma once
// storeHistory: whether the history of viewed images is kept in
// "history.plist": the read-once setting Settings::storeHistory
// (model/Settings.h); the settings screen writes the key and this value. Safe
// from any thread.

namespace vorla::ArchiveSettings {

bool storeHistory();
void setStoreHistory(bool store);

}  // namespace vorla::ArchiveSettings
