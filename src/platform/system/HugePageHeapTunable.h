#pragma once
// The value of GLIBC_TUNABLES that puts glibc's heap on transparent huge
// pages, written in the subset of C and C++ that both compile: the program's
// launcher (app/Launcher.c) is C and links no library of ours, so that it
// execs the program before any of them is loaded, and every process of ours
// that starts itself again for the same heap (ProcessSetup.h) applies the
// same rule.

#include <stddef.h>
#include <string.h>

#define VORLA_HUGE_PAGE_HEAP_TUNABLE "glibc.malloc.hugetlb=1"

// Writes into `out` (`size` bytes) the value GLIBC_TUNABLES needs for a
// huge-page heap, given its `current` value (null when unset) and keeping
// what it already sets. Returns the length written; 0 when `current` already
// decides the heap's pages (a setting of the user's own is kept), and -1
// when `out` is too small (then nothing is written).
static inline int vorlaHugePageHeapTunables(const char* current, char* out, size_t size) {
    const char* tunable = VORLA_HUGE_PAGE_HEAP_TUNABLE;
    const size_t own = current == NULL ? 0 : strlen(current);
    if (own > 0 && strstr(current, "glibc.malloc.hugetlb=") != NULL)
        return 0;
    const size_t length = own + (own > 0 ? 1 : 0) + strlen(tunable);
    if (length + 1 > size)
        return -1;
    out[0] = '\0';
    if (own > 0) {
        memcpy(out, current, own);
        out[own] = ':';
        out[own + 1] = '\0';
    }
    strcat(out, tunable);
    return (int)length;
}
