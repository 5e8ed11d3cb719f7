#pragma once
// What every process of ours sets first, before other work: the program, its
// tests, benchmarks and tools, so that each measures and behaves as the
// program does. Call setUpProcess() at the top of main (the test entry does it
// for every test process).
//
// - BLAS runs on the calling thread only (blasThreadCount): the sorter and the
//   feature projection call it from their own worker threads on small
//   matrices, where OpenBLAS's threads would only spin beside them and slow
//   every call down.
//
// - glibc's heap keeps freed buffers of decoded photos (about 10 MB at screen
//   size, 12 MB a plane of a 12-megapixel decode) for the next photo
//   (mmapThresholdBytes): by default each is mapped afresh, and the kernel
//   zeroes its every page again on first touch, until a freed large buffer
//   has raised glibc's thresholds. They start where glibc would raise them.
//
// - The program (and a benchmark that times it) keeps glibc's heap on
//   transparent huge pages (useHugePageHeap): a fresh process spends most of
//   its first large load or save faulting in new memory page by page.
//
// - The heap grows by whole huge-page spans (heapGrowthBytes). The heap of
//   each thread but the main one is a region of 64 MB that glibc opens up
//   only as far as the allocations need, page by page: no huge page fits in
//   such a step, so without this the huge-page heap served the main thread
//   alone, and the start-up's loads on the library's and the pool's threads
//   made tens of thousands of page faults and protection changes, each of
//   which holds up the other thread's faults.
//
// - One heap for every thread (heapArenaCount): the start's loads run on the
//   library's and the pool's threads and hand what they made to the main
//   thread, and by default each thread that allocates at once with another
//   gets a heap of its own. What one thread frees (the archive's decoding
//   tables, the scan's lists) then serves only that thread, each heap keeps
//   its own free top of up to trimThresholdBytes, and the others grow into
//   fresh memory, which the kernel zeroes page by page: a 100,000-photo start
//   peaked 14 MB higher and spent more time in the kernel. glibc's per-thread
//   caches still serve the small allocations without the heap's lock. A
//   choice of the user's own (glibc.malloc.arena_max in GLIBC_TUNABLES) is
//   kept.
//
// - Qt's own messages (routeQtMessages): its warnings, information and debug
//   output go to the diagnostic log (DebugLog.h), so that an ordinary start
//   prints nothing Qt noted on the way (a missing XDG_RUNTIME_DIR, say)
//   unless VORLA_DEBUG is set; critical and fatal messages still reach
//   standard error.

#include "platform/system/HugePageHeapTunable.h"

#include <QtGlobal>

#include <optional>
#include <string>

namespace vorla {

inline constexpr int blasThreadCount = 1;

// Requests of this size or more get their own mapping (glibc's largest
// threshold on 64 bits); the heap's free top is given back from this size on.
inline constexpr int mmapThresholdBytes = 32 << 20;
inline constexpr int trimThresholdBytes = 2 * mmapThresholdBytes;
// What the heap grows by beyond a request, and keeps when it gives memory
// back: a thread's whole heap region at once (glibc's region size on 64
// bits), no more than the free top it keeps anyway below the trim threshold.
inline constexpr int heapGrowthBytes = 64 << 20;
inline constexpr int heapArenaCount = 1;

void setUpProcess();

// Installs the routing of Qt's messages described above (setUpProcess does).
void routeQtMessages();
// Whether a Qt message of `type` is written to standard error whatever the
// diagnostic log says.
bool qtMessageAlwaysShown(QtMsgType type);

// The glibc tunable that puts malloc's heap on transparent huge pages.
inline constexpr const char* hugePageHeapTunable = VORLA_HUGE_PAGE_HEAP_TUNABLE;

// The value GLIBC_TUNABLES needs for a huge-page heap, given its `current`
// value (null when unset), keeping what it already sets; none when it already
// decides the heap's pages.
std::optional<std::string> tunablesWithHugePageHeap(const char* current);

// glibc reads its tunables only when a process starts, so when they do not
// yet ask for the huge-page heap the process starts itself again once, with
// the same arguments and that tunable added. The program's launcher (bin/vorla)
// sets them before the program's libraries are loaded, so this restart, which
// loads them all twice, only happens when the program itself or a benchmark is
// started directly. Returns when the heap is set up
// so, or when the restart failed (the process then goes on as it is). Call it
// first in main, before any thread or file is opened.
void useHugePageHeap(char** argv);

}  // namespace vorla
