#pragma once
// Copies or moves files into a folder the user chose, without ever losing or
// replacing a file:
// - A name that is taken (by a file, a folder or a link, whether the link
//   leads anywhere or not) is never written over: "IMG_1.JPG" becomes
//   "IMG_1 2.JPG", then "IMG_1 3.JPG". No link in the folder is followed.
// - A move within one file system is a rename that cannot replace
//   (renameat2 with RENAME_NOREPLACE).
// - Otherwise (a copy, a move across file systems) the bytes go into a
//   hidden file in the folder (an unnamed O_TMPFILE where the file system has
//   them), which is synced and then linked into place under a free name, and
//   the folder is synced. Only then does a move remove its source.
// - A failure (an unwritable or vanished folder, a full disk, an unreadable
//   source) stops the transfer at that file: its hidden copy goes, its
//   source and every later one stay where they are; what was placed before
//   stays placed. Cancelling does the same at the next progress report.
//
// Runs on the calling thread (never the main one: a copy of gigabytes takes
// a while); the progress callback runs on it too. Paths keep their bytes.

#include "platform/system/FilePath.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

namespace vorla {

struct FileTransferResult {
    enum class Status { done, cancelled, failed };
    Status status = Status::done;
    // The files placed in the folder, in the order of their sources.
    QVector<FilePath> placed;
    // What failed, for the log (not for people).
    QString error;
};

class FileTransfer {
  public:
    enum class Mode { copy, move };
    // Bytes done and in all; false cancels.
    using Progress = std::function<bool(std::int64_t done, std::int64_t total)>;

    // Hooks for tests: act as if every rename crossed file systems, or as if
    // the file system had no unnamed temporary files.
    struct Seam {
        bool crossDevice = false;
        bool noUnnamedTemporaries = false;
    };

    FileTransfer(Mode mode, FilePath folder);
    void setSeam(Seam seam) { seam_ = seam; }

    FileTransferResult run(const QVector<FilePath>& sources, const Progress& progress = {});

    // The longest file name, in bytes, of the file systems we write to.
    static constexpr qsizetype maxNameBytes = 255;
    // The name tried after `name` is taken, n = 2, 3, ...: "a.jpg" -> "a 2.jpg",
    // "a" -> "a 2", ".profile" -> ".profile 2". A result that would be
    // longer than maxNameBytes has its stem shortened at a character
    // boundary, so that it fits.
    static QByteArray candidateName(const QByteArray& name, int n);

    // The copy of one file's bytes that every copy of the program makes:
    // `size` bytes from `in` to `out`, in the kernel where it can
    // (copy_file_range: a reflink where the file system has them), else
    // through a buffer, in pieces of a few megabytes. After each piece
    // `report` hears the bytes done; false stops the copy (`cancelled`).
    // With `startWriteback` the disk starts on each piece at once, so that a
    // sync at the end finds little left to write. False on a failure, with
    // the reason in `error`, or when cancelled; `writeFailed`, when given,
    // then says whether the writing side failed (a full disk, a file grown
    // past its limit, a read-only file system) rather than the reading one.
    // Blocks its thread.
    static bool copyBytes(int in, int out, std::int64_t size,
                          const std::function<bool(std::int64_t done)>& report, bool startWriteback,
                          bool& cancelled, QString& error, bool* writeFailed = nullptr);

  private:
    Mode mode_;
    FilePath folder_;
    Seam seam_;
};

}  // namespace vorla
