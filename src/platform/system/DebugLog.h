#pragma once
// Diagnostic messages (timings, state changes, counts). The shipped build writes
// nothing unless the environment variable VORLA_DEBUG is set; the test build
// writes to standard error. Safe from any thread.

#include <QString>

#include <string_view>

namespace vorla {

bool debugLogEnabled();
void debugLog(const QString& message);
void debugLog(std::string_view message);

}  // namespace vorla
