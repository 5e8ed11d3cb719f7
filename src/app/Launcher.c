// What a user starts as "vorla": sets glibc's tunable for a heap on
// transparent huge pages and execs the program beside it (vorla-program) with
// the same arguments. glibc reads its tunables only when a process starts; the
// program could start itself again with them (ProcessSetup.h), but by then it
// has loaded and relocated every library of Qt and of ours once for nothing,
// about a fifth of a second of its start. This launcher is C and links the C
// library alone, so it costs a fraction of a millisecond.
#include "platform/system/HugePageHeapTunable.h"

#include <errno.h>
#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// The file beside the launcher that it starts (a benchmark's launcher is
// built with its own).
#ifndef VORLA_LAUNCHED_PROGRAM
#define VORLA_LAUNCHED_PROGRAM "vorla-program"
#endif
static const char programName[] = VORLA_LAUNCHED_PROGRAM;

// Whether messages are to be German: the first of the variables that decide
// the messages' language, as gettext reads them.
static int germanMessages(void) {
    const char* variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (size_t i = 0; i < sizeof variables / sizeof variables[0]; ++i) {
        const char* value = getenv(variables[i]);
        if (value != NULL && *value != '\0')
            return strncmp(value, "de", 2) == 0;
    }
    return 0;
}

static int cannotStart(const char* program, int error) {
    // The C library's own text of the error, in the user's language where it
    // has one.
    setlocale(LC_ALL, "");
    fprintf(stderr,
            germanMessages() ? "vorla: %s kann nicht gestartet werden (%s)\n"
                             : "vorla: cannot start %s (%s)\n",
            program, strerror(error));
    return 127;
}

int main(int argc, char** argv) {
    (void)argc;
#ifdef VORLA_LAUNCH_TIME_VARIABLE
    // A benchmark that times the start from the launcher's exec on.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char launched[32];
    snprintf(launched, sizeof launched, "%lld",
             (long long)now.tv_sec * 1000000000LL + (long long)now.tv_nsec);
    setenv(VORLA_LAUNCH_TIME_VARIABLE, launched, 1);
#endif
    // The program lies beside the launcher's own binary, wherever it was
    // installed or linked from.
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || (size_t)length >= sizeof program)
        return cannotStart(programName, length <= 0 ? errno : ENAMETOOLONG);
    program[length] = '\0';
    char* slash = strrchr(program, '/');
    if (slash == NULL || (size_t)(slash + 1 - program) + sizeof programName > sizeof program)
        return cannotStart(programName, ENAMETOOLONG);
    memcpy(slash + 1, programName, sizeof programName);

    // Should this fail, the program starts itself again with the tunable.
    const char* current = getenv("GLIBC_TUNABLES");
    char tunables[4096];
    if (vorlaHugePageHeapTunables(current, tunables, sizeof tunables) > 0)
        setenv("GLIBC_TUNABLES", tunables, 1);
    // The arguments as given, the first included: the desktop knows the
    // window by its name.
    execv(program, argv);
    return cannotStart(program, errno);
}
