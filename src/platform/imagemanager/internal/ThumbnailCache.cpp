#include "platform/imagemanager/internal/ThumbnailCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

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
    QImageReader reader(thumbnailPath(source.path, size), "png");
    QImage image;
    if (!reader.read(&image))
        return {};
    if (image.text("Thumb::URI").toUtf8() != uriForPath(source.path))
        return {};
    // Some programs write the time with a fraction; only whole seconds count.
    bool ok = false;
    const double mtime = image.text("Thumb::MTime").toDouble(&ok);
    if (!ok || static_cast<qint64>(mtime) != source.mtime)
        return {};
    const QString storedSize = image.text("Thumb::Size");
    if (!storedSize.isEmpty() && source.size >= 0 && storedSize.toLongLong() != source.size) {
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
    QImageWriter writer(&temp, "png");
    if (!writer.write(png) || !temp.flush())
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
