#pragma once
// The SQLite catalog of one library folder: asset records, user albums,
// files that could not be read, and a few settings. Every statement binds its
// values as parameters. Used from the library's thread only (not
// thread-safe).

#include "platform/photos/internal/PhotoLibraryState.h"

#include <QHash>
#include <QString>

struct sqlite3;

namespace vorla {

struct PhotoBadFile {
    qint64 size = 0;
    qint64 mtimeNs = 0;
};

class PhotoCatalog {
  public:
    PhotoCatalog() = default;
    ~PhotoCatalog();
    PhotoCatalog(const PhotoCatalog&) = delete;
    PhotoCatalog& operator=(const PhotoCatalog&) = delete;

    // Opens the catalog at `path` for `libraryFolder`; meta() answers from
    // then on. A file that is not a catalog of ours or belongs to another
    // folder is renamed aside (never deleted) and a new, empty catalog takes
    // its place. False only when no catalog can be made at all.
    bool open(const QString& path, const QString& libraryFolder);
    // Reads the open catalog into `content` and `badFiles`. A catalog whose
    // rows cannot be read is renamed aside and a new, empty one takes its
    // place (content and badFiles then empty); false only when no catalog can
    // be made at all.
    bool load(PhotoLibraryContent& content, QHash<QString, PhotoBadFile>& badFiles);
    // The name the last set-aside file got (empty when none was).
    const QString& setAsidePath() const { return setAsidePath_; }

    QString meta(const QString& key) const;
    void setMeta(const QString& key, const QString& value);

    // Writes the records named in `assets` (as they are in `state`; absent
    // ones are deleted), rewrites the named albums (absent ones deleted) and
    // updates the bad-file list, in one transaction.
    bool save(const PhotoLibraryState& state, const QSet<QString>& assets,
              const QSet<QString>& albums, const QHash<QString, PhotoBadFile>& badFilesAdded,
              const QSet<QString>& badFilesRemoved);

  private:
    bool openFile(const QString& path, const QString& libraryFolder);
    bool readRows(PhotoLibraryContent& content, QHash<QString, PhotoBadFile>& badFiles);
    // Renames the file aside and opens a new, empty catalog in its place.
    bool startAfresh();
    void close();
    bool exec(const char* sql);

    ::sqlite3* db_ = nullptr;
    QString path_;
    QString libraryFolder_;
    QString setAsidePath_;
};

}  // namespace vorla
