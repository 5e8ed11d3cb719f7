#include "platform/imagemanager/internal/ThumbnailCache.h"

#include "platform/imagemanager/internal/PngFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

namespace vorla {

namespace {

constexpr ThumbnailSize allSizes[] = {ThumbnailSize::normal, ThumbnailSize::large,
                                      ThumbnailSize::xLarge, ThumbnailSize::xxLarge};

// The cache holds previews of private photos: the folders are the user's alone.
bool makePrivateFolder(const QString& path) {
    QDir dir;
    if (dir.exists(path))
        return true;
    if (!dir.mkpath(path))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// No thumbnail comes near this; a file that does is not read.
constexpr qint64 largestThumbnailFile = qint64(64) << 20;

// The whole file in one read: thumbnails are read thousands of times a
// second while a map is drawn, and QFile's layers cost more than the read.
// Empty when the file is missing, unreadable, empty or too large.
QByteArray readSmallFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size <= largestThumbnailFile) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, std::size_t(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

ThumbnailCache::ThumbnailCache(QString rootDirectory) : root_(std::move(rootDirectory)) {}

QString ThumbnailCache::defaultRootDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails";
}

std::optional<ThumbnailSize> ThumbnailCache::sizeFor(int longSide) {
    for (ThumbnailSize size : allSizes) {
        if (longSide <= pixels(size))
            return size;
    }
    return std::nullopt;
}

const char* ThumbnailCache::folderName(ThumbnailSize size) {
    switch (size) {
        case ThumbnailSize::normal:
            return "normal";
        case ThumbnailSize::large:
            return "large";
        case ThumbnailSize::xLarge:
            return "x-large";
        case ThumbnailSize::xxLarge:
            return "xx-large";
    }
    return "normal";
}

QByteArray ThumbnailCache::uriForPath(const FilePath& absolutePath) {
    return absolutePath.fileUri();
}

QString ThumbnailCache::thumbnailPath(const FilePath& sourcePath, ThumbnailSize size) const {
    const QByteArray hash =
        QCryptographicHash::hash(uriForPath(sourcePath), QCryptographicHash::Md5).toHex();
    return root_ + "/" + folderName(size) + "/" + QString::fromLatin1(hash) + ".png";
}

bool ThumbnailCache::isInsideCache(const FilePath& sourcePath) const {
    return sourcePath.isInside(FilePath(root_));
}

std::optional<ThumbnailCache::Source> ThumbnailCache::describe(const FilePath& path) {
    struct stat st;
    if (path.isEmpty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FilePath absolute = path;
    if (!path.bytes().startsWith('/'))
        absolute = FilePath(QDir::currentPath()).child(path.bytes());
    return Source{absolute, qint64(st.st_mtim.tv_sec), qint64(st.st_size)};
}

QImage ThumbnailCache::find(const Source& source, ThumbnailSize size) const {
    const QByteArray uri = uriForPath(source.path);
    const auto namesSource = [&](const QString& storedUri, const QString& storedMTime,
                                 const QString& storedSize) {
        if (storedUri.toUtf8() != uri)
            return false;
        // Some programs write the time with a fraction; only whole seconds count.
        bool ok = false;
        const double mtime = storedMTime.toDouble(&ok);
        if (!ok || static_cast<qint64>(mtime) != source.mtime)
            return false;
        return storedSize.isEmpty() || source.size < 0 || storedSize.toLongLong() == source.size;
    };
    // Thumbnails name their file before their pixels, so a stale or foreign
    // one is refused without decoding it; the full check follows in any case.
    const auto stillValid = [&](const PngFile::Texts& texts) {
        const auto storedUri = texts.constFind(QStringLiteral("Thumb::URI"));
        const auto storedMTime = texts.constFind(QStringLiteral("Thumb::MTime"));
        if (storedUri == texts.constEnd() || storedMTime == texts.constEnd())
            return true;
        return namesSource(*storedUri, *storedMTime, texts.value(QStringLiteral("Thumb::Size")));
    };
    const QByteArray bytes = readSmallFile(thumbnailPath(source.path, size));
    if (bytes.isEmpty())
        return {};
    QImage image = PngFile::read(bytes, stillValid);
    if (image.isNull() || !namesSource(image.text("Thumb::URI"), image.text("Thumb::MTime"),
                                       image.text("Thumb::Size"))) {
        return {};
    }
    if (image.width() > pixels(size) || image.height() > pixels(size))
        return {};
    return image;
}

bool ThumbnailCache::store(const Source& source, ThumbnailSize size, const QImage& image,
                           QSize originalSize, const QString& mimeType) const {
    if (image.isNull() || isInsideCache(source.path))
        return false;
    if (image.width() > pixels(size) || image.height() > pixels(size))
        return false;
    const QString folder = root_ + "/" + folderName(size);
    if (!makePrivateFolder(root_) || !makePrivateFolder(folder))
        return false;

    // 8 bits per channel with full alpha, as the format asks.
    QImage png = image.convertToFormat(QImage::Format_ARGB32);
    png.setText("Thumb::URI", QString::fromUtf8(uriForPath(source.path)));
    png.setText("Thumb::MTime", QString::number(source.mtime));
    if (source.size >= 0)
        png.setText("Thumb::Size", QString::number(source.size));
    if (!mimeType.isEmpty())
        png.setText("Thumb::Mimetype", mimeType);
    if (!originalSize.isEmpty()) {
        png.setText("Thumb::Image::Width", QString::number(originalSize.width()));
        png.setText("Thumb::Image::Height", QString::number(originalSize.height()));
    }
    png.setText("Software", "Vorla");

    // QTemporaryFile creates its file with mode 0600 in the target folder, so
    // the rename below is atomic and the thumbnail is private from the start.
    QTemporaryFile temp(folder + "/.vorla-XXXXXX.png");
    temp.setAutoRemove(true);
    if (!temp.open())
        return false;
    const QByteArray bytes = PngFile::write(png);
    if (bytes.isEmpty() || temp.write(bytes) != bytes.size() || !temp.flush())
        return false;
    const QString target = thumbnailPath(source.path, size);
    // rename(2) replaces an old or stale thumbnail in one step; QFile::rename
    // would refuse an existing target.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        return false;
    }
    temp.setAutoRemove(false);
    return true;
}

}  // namespace vorla
