#include "model/ExportFolderWrites.h"

#include "platform/system/FileTransfer.h"

#include <QDir>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vorla {

namespace {

QString systemError(const char* what, int code) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(code)));
}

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
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool writeAll(int fd, const QByteArray& bytes, QString& error) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = systemError("write", written < 0 ? errno : ENOSPC);
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

// Fills a new temporary file of the folder through `fill` and renames it
// over `fileName`; the temporary file goes whatever fails.
bool replaceThroughTemporary(const QString& folder, const QString& fileName,
                             const std::function<bool(int fd, QString& error)>& fill,
                             QString& error) {
    const FilePath target(QDir(folder).filePath(fileName));
    for (int attempt = 0; attempt < 8; ++attempt) {
        const FilePath temporary(QDir(folder).filePath(
            QStringLiteral("vorla-export-%1.part")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))));
        Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (out.get() < 0 && errno == EEXIST)
            continue;
        if (out.get() < 0) {
            error = systemError("create the file", errno);
            return false;
        }
        const bool filled = fill(out.get(), error);
        const bool closed = out.close();
        if (filled && !closed)
            error = systemError("close the file", errno);
        if (filled && closed && std::rename(temporary.c_str(), target.c_str()) == 0)
            return true;
        if (filled && closed)
            error = systemError("rename the file", errno);
        ::unlink(temporary.c_str());
        return false;
    }
    error = QStringLiteral("no free temporary name");
    return false;
}

}  // namespace

bool writeExportBytes(const QString& folder, const QString& fileName, const QByteArray& bytes,
                      QString* error) {
    QString ignored;
    return replaceThroughTemporary(
        folder, fileName, [&bytes](int fd, QString& why) { return writeAll(fd, bytes, why); },
        error ? *error : ignored);
}

bool copyIntoExportFolder(const FilePath& source, const QString& folder, const QString& fileName,
                          const std::function<bool()>& goOn, QString* error) {
    QString ignored;
    QString& why = error ? *error : ignored;
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0) {
        why = systemError("open the video", errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = QStringLiteral("the video is not a file");
        return false;
    }
    // Nothing syncs the export folder: its files live until the chooser has
    // taken them.
    return replaceThroughTemporary(
        folder, fileName,
        [&](int fd, QString& reason) {
            bool cancelled = false;
            const bool copied = FileTransfer::copyBytes(
                in.get(), fd, info.st_size, [&goOn](std::int64_t) { return !goOn || goOn(); },
                false, cancelled, reason);
            if (cancelled)
                reason = QStringLiteral("stopped");
            return copied;
        },
        why);
}

}  // namespace vorla
