#pragma once
// What the benchmark's own process, or the program it started, has used so
// far: the processor time of each of its threads, by name, and its memory.
// Linux only (/proc).

#include "ProcFields.h"

#include <QDir>
#include <QFile>

#include <malloc.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorla::bench {

struct ThreadTimes {
    // Milliseconds by thread name, most first; threads of one name add up.
    // The main thread's time includes the process before it started itself
    // again (the same thread carries on through the exec).
    std::vector<std::pair<std::string, double>> byName;
    double ended = 0;  // threads that have ended meanwhile
    double total = 0;
};

inline double cpuMs(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Of this process, or of another one by its id (the program the benchmark
// started): the kernel's count of each thread's time on a processor.
inline ThreadTimes threadTimes(pid_t pid = 0) {
    ThreadTimes times;
    std::map<std::string, double> byName;
    double live = 0;
    const QString process =
        pid == 0 ? QStringLiteral("/proc/self") : QStringLiteral("/proc/%1").arg(pid);
    for (const QString& task : QDir(process + QStringLiteral("/task")).entryList(QDir::Dirs)) {
        bool ok = false;
        task.toLong(&ok);
        if (!ok)
            continue;
        const QString thread = process + QStringLiteral("/task/") + task;
        QFile comm(thread + QStringLiteral("/comm"));
        const std::string name =
            comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed().toStdString() : "?";
        // Its first field: nanoseconds run so far.
        QFile schedstat(thread + QStringLiteral("/schedstat"));
        if (!schedstat.open(QIODevice::ReadOnly))
            continue;
        const double ms = schedstat.readAll().split(' ').value(0).toDouble() / 1e6;
        byName[name] += ms;
        live += ms;
    }
    times.byName.assign(byName.begin(), byName.end());
    std::sort(times.byName.begin(), times.byName.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    clockid_t processClock = CLOCK_PROCESS_CPUTIME_ID;
    if (pid != 0 && clock_getcpuclockid(pid, &processClock) != 0)
        processClock = clockid_t(-1);
    times.total = processClock == clockid_t(-1) ? live : std::max(live, cpuMs(processClock));
    times.ended = std::max(0.0, times.total - live);
    return times;
}

struct MemoryFigures {
    double residentMb = 0;  // now: all of it, anonymous memory, mapped files
    double anonymousMb = 0;
    double filesMb = 0;
    double sharedMemoryMb = 0;  // shared memory (the window's image shared with the display)
    double peakMb = 0;          // the most resident so far
    double heapMb = 0;          // handed out by malloc now (this process only)
    double hugePagesMb = 0;     // of the anonymous memory, on transparent huge pages
};

// Of this process, or of another one by its id.
inline MemoryFigures memoryFigures(pid_t pid = 0) {
    MemoryFigures m;
    const QString process =
        pid == 0 ? QStringLiteral("/proc/self") : QStringLiteral("/proc/%1").arg(pid);
    forEachProcField(process + QStringLiteral("/status"), [&](const QByteArray& name, double kb) {
        const double mb = kb / 1024;
        if (name == "VmRSS:")
            m.residentMb = mb;
        else if (name == "RssAnon:")
            m.anonymousMb = mb;
        else if (name == "RssFile:")
            m.filesMb = mb;
        else if (name == "RssShmem:")
            m.sharedMemoryMb = mb;
        else if (name == "VmHWM:")
            m.peakMb = mb;
    });
    forEachProcField(process + QStringLiteral("/smaps_rollup"),
                     [&](const QByteArray& name, double kb) {
                         if (name == "AnonHugePages:")
                             m.hugePagesMb = kb / 1024;
                     });
    if (pid == 0) {
        const struct mallinfo2 heap = mallinfo2();
        m.heapMb = double(heap.uordblks + heap.hblkhd) / (1024 * 1024);
    }
    return m;
}

// What this machine charges for memory that a process has not touched
// before: milliseconds per MB of the first write to each page of a fresh
// 64 MB mapping, on ordinary pages or on transparent huge pages (as the
// program's heap). The kernel zeroes each page then, and a virtual machine's
// host may only then back it: every MB a start allocates anew pays it once.
inline double freshMemoryMsPerMb(bool hugePages) {
    constexpr std::size_t megabytes = 64;
    constexpr std::size_t bytes = megabytes << 20;
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    void* mapped =
        mmap(nullptr, bytes + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return -1;
    const auto aligned =
        (reinterpret_cast<std::uintptr_t>(mapped) + hugePage - 1) & ~(hugePage - 1);
    auto* pages = reinterpret_cast<volatile char*>(aligned);
    madvise(const_cast<char*>(pages), bytes, hugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < bytes; at += page)
        pages[at] = 1;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    munmap(mapped, bytes + hugePage);
    return took.count() / double(megabytes);
}

// Watches the resident memory from a thread of its own (every 2 ms) and keeps
// its largest value, with the time `now` gave then and the share of mapped
// files and shared memory in it (the kernel's statm counts both as shared).
class ResidentPeakWatch {
  public:
    explicit ResidentPeakWatch(std::function<double()> now)
        : now_(std::move(now)), thread_([this] { run(); }) {}
    ~ResidentPeakWatch() { stop(); }
    void stop() {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    double peakMb() const { return peakMb_.load(); }
    double peakFilesAndSharedMb() const { return peakFilesMb_.load(); }
    double peakAt() const { return peakAt_.load(); }

  private:
    void run() {
        const double pageMb = double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
        while (!stopping_) {
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                long size = 0, resident = 0, shared = 0;
                if (std::fscanf(statm, "%ld %ld %ld", &size, &resident, &shared) == 3 &&
                    double(resident) * pageMb > peakMb_.load()) {
                    peakMb_ = double(resident) * pageMb;
                    peakFilesMb_ = double(shared) * pageMb;
                    peakAt_ = now_();
                }
                std::fclose(statm);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::function<double()> now_;
    std::atomic<bool> stopping_{false};
    std::atomic<double> peakMb_{0}, peakFilesMb_{0}, peakAt_{-1};
    std::thread thread_;
};

}  // namespace vorla::bench
