/*
 * Copies or moves a list of files into one folder without replacing what is there: a taken name
 * gets a number. A run first checks and measures all sources, then places them one by one. A move
 * tries a rename; a copy, or a move that cannot rename, streams the bytes into a hidden file,
 * syncs it and only then gives it its final name. Files placed before a failure or a cancel stay
 * and are listed in the result.
 */
#include "platform/system/FileTransfer.h"

#include "platform/system/FileDescriptor.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla {

namespace {

// Enough for any folder a person fills by hand; past it the name is given up.
constexpr int maxCandidates = 10000;
// Between progress reports (and cancel checks): small enough that Cancel
// answers within a fraction of a second on a slow disk.
constexpr std::size_t chunkBytes = std::size_t(8) << 20;

// stat follows links, so a link to a regular file passes with its target's size. On false, `size`
// is left as it was.
bool isRegularFile(const FilePath& path, std::int64_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    return true;
}

// One file's bytes into a hidden file of the folder, then linked into place.
class HiddenCopy {
  public:
    // `folder` stays the caller's and must remain open longer than this object, whose destructor
    // still unlinks through it.
    HiddenCopy(int folder, bool unnamed) : folder_(folder), unnamed_(unnamed) {}
    ~HiddenCopy() {
        // An unnamed file needs no removal: it vanishes when its descriptor closes.
        if (!hiddenName_.isEmpty())
            ::unlinkat(folder_, hiddenName_.constData(), 0);
    }

    bool create(QString& error) {
        if (unnamed_) {
            // O_EXCL must stay out of these flags: with O_TMPFILE it would forbid the later link
            // that gives the file its name.
            out_.reset(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
            if (out_.valid())
                return true;
            // File systems without unnamed files (FAT, many FUSE ones) get a
            // named hidden one instead.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                error = systemErrorText("temporary file", errno);
                return false;
            }
            unnamed_ = false;
        }
        // O_EXCL turns a name that exists into EEXIST and another try with a new random one; a
        // different error ends the loop at once and is the one reported.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name =
                ".vorla-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                ".part";
            out_.reset(::openat(folder_, name.constData(),
                                O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (out_.valid()) {
                // Set only once the file is ours, so that the destructor cannot remove someone
                // else's file of that name.
                hiddenName_ = name;
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        error = systemErrorText("hidden file", errno);
        return false;
    }

    int descriptor() const { return out_.get(); }

    // Links the synced copy under the first free name; false with EEXIST
    // for a taken name, any other errno for a failure.
    bool linkAs(const QByteArray& name) {
        // Without a name to link from, the descriptor's /proc entry serves; AT_SYMLINK_FOLLOW
        // makes linkat take the file behind that entry, not the entry itself.
        if (unnamed_) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(out_.get());
            return ::linkat(AT_FDCWD, self.constData(), folder_, name.constData(),
                            AT_SYMLINK_FOLLOW) == 0;
        }
        if (::linkat(folder_, hiddenName_.constData(), folder_, name.constData(), 0) == 0) {
            ::unlinkat(folder_, hiddenName_.constData(), 0);
            hiddenName_.clear();
            return true;
        }
        // No hard links (FAT): a rename that cannot replace does the same.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
            return false;
        if (::renameat2(folder_, hiddenName_.constData(), folder_, name.constData(),
                        RENAME_NOREPLACE) != 0) {
            return false;
        }
        // The rename used up the hidden name, so the destructor has nothing to remove.
        hiddenName_.clear();
        return true;
    }

  private:
    int folder_;
    bool unnamed_;
    FileDescriptor out_;
    QByteArray hiddenName_;
};

}  // namespace

// Copies `size` bytes from the current position of `in` to that of `out`; what the source has
// gained since it was measured is left out. A cancel returns false with `cancelled` set, and
// leaves `error` and `writeFailed` alone. A `size` of 0 succeeds without a report.
bool FileTransfer::copyBytes(int in, int out, std::int64_t size,
                             const std::function<bool(std::int64_t done)>& report,
                             bool startWriteback, bool& cancelled, QString& error,
                             bool* writeFailed) {
    const auto failedWriting = [writeFailed](bool writing) {
        if (writeFailed)
            *writeFailed = writing;
        return false;
    };
    bool kernelCopy = true;
    std::vector<char> buffer;
    std::int64_t done = 0;
    while (done < size) {
        // A file of 20 MiB takes rounds of 8, 8 and 4 MiB when each round moves all it asks for.
        const std::size_t want = std::size_t(std::min<std::int64_t>(size - done, chunkBytes));
        ssize_t moved = -1;
        if (kernelCopy) {
            // Null offsets make the kernel advance both descriptors' own positions, so the loop by
            // hand can take over at `done` without a seek. A short count is fine: the next round
            // asks for the rest.
            moved = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
            if (moved < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                              errno == EOPNOTSUPP || errno == EBADF)) {
                // The kernel cannot copy between these two. Nothing of this chunk has moved, so it
                // is tried again by hand, as are all later ones.
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(std::size_t(1) << 20);
            std::size_t chunkDone = 0;
            moved = 0;
            while (chunkDone < want) {
                const ssize_t got =
                    ::read(in, buffer.data(), std::min(buffer.size(), want - chunkDone));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    // An end of file after part of a chunk still counts that part: with 3 of 8 MiB
                    // read, `moved` is 3 MiB, and the next round reads 0 and reports the early
                    // end.
                    moved = got < 0 ? -1 : ssize_t(chunkDone);
                    break;
                }
                if (const int failure = writeFully(out, buffer.data(), std::size_t(got))) {
                    error = systemErrorText("write", failure);
                    return failedWriting(true);
                }
                chunkDone += std::size_t(got);
                moved = ssize_t(chunkDone);
            }
        }
        if (moved < 0) {
            // Saved first, as making the error text may change errno.
            const int failure = errno;
            if (failure == EINTR)
                continue;
            error = systemErrorText("copy", failure);
            // copy_file_range answers for both sides; these are the target's.
            return failedWriting(kernelCopy && (failure == ENOSPC || failure == EDQUOT ||
                                                failure == EFBIG || failure == EROFS));
        }
        // Bytes are still due here, so the source has shrunk since it was measured; without this
        // check the loop would never end.
        if (moved == 0) {
            error = QStringLiteral("copy: the source ended early");
            return failedWriting(false);
        }
        // The disk starts on each chunk while the next one is read.
        if (startWriteback)
            ::sync_file_range(out, done, moved, SYNC_FILE_RANGE_WRITE);
        done += moved;
        if (report && !report(done)) {
            cancelled = true;
            return false;
        }
    }
    return true;
}

FileTransfer::FileTransfer(Mode mode, FilePath folder) : mode_(mode), folder_(std::move(folder)) {}

// The name for try `n`: "photo.jpg" stays itself for 1 and becomes "photo 2.jpg" for 2. A leading
// dot starts no extension, so ".profile" becomes ".profile 2".
QByteArray FileTransfer::candidateName(const QByteArray& name, int n) {
    if (n <= 1)
        return name;
    const QByteArray number = " " + QByteArray::number(n);
    qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        dot = name.size();
    // An extension that leaves no room for a stem is part of the stem.
    if (name.size() - dot + number.size() >= maxNameBytes)
        dot = name.size();
    QByteArray stem = name.left(dot);
    const QByteArray extension = name.mid(dot);
    // A name at the file system's limit has no room for the number: the
    // stem gives way, never inside a character of several bytes.
    const qsizetype room = maxNameBytes - number.size() - extension.size();
    if (stem.size() > room) {
        qsizetype cut = room;
        // stem[cut] is the first byte to go. While it continues a UTF-8 character, the cut moves
        // back to that character's start: "café" has 5 bytes, and with room for 4 the cut falls to
        // 3 and leaves "caf".
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xc0) == 0x80)
            --cut;
        stem.truncate(cut);
    }
    return stem + number + extension;
}

FileTransferResult FileTransfer::run(const QVector<FilePath>& sources, const Progress& progress) {
    FileTransferResult result;
    // Keeps the names already in `result`, so a failure on the third file still tells where the
    // first two went.
    auto fail = [&](QString error) {
        result.status = FileTransferResult::Status::failed;
        result.error = std::move(error);
        return result;
    };
    // Measured before anything is placed: a bad source fails the run with the folder untouched,
    // and `total` is right from the first report.
    std::vector<std::int64_t> sizes;
    std::int64_t total = 0;
    for (const FilePath& source : sources) {
        std::int64_t size = 0;
        if (!isRegularFile(source, size))
            return fail(QStringLiteral("not a file: %1").arg(source.displayString()));
        sizes.push_back(size);
        total += size;
    }
    const FileDescriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return fail(systemErrorText("folder", errno));

    // Bytes of the finished sources. With files of 10 and 30 MiB, the second one's first full
    // chunk reports 18 of 40 MiB.
    std::int64_t before = 0;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const FilePath& source = sources[i];
        const QByteArray name = source.fileNameBytes();
        const std::int64_t size = sizes[std::size_t(i)];
        std::optional<QByteArray> placedName;

        bool copyNeeded = mode_ == Mode::copy;
        if (mode_ == Mode::move) {
            for (int n = 1; n <= maxCandidates && !placedName; ++n) {
                const QByteArray candidate = candidateName(name, n);
                // Stands when the seam skips the rename, which sends the file down the copying
                // path.
                int error = EXDEV;
                if (!seam_.crossDevice) {
                    // The check for a taken name and the rename are one step, so a file that
                    // another program makes here meanwhile is kept and answers EEXIST, which leads
                    // to the next number.
                    if (::renameat2(AT_FDCWD, source.c_str(), folder.get(), candidate.constData(),
                                    RENAME_NOREPLACE) == 0) {
                        placedName = candidate;
                        break;
                    }
                    error = errno;
                }
                if (error == EEXIST)
                    continue;
                // Another file system, or one that cannot rename without
                // replacing: copy, then remove the source.
                if (error == EXDEV || error == EINVAL || error == ENOSYS) {
                    copyNeeded = true;
                    break;
                }
                return fail(systemErrorText("rename", error));
            }
        }
        if (copyNeeded) {
            const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
            if (!in.valid())
                return fail(systemErrorText("source", errno));
            // Lives for this source only, so each return below also drops the unfinished copy.
            HiddenCopy copy(folder.get(), !seam_.noUnnamedTemporaries);
            QString error;
            if (!copy.create(error))
                return fail(error);
            bool cancelled = false;
            const auto report = [&](std::int64_t done) {
                return !progress || progress(before + done, total);
            };
            if (!copyBytes(in.get(), copy.descriptor(), size, report, true, cancelled, error)) {
                if (cancelled) {
                    result.status = FileTransferResult::Status::cancelled;
                    return result;
                }
                return fail(error);
            }
            // The bytes are on the disk before the name points at them: a
            // crash leaves either no file or the whole one.
            if (::fsync(copy.descriptor()) != 0)
                return fail(systemErrorText("sync", errno));
            // The name is chosen after the long copy, against the folder as it is now; a taken one
            // costs another link, not another copy.
            for (int n = 1; n <= maxCandidates; ++n) {
                const QByteArray candidate = candidateName(name, n);
                if (copy.linkAs(candidate)) {
                    placedName = candidate;
                    break;
                }
                if (errno != EEXIST)
                    return fail(systemErrorText("link", errno));
            }
        }
        if (!placedName)
            return fail(QStringLiteral("no free name for %1").arg(source.displayString()));
        ::fsync(folder.get());
        result.placed.push_back(folder_.child(*placedName));
        // Last, once the copy is synced and named: until then the source is the only whole file
        // under its own name. After a rename there is no source left to remove.
        if (copyNeeded && mode_ == Mode::move)
            ::unlink(source.c_str());
        before += size;
        // A renamed file reports only here. A false after the last file does not cancel, since
        // nothing is left to stop.
        if (progress && !progress(before, total) && i + 1 < sources.size()) {
            result.status = FileTransferResult::Status::cancelled;
            return result;
        }
    }
    return result;
}

}  // namespace vorla
