/*
 * Writes an image's bytes or a copy of a video into the export folder by way of a temporary file.
 * The two public functions differ in the step that fills an open descriptor; one shared routine
 * creates the temporary file, runs that step, closes the file and renames it. The first step to
 * fail decides the answer and the reason, and the target name is touched by the final rename
 * alone. No state is kept between calls.
 */
#include "model/ExportFolderWrites.h"

#include "platform/system/FileDescriptor.h"
#include "platform/system/FileTransfer.h"

#include <QDir>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace vorla {

namespace {

// Fills a new temporary file of the folder through `fill` and renames it
// over `fileName`; the temporary file goes whatever fails. `fill` answers
// what failed, as the two writes do.
ExportFailure replaceThroughTemporary(
    const QString& folder, const QString& fileName,
    const std::function<ExportFailure(int fd, QString& error)>& fill, QString& error) {
    const FilePath target(QDir(folder).filePath(fileName));
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The temporary file lies in the target's own folder because a rename cannot cross file
        // systems. The number is padded to 16 hexadecimal digits, so 255 would give
        // "00000000000000ff".
        const FilePath temporary(QDir(folder).filePath(
            QStringLiteral("vorla-export-%1.part")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))));
        FileDescriptor out(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        // O_EXCL refuses a name that exists, even as a link, so no other file is opened here. That
        // refusal draws a new number, for eight tries in all; any other error ends the call at
        // once.
        if (out.get() < 0 && errno == EEXIST)
            continue;
        if (out.get() < 0) {
            error = systemErrorText("create the file", errno);
            return ExportFailure::unwritable;
        }
        ExportFailure failure = fill(out.get(), error);
        const bool closed = out.close();
        // A close can report a write that failed late, so the rename has to wait for it. When the
        // fill has failed already, its reason stays.
        if (failure == ExportFailure::none && !closed) {
            error = systemErrorText("close the file", errno);
            failure = ExportFailure::unwritable;
        }
        if (failure == ExportFailure::none) {
            if (std::rename(temporary.c_str(), target.c_str()) == 0)
                return ExportFailure::none;
            error = systemErrorText("rename the file", errno);
            failure = ExportFailure::unwritable;
        }
        ::unlink(temporary.c_str());
        return failure;
    }
    error = QStringLiteral("no free temporary name");
    return ExportFailure::unwritable;
}

}  // namespace

ExportFailure writeExportBytes(const QString& folder, const QString& fileName,
                               const QByteArray& bytes, QString* error) {
    QString ignored;
    return replaceThroughTemporary(
        folder, fileName,
        [&bytes](int fd, QString& why) {
            const int failure = writeFully(fd, bytes.constData(), std::size_t(bytes.size()));
            if (failure == 0)
                return ExportFailure::none;
            why = systemErrorText("write", failure);
            return ExportFailure::unwritable;
        },
        error ? *error : ignored);
}

ExportFailure copyIntoExportFolder(const FilePath& source, const QString& folder,
                                   const QString& fileName, const std::function<bool()>& goOn,
                                   QString* error) {
    QString ignored;
    QString& why = error ? *error : ignored;
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // Asking the open descriptor ties the type and size to the very file that is copied, even if
    // its path changes meanwhile. A source that fails here leaves the folder untouched.
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0) {
        why = systemErrorText("open the video", errno);
        return ExportFailure::unreadable;
    }
    // A directory can be opened for reading too, so a successful open does not settle this.
    if (!S_ISREG(info.st_mode)) {
        why = QStringLiteral("the video is not a file");
        return ExportFailure::unreadable;
    }
    // Nothing syncs the export folder: its files live until the chooser has
    // taken them.
    return replaceThroughTemporary(
        folder, fileName,
        [&](int fd, QString& reason) {
            bool cancelled = false;
            bool writeFailed = false;
            if (FileTransfer::copyBytes(
                    in.get(), fd, info.st_size, [&goOn](std::int64_t) { return !goOn || goOn(); },
                    false, cancelled, reason, &writeFailed))
                return ExportFailure::none;
            // The stop is told apart before the two failures. Otherwise writeFailed names the
            // side: the folder when set, the source when not.
            if (cancelled) {
                reason = QStringLiteral("stopped");
                return ExportFailure::stopped;
            }
            return writeFailed ? ExportFailure::unwritable : ExportFailure::unreadable;
        },
        why);
}

}  // namespace vorla
