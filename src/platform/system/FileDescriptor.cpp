/*
 * Closes a held descriptor once at most, writes a buffer to its end, and puts a system error into
 * words.
 */
#include "platform/system/FileDescriptor.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vorla {

FileDescriptor::~FileDescriptor() {
    reset();
}

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

bool FileDescriptor::close() {
    const int fd = fd_;
    // Forgotten before the close and even if that fails: the destructor would otherwise close the
    // number again, by when another thread may have been given it.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
}

int writeFully(int fd, const char* data, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t written = ::write(fd, data + done, length - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        done += std::size_t(written);
    }
    return 0;
}

QString systemErrorText(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace vorla
