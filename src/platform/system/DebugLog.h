#pragma once
// Diagnostic messages (timings, state changes, counts). The shipped build writes
// nothing unless the environment variable VORLA_DEBUG is set; the test build
// writes to standard error; so does any build run with VORLA_TEST set. Each
// message is one line (inner line breaks become spaces). Safe from any thread.

#include <QString>

#include <string_view>

namespace vorla {

// Whether this run writes the log; decided once, on the first call.
bool debugLogEnabled();
// The rule behind it: the test build, or VORLA_DEBUG or VORLA_TEST set.
bool debugLogEnabled(bool isTestBuild, bool debugVariableSet, bool testVariableSet);
void debugLog(const QString& message);
void debugLog(std::string_view message);
// Text literals, which would otherwise fit both of the above.
void debugLog(const char* message);

}  // namespace vorla
