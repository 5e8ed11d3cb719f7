#include "platform/system/StateFile.h"

#include "platform/system/DebugLog.h"
#include "platform/system/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::StateFile {

namespace {

const QLatin1String temporaryMark(".vorla-tmp-");
constexpr qsizetype randomLength = 6;

// Straight to the file descriptor: QSaveFile keeps a write of less than its
// buffer in memory, and with Qt 6.4 commit() still renames the file when
// the flush of that buffer fails (ENOSPC, EFBIG), so a full disk left an
// empty file in the place of a good one.
class DescriptorDevice : public QIODevice {
  public:
    explicit DescriptorDevice(int fd) : fd_(fd) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    int error() const { return error_; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (error_ != 0)
            return -1;
        error_ = writeFully(fd_, data, std::size_t(length));
        return error_ == 0 ? length : -1;
    }

  private:
    int fd_;
    int error_ = 0;
};

// Where the bytes go: a link's target, as QSaveFile did, so that a state
// file a user keeps on another disk through a link stays there.
QString finalPath(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

void logFailure(const QString& path, const char* step, int error) {
    debugLog(
        QStringLiteral("StateFile: %1 not written (%2)").arg(path, systemErrorText(step, error)));
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The rename is done; a file system that cannot sync a folder still has
    // the new file.
    (void)::fsync(fd);
    ::close(fd);
}

// Opens a new file at `temporary`, whose last randomLength characters it
// sets to letters and digits, as mkostemp would: a file nobody else has
// open, and never one a link leads to (O_EXCL). Made through open itself,
// so that the tests' thread checker, which sees the descriptors that open
// makes but not those of mkostemp nor the closes inside Qt, knows the
// number as new rather than as the file another thread last opened there.
int createTemporary(QByteArray& temporary) {
    static constexpr char characters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int count = int(sizeof characters) - 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (qsizetype i = temporary.size() - randomLength; i < temporary.size(); ++i)
            temporary[i] = characters[QRandomGenerator::global()->bounded(count)];
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool write(const QString& path, const Producer& produce) {
    const QString target = finalPath(path);
    const QFileInfo info(target);
    if (info.isDir()) {
        logFailure(target, "target", EISDIR);
        return false;
    }
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray temporary = folder + '/' + '.' + QFile::encodeName(info.fileName()) +
                           QByteArray(temporaryMark.data(), temporaryMark.size()) +
                           QByteArray(randomLength, 'X');
    FileDescriptor file(createTemporary(temporary));
    if (!file.valid()) {
        logFailure(target, "temporary file", errno);
        return false;
    }
    const int fd = file.get();
    auto fail = [&](const char* step, int error) {
        file.reset();
        ::unlink(temporary.constData());
        logFailure(target, step, error);
        return false;
    };
    struct stat old {};
    if (::stat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(fd, old.st_mode & 07777);

    DescriptorDevice device(fd);
    const bool produced = produce(device);
    if (device.error() != 0)
        return fail("write", device.error());
    if (!produced)
        return fail("write", EIO);
    // The data on the disk before the name: after a crash the name leads to
    // the old bytes or to all of the new ones, never to a file still empty.
    if (::fsync(fd) != 0)
        return fail("sync", errno);
    if (!file.close()) {
        const int error = errno;
        ::unlink(temporary.constData());
        logFailure(target, "close", error);
        return false;
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        logFailure(target, "rename", error);
        return false;
    }
    syncFolder(folder);
    return true;
}

bool write(const QString& path, const QByteArray& bytes) {
    return write(path, [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); });
}

bool isTemporaryOf(const QString& fileName, const QString& name) {
    const qsizetype prefix = 1 + name.size() + temporaryMark.size();
    if (fileName.size() != prefix + randomLength || !fileName.startsWith(QLatin1Char('.')) ||
        QStringView(fileName).mid(1, name.size()) != name ||
        QStringView(fileName).mid(1 + name.size(), temporaryMark.size()) != temporaryMark)
        return false;
    for (qsizetype i = prefix; i < fileName.size(); ++i) {
        const char16_t c = fileName[i].unicode();
        const bool letterOrDigit =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!letterOrDigit)
            return false;
    }
    return true;
}

QStringList removeLeftOverTemporaries(const QString& folder, const QStringList& names) {
    QStringList removed;
    const QFileInfoList items = QDir(folder).entryInfoList(QDir::Files | QDir::System |
                                                           QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        for (const QString& name : names) {
            if (isTemporaryOf(item.fileName(), name)) {
                if (QFile::remove(item.absoluteFilePath()))
                    removed << item.fileName();
                break;
            }
        }
    }
    return removed;
}

}  // namespace vorla::StateFile
