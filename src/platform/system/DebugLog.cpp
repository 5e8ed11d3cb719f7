#include "DebugLog.h"

#include <QByteArray>

#include <cstdio>
#include <mutex>
#include <string>

namespace vorla {

namespace {

constexpr bool testBuild =
#ifdef VORLA_TEST_BUILD
    true;
#else
    false;
#endif

std::mutex& outputMutex() {
    static std::mutex mutex;
    return mutex;
}

void writeLine(std::string line) {
    // A message is one line, so that messages of several threads never mix
    // and a reader can split the log at line ends.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    line.push_back('\n');
    std::lock_guard lock(outputMutex());
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

bool debugLogEnabled(bool isTestBuild, bool debugVariableSet, bool testVariableSet) {
    return isTestBuild || debugVariableSet || testVariableSet;
}

bool debugLogEnabled() {
    // Decided once: the call sits in loops, and the environment of a run does
    // not change its mind halfway.
    static const bool enabled = debugLogEnabled(testBuild, qEnvironmentVariableIsSet("VORLA_DEBUG"),
                                                qEnvironmentVariableIsSet("VORLA_TEST"));
    return enabled;
}

void debugLog(const QString& message) {
    if (!debugLogEnabled())
        return;
    writeLine(message.toStdString());
}

void debugLog(std::string_view message) {
    if (!debugLogEnabled())
        return;
    writeLine(std::string(message));
}

void debugLog(const char* message) {
    debugLog(std::string_view(message ? message : ""));
}

}  // namespace vorla
