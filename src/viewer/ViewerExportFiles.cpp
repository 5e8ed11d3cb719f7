/*
 * Chooses names for exported files and copies a video into the export folder. A copy is written
 * under a random temporary name and renamed to its target only once it is complete and closed, so
 * the final name does not show a half-written file. copyBytes moves the data in pieces and asks
 * between them whether to go on. Failures come back as false with a text for the log, and a
 * temporary file that was begun is removed.
 */
#include "viewer/ViewerExportFiles.h"

#include "model/ExportFileNaming.h"

#include <QDir>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vorla {

namespace {

// Large pieces keep the kernel copy at disk speed; between them a stop is
// seen within a fraction of a second.
constexpr std::int64_t copyPieceBytes = std::int64_t(64) << 20;

// The extension of `name` read as a path: after its last dot, unless that
// dot starts the last component.
QString pathExtension(const QString& name) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString last = name.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // `public.jpeg` gives `jpeg`; `.hidden`, with its dot at 0, and `a.b/c`, with its dot before
    // the slash, give nothing.
    return dot > 0 ? last.mid(dot + 1) : QString();
}

QString withoutPathExtension(const QString& name) {
    const QString extension = pathExtension(name);
    // `IMG_1.HEIC` has 10 characters, less 4 and the dot leaves `IMG_1`. A bare final dot is cut
    // as well, while `.hidden` stays whole.
    return extension.isEmpty() && !name.endsWith(QLatin1Char('.'))
               ? name
               : name.left(name.size() - extension.size() - 1);
}

QString systemError(const char* what, int code) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(code)));
}

// Owns one file descriptor and closes it once; a negative one, from a failed open, is left alone.
// Copies are barred because two owners would close the same number twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        // Forgotten before the call, so the destructor does not close the number again, when it
        // might already belong to another file.
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Copies `size` bytes, in the kernel where it can; false with `error` set on
// a failure, or when `goOn` says stop.
bool copyBytes(int in, int out, std::int64_t size, const std::function<bool()>& goOn,
               QString* error) {
    bool kernelCopy = true;
    std::vector<char> buffer;
    std::int64_t done = 0;
    // 150 MiB goes in pieces of 64, 64 and 22, with `goOn` asked before each. A size of 0 succeeds
    // without asking.
    while (done < size) {
        if (goOn && !goOn()) {
            *error = QStringLiteral("stopped");
            return false;
        }
        const auto want = std::size_t(std::min(size - done, copyPieceBytes));
        std::size_t pieceDone = 0;
        while (pieceDone < want) {
            ssize_t moved = -1;
            if (kernelCopy) {
                // Null offsets make both descriptors' own positions advance, so the read and write
                // fallback can take over in mid-file.
                moved = ::copy_file_range(in, nullptr, out, nullptr, want - pieceDone, 0);
                // These codes mean that the kernel cannot copy between this pair, and nothing was
                // moved, so the rest of the file uses the buffer. Others, such as a full disk, are
                // real failures.
                if (moved < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                                  errno == EOPNOTSUPP || errno == EBADF)) {
                    kernelCopy = false;
                    continue;
                }
            } else {
                if (buffer.empty())
                    buffer.resize(std::size_t(1) << 20);
                moved = ::read(in, buffer.data(), std::min(buffer.size(), want - pieceDone));
                // A write may take fewer bytes than offered. The rest must follow now, as `in` has
                // already moved past them.
                for (ssize_t written = 0; moved > 0 && written < moved;) {
                    const ssize_t w =
                        ::write(out, buffer.data() + written, std::size_t(moved - written));
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w <= 0) {
                        *error = systemError("write", w < 0 ? errno : ENOSPC);
                        return false;
                    }
                    written += w;
                }
            }
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved < 0) {
                *error = systemError("copy", errno);
                return false;
            }
            // The source ended before the size measured at the start; without this check the loop
            // would never finish.
            if (moved == 0) {
                *error = QStringLiteral("the file became shorter while it was copied");
                return false;
            }
            pieceDone += std::size_t(moved);
        }
        done += std::int64_t(want);
    }
    return true;
}

}  // namespace

QString exportTypeExtension(const std::optional<QString>& dataUTI) {
    if (!dataUTI || dataUTI->isEmpty())
        return QStringLiteral("jpg");
    return pathExtension(*dataUTI);
}

QString proposedPhotoExportName(const std::optional<QString>& resourceName, bool livePhoto,
                                const std::optional<QString>& dataUTI) {
    const QString extension = exportTypeExtension(dataUTI);
    if (!resourceName || resourceName->isEmpty())
        return QStringLiteral("image.") + extension;
    // Only a live photo has its extension replaced: `IMG_1.HEIC` with `public.jpeg` becomes
    // `IMG_1.jpeg`.
    if (!livePhoto)
        return *resourceName;
    return withoutPathExtension(*resourceName) + QLatin1Char('.') + extension;
}

QString videoExportFileName(const QString& videoPath) {
    const ProposedExportName name =
        proposeExportName(QStringLiteral("video.") + pathExtension(videoPath), std::nullopt);
    return exportFileNameCandidate(name, 1);
}

bool copyFileReplacing(const FilePath& source, const QString& folder, const QString& fileName,
                       const std::function<bool()>& goOn, QString* error) {
    QString ignored;
    // Gives copyBytes a valid place for its text even when the caller passes no `error`.
    QString& why = error ? *error : ignored;
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0) {
        why = systemError("open the video", errno);
        return false;
    }
    // For a folder or a pipe `st_size` would not be the number of bytes to copy.
    if (!S_ISREG(info.st_mode)) {
        why = QStringLiteral("the video is not a file");
        return false;
    }
    const FilePath target(QDir(folder).filePath(fileName));
    for (int attempt = 0; attempt < 8; ++attempt) {
        // In the target's own folder, because a rename cannot cross file systems.
        const FilePath temporary(QDir(folder).filePath(
            QStringLiteral("vorla-export-%1.part")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))));
        // O_EXCL refuses an existing file, so another's file is neither overwritten nor removed
        // below. Only that case tries a new name.
        Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (out.get() < 0 && errno == EEXIST)
            continue;
        if (out.get() < 0) {
            why = systemError("create the copy", errno);
            return false;
        }
        const bool copied = copyBytes(in.get(), out.get(), info.st_size, goOn, &why);
        // Closed before the rename, since closing can still report a failed write.
        const bool closed = out.close();
        if (copied && !closed)
            why = systemError("close the copy", errno);
        // The rename replaces an existing target in one step.
        if (copied && closed && std::rename(temporary.c_str(), target.c_str()) == 0)
            return true;
        if (copied && closed)
            why = systemError("rename the copy", errno);
        ::unlink(temporary.c_str());
        return false;
    }
    why = QStringLiteral("no free temporary name");
    return false;
}

}  // namespace vorla
