#pragma once
// What the image manager's refusals of results too large to make taught it
// about each file: the file's size as the refusal measured it, and the fewest
// pixels of a result that was refused. A result of that many pixels or more
// needs at least as large a buffer and decode (every result of a file has its
// aspect, and a larger one is decoded at least as large), so it is refused at
// once; a smaller one is still tried. A file that changed (another size or
// modification time) is tried afresh. A refusal that holds at every size is
// one of 0 pixels.
//
// Held for the run, not kept across starts: what a refusal costs is read from
// the file's header or the size the library knows, where a refusal that
// costs a decode holds at every size and is kept by the library
// (PHPhotoLibrary::reportUndecodableFile).
//
// Bounded: past `capacity` files, the one remembered longest ago goes first.
// Safe from any thread at once (one lock).

#include "platform/system/FilePath.h"

#include <QHash>
#include <QSize>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

namespace vorla {

class TooLargeRefusals {
  public:
    static constexpr int defaultCapacity = 4096;
    explicit TooLargeRefusals(int capacity = defaultCapacity);

    struct Refusal {
        QSize original;       // the file's upright size the refused result was measured from
        qint64 fewestPixels;  // results of this many pixels or more are refused
    };
    // The refusal remembered for the file at `path` as it is now; none when
    // there is none or the file has changed since (stat only for a file
    // remembered).
    std::optional<Refusal> find(const FilePath& path) const;
    // Remembers that a result of `pixels` pixels of the file at `path`, of
    // upright size `original`, was refused; an earlier refusal of fewer
    // pixels stays. Nothing when the file cannot be looked at.
    void remember(const FilePath& path, QSize original, qint64 pixels);
    int count() const;

  private:
    struct Entry {
        qint64 size = 0;
        qint64 mtimeNs = 0;
        Refusal refusal;
    };
    const int capacity_;
    // Most runs refuse nothing: their look-ups, one per image rendered,
    // take no lock.
    std::atomic<bool> remembersAny_{false};
    mutable std::mutex mutex_;
    QHash<FilePath, Entry> entries_;  // guarded by mutex_
    std::deque<FilePath> order_;      // guarded by mutex_; the keys, first remembered first
};

}  // namespace vorla
