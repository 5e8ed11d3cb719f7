#pragma once
// The shared disk cache of thumbnails that desktop programs keep under
// $XDG_CACHE_HOME/thumbnails, one folder per size class (normal 128, large
// 256, x-large 512, xx-large 1024 pixels on the longer side). A thumbnail is
// a PNG named after the MD5 of its file's URI (written as GLib writes it, so
// that every desktop program finds the same name), carrying the URI and the file's
// modification time in its text chunks "Thumb::URI" and "Thumb::MTime"; it is
// valid only while both still match, so thumbnails that other programs made
// are read and a changed file's thumbnail is made again.
//
// Stateless apart from the root folder: safe from any thread at once. Writes
// go to a private temporary file in the size folder that is then renamed into
// place, so a reader (in this or another program) never sees half a file.

#include <QImage>
#include <QSize>
#include <QString>

#include "platform/system/FilePath.h"

#include <optional>

namespace vorla {

enum class ThumbnailSize { normal = 128, large = 256, xLarge = 512, xxLarge = 1024 };

class ThumbnailCache {
  public:
    // The root is made on first write, mode 0700.
    explicit ThumbnailCache(QString rootDirectory = defaultRootDirectory());

    // $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails).
    static QString defaultRootDirectory();
    static int pixels(ThumbnailSize size) { return static_cast<int>(size); }
    // The smallest class whose side is at least `longSide`; none above 1024.
    static std::optional<ThumbnailSize> sizeFor(int longSide);
    static const char* folderName(ThumbnailSize size);
    // The file's URI: "file://" and the absolute path's bytes, percent-encoded
    // where g_filename_to_uri encodes them (FilePath::fileUri).
    static QByteArray uriForPath(const FilePath& absolutePath);

    const QString& rootDirectory() const { return root_; }
    QString thumbnailPath(const FilePath& sourcePath, ThumbnailSize size) const;
    // True for files inside the cache itself, which get no thumbnails.
    bool isInsideCache(const FilePath& sourcePath) const;

    struct Source {
        FilePath path;     // absolute path of the original
        qint64 mtime = 0;  // its modification time, whole seconds since the epoch
        qint64 size = -1;  // its size in bytes; -1 when unknown
    };
    // Reads the original's modification time and size; none when it is missing.
    static std::optional<Source> describe(const FilePath& path);

    // The valid thumbnail of the file in that class, or a null image.
    QImage find(const Source& source, ThumbnailSize size) const;
    // Stores `image` (at most the class's side, upright) as the file's thumbnail.
    // `originalSize` is the original's upright pixel size; `mimeType` optional.
    bool store(const Source& source, ThumbnailSize size, const QImage& image,
               QSize originalSize = {}, const QString& mimeType = {}) const;

  private:
    QString root_;
};

}  // namespace vorla
