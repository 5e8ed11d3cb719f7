#include "platform/system/FilePath.h"

#include <QFile>
#include <QStringDecoder>

#include <ostream>

#include <fcntl.h>
#include <unistd.h>

namespace vorla {

namespace {

// The bytes g_filename_to_uri leaves as they are in a path: letters, digits
// and "!$&'()*+,-./:=@_~". Everything else (";", "[", "]", "#", "?", blanks,
// control bytes, bytes of 128 and above) is written as %XX in upper case.
bool keptInUri(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case '-':
        case '.':
        case '/':
        case ':':
        case '=':
        case '@':
        case '_':
        case '~':
            return true;
        default:
            return false;
    }
}

}  // namespace

FilePath FilePath::fromBytes(QByteArray bytes) {
    FilePath path;
    path.bytes_ = std::move(bytes);
    return path;
}

FilePath FilePath::fromFileUrl(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    // The fully encoded path keeps escapes of bytes that are not UTF-8, which
    // the decoded forms (toLocalFile, path()) would replace.
    return fromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

bool FilePath::isValidUtf8() const {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(bytes_));
    return !decoder.hasError();
}

QString FilePath::displayString() const {
    return QString::fromUtf8(bytes_);
}

QByteArrayView FilePath::fileNameView() const {
    return QByteArrayView(bytes_).sliced(bytes_.lastIndexOf('/') + 1);
}

QByteArray FilePath::fileNameBytes() const {
    return fileNameView().toByteArray();
}

QString FilePath::fileName() const {
    // Decoded from the path's own bytes, without a copy of the name first:
    // the library makes one for every asset it reads.
    return QString::fromUtf8(fileNameView());
}

QString FilePath::extension() const {
    const QByteArray name = fileNameBytes();
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : QString::fromUtf8(name.mid(dot + 1)).toLower();
}

FilePath FilePath::parent() const {
    const qsizetype slash = bytes_.lastIndexOf('/');
    if (slash < 0)
        return {};
    return fromBytes(slash == 0 ? QByteArray("/") : bytes_.left(slash));
}

FilePath FilePath::child(const QByteArray& name) const {
    // Made at its final size: appending in steps leaves room for growth in
    // every path, and a scan makes one per file of the library.
    const bool slash = !bytes_.endsWith('/');
    QByteArray bytes;
    bytes.reserve(bytes_.size() + (slash ? 1 : 0) + name.size());
    bytes.append(QByteArrayView(bytes_));
    if (slash)
        bytes.append('/');
    bytes.append(QByteArrayView(name));
    return fromBytes(std::move(bytes));
}

bool FilePath::isInside(const FilePath& folder) const {
    const QByteArray& f = folder.bytes_;
    if (f.isEmpty() || bytes_.size() <= f.size() || !bytes_.startsWith(f))
        return false;
    return f.endsWith('/') || bytes_[f.size()] == '/';
}

bool FilePath::isInsideOrEqual(const FilePath& folder) const {
    return *this == folder || isInside(folder);
}

QByteArray FilePath::fileUri() const {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray uri("file://");
    uri.reserve(uri.size() + bytes_.size() * 3);
    for (char ch : bytes_) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptInUri(c)) {
            uri.append(ch);
        } else {
            uri.append('%');
            uri.append(hex[c >> 4]);
            uri.append(hex[c & 15]);
        }
    }
    return uri;
}

QUrl FilePath::toFileUrl() const {
    return QUrl::fromEncoded(fileUri(), QUrl::StrictMode);
}

bool FilePath::open(QFile& file, QIODevice::OpenMode mode) const {
    int flags = O_CLOEXEC;
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR | O_CREAT;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY | O_CREAT | ((mode & QIODevice::Append) ? O_APPEND : O_TRUNC);
    else
        flags |= O_RDONLY;
    const int fd = ::open(bytes_.constData(), flags, 0666);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

void PrintTo(const FilePath& path, std::ostream* os) {
    *os << '"' << path.bytes().toStdString() << '"';
}

}  // namespace vorla
