/*
 * Builds the child's environment from the benchmark's own, then spawns the program with its stderr
 * on a pipe. The child's pid, the pipe's read end and the start time go back to the caller, who
 * must reap the child and close the descriptor.
 */
#include "ProgramProcess.h"

#include <QFile>

#include <fcntl.h>
#include <spawn.h>

#include <cstdio>

extern char** environ;

namespace vorla::bench {

std::optional<StartedProgram> startProgram(const QString& program, const StartFixture& fixture,
                                           const std::vector<QByteArray>& extraVariables) {
    QByteArray path = QFile::encodeName(program);
    const auto setHere = [&](const QByteArray& entry) {
        // GLIBC_TUNABLES is only dropped here: the child has it only when extraVariables brings
        // it.
        for (const char* name : {"VORLA_LIBRARY=", "XDG_DATA_HOME=", "VORLA_SETTINGS=",
                                 "GLIBC_TUNABLES=", "VORLA_DEBUG="}) {
            if (entry.startsWith(name))
                return true;
        }
        for (const QByteArray& extra : extraVariables) {
            // Compares names up to and including '=', so an extra "A=1" replaces "A=2" but leaves
            // "AB=2".
            if (entry.startsWith(extra.left(extra.indexOf('=') + 1)))
                return true;
        }
        return false;
    };
    std::vector<QByteArray> variables;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!setHere(entry))
            variables.push_back(entry);
    }
    variables.push_back("VORLA_LIBRARY=" + QFile::encodeName(fixture.folder));
    variables.push_back("XDG_DATA_HOME=" + QFile::encodeName(fixture.data));
    variables.push_back("VORLA_SETTINGS=" + QFile::encodeName(fixture.settings));
    // The log's lines name the stages (a few dozen lines in a start).
    variables.push_back("VORLA_DEBUG=1");
    variables.insert(variables.end(), extraVariables.begin(), extraVariables.end());
    // These pointers reach into the strings of variables, which must stay unchanged until the
    // spawn.
    std::vector<char*> envp;
    for (QByteArray& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    char* argv[] = {path.data(), nullptr};

    int log[2];
    // Both ends close at the child's exec; only the copy on stderr, which dup2 makes without the
    // flag, survives.
    if (pipe2(log, O_CLOEXEC) != 0) {
        std::printf("program: no pipe for its log\n");
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, log[1], STDERR_FILENO);
    StartedProgram started;
    // Taken before the spawn, so stage times include creating the process.
    started.execAt = nowMs();
    const int spawned =
        posix_spawn(&started.pid, path.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(log[1]);
    if (spawned != 0) {
        ::close(log[0]);
        std::printf("program: cannot start %s\n", path.constData());
        return std::nullopt;
    }
    started.logFd = log[0];
    return started;
}

}  // namespace vorla::bench
