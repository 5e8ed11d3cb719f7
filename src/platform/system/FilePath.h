#pragma once
// A file's path as the file system has it: its bytes, whatever their encoding.
// Linux names are bytes; most are UTF-8, but a name made on an older system or
// copied from a camera card may be Latin-1 or anything else, and QString (with
// QFile::encodeName and decodeName) cannot keep such a name: "caf\xe9.jpg"
// comes back as "caf\xef\xbf\xbd.jpg", which is another file. Every path that
// reaches a C library (open, stat, SQLite, inotify, libheif, exiv2, FFmpeg)
// and every path the photo library stores is one of these.
//
// - From a QString: its UTF-8 bytes (the file system's encoding on Linux).
// - displayString(), fileName(): for people and logs only; bytes that are not
//   UTF-8 become U+FFFD, so never turn them back into a path.
// - fileUri(): the file: URI of the path as GLib writes it (g_filename_to_uri),
//   so that other desktop programs name the same file the same way.
//
// A value: copies share the bytes; safe to pass between threads.

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QIODevice>
#include <QString>
#include <QUrl>

#include <iosfwd>
#include <string>

class QFile;

namespace vorla {

class FilePath {
  public:
    FilePath() = default;
    // Implicit: most paths the program makes come from Qt as text.
    FilePath(const QString& path) : bytes_(path.toUtf8()) {}  // NOLINT
    static FilePath fromBytes(QByteArray bytes);
    // The path of a file: URI (percent escapes decoded to bytes); empty for
    // a URL that is not a local file.
    static FilePath fromFileUrl(const QUrl& url);

    const QByteArray& bytes() const { return bytes_; }
    const char* c_str() const { return bytes_.constData(); }
    std::string toStdString() const { return bytes_.toStdString(); }
    bool isEmpty() const { return bytes_.isEmpty(); }
    // True when the bytes are UTF-8 (a QString keeps the path).
    bool isValidUtf8() const;

    QString displayString() const;
    // The last component, for display.
    QString fileName() const;
    // The extension of the last component, lower case ("jpg"); empty when none.
    QString extension() const;
    // The last component's bytes, and the folder that holds it ("" for a
    // path without a slash, "/" for a file in the root folder).
    QByteArray fileNameBytes() const;
    FilePath parent() const;
    // `this` + "/" + name.
    FilePath child(const QByteArray& name) const;
    FilePath child(const QString& name) const { return child(name.toUtf8()); }
    // True when the path lies strictly below `folder`.
    bool isInside(const FilePath& folder) const;
    // True when it is `folder` or lies below it.
    bool isInsideOrEqual(const FilePath& folder) const;

    QByteArray fileUri() const;
    QUrl toFileUrl() const;

    // Opens `file` on this path with open(2) (QFile's own name handling would
    // lose bytes); false with errno set when it cannot be opened.
    bool open(QFile& file, QIODevice::OpenMode mode) const;

    friend bool operator==(const FilePath& a, const FilePath& b) { return a.bytes_ == b.bytes_; }
    friend bool operator!=(const FilePath& a, const FilePath& b) { return a.bytes_ != b.bytes_; }
    friend bool operator<(const FilePath& a, const FilePath& b) { return a.bytes_ < b.bytes_; }
    friend size_t qHash(const FilePath& path, size_t seed = 0) { return qHash(path.bytes_, seed); }

  private:
    // The bytes after the last "/" (all of them without one).
    QByteArrayView fileNameView() const;

    QByteArray bytes_;
};

// For test failure messages.
void PrintTo(const FilePath& path, std::ostream* os);

}  // namespace vorla
