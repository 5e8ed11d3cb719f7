#pragma once
// The SQLite catalog of one library folder: asset records, user albums,
// files that could not be read, and a few settings. Every statement binds its
// values as parameters; paths are stored as the file system's bytes. Used
// from the library's thread only (not thread-safe).
//
// Damage: the catalog is checked once it has been loaded, before anything is
// written into it (checkLoaded: PRAGMA quick_check, which reads every page but
// does not compare indexes with their tables), so that a large catalog is
// read without first being read once more for the check; and in full by
// verify() (PRAGMA integrity_check, several times slower), which the library
// runs after its first scan and a write runs when it meets a constraint it
// should not. A catalog that fails the check or whose rows cannot be read,
// and one that a write later finds corrupt, is renamed aside (never deleted)
// and a new one takes its place, with what could still be read (identifiers,
// favourites, albums, settings) or, for a write, the whole state being
// written.
//
// Write failures of any other kind (a full disk, a locked file) are logged;
// what was not written stays pending and goes with the next save, so the
// library in memory is never rolled back for them. The same holds for a
// catalog that cannot be opened for writing (a full disk at the start): it
// is read without writing anything into it, kept as it is, and opened again
// by each save until that succeeds. Only corruption (SQLITE_CORRUPT,
// SQLITE_NOTADB, a failed check, a foreign file) sets a catalog aside. One
// that cannot even be read whole is never written in that run, so that no
// file gets a second record beside the one the catalog keeps.

#include "platform/photos/internal/PhotoLibraryState.h"
#include "platform/system/FilePath.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

struct sqlite3;

namespace vorla {

struct PhotoBadFile {
    qint64 size = 0;
    qint64 mtimeNs = 0;
    bool operator==(const PhotoBadFile&) const = default;
};

using PhotoBadFiles = QHash<FilePath, PhotoBadFile>;

class PhotoCatalog {
  public:
    // The catalog's format; a catalog of an older one is migrated on open.
    static constexpr int schemaVersion = 2;

    PhotoCatalog() = default;
    ~PhotoCatalog();
    PhotoCatalog(const PhotoCatalog&) = delete;
    PhotoCatalog& operator=(const PhotoCatalog&) = delete;

    // Opens the catalog at `path` for `libraryFolder`; meta() answers from
    // then on. A file that is not a catalog of ours or belongs to another
    // folder is renamed aside and a new, empty catalog takes its place; one
    // that cannot be opened for writing now is kept and only read. False
    // only when no catalog can be made at all.
    bool open(const QString& path, const QString& libraryFolder);
    // Reads the open catalog into `content` and `badFiles`, leaving its
    // check to checkLoaded() (a catalog only read, one that could not be
    // opened for writing, is checked first). A catalog whose rows cannot be
    // read for damage, or that fails that first check, is set aside; what
    // could be read of it is returned and written into the new one, and
    // wasRebuilt() is true. False only when no catalog can be made at all.
    bool load(PhotoLibraryContent& content, PhotoBadFiles& badFiles);
    // The check that load() left: call it before anything is written. A
    // catalog that fails it is set aside and `state` (what load() gave) is
    // written into a new one, as load() does with a damaged catalog:
    // wasRebuilt() is then true and so is the answer, and the bad-file list
    // that load() gave is of no worth. False when the catalog is sound,
    // cannot be checked now, or was checked already.
    bool checkLoaded(const PhotoLibraryState& state);
    // True when the last load or checkLoaded found the catalog damaged: its
    // records may be incomplete and the files' metadata must be read again.
    bool wasRebuilt() const { return rebuilt_; }
    // The name the last set-aside file got (empty when none was).
    const QString& setAsidePath() const { return setAsidePath_; }

    QString meta(const QString& key) const;
    // False when the value could not be written now; it is kept and written
    // with the next save.
    bool setMeta(const QString& key, const QString& value);

    // Writes the records named in `assets` (as they are in `state`; absent
    // ones are deleted), rewrites the named albums (absent ones deleted) and
    // updates the bad-file list (`badFiles` is the whole list after the
    // change), in one transaction, together with whatever an earlier failed
    // save left pending. True when the catalog holds the state afterwards
    // (also after a corrupt catalog was replaced by a new one holding all of
    // it); false when the write failed and is pending.
    bool save(const PhotoLibraryState& state, const QSet<QString>& assets,
              const QSet<QString>& albums, const PhotoBadFiles& badFiles,
              const QSet<FilePath>& badFilesChanged);
    // True while an earlier save or setMeta waits to be written again.
    bool hasPendingWrites() const;
    // The full check. A catalog whose indexes and tables disagree (an index
    // page that is well-formed but stale makes deletes miss rows and
    // replacements add second rows) is replaced by a new one holding `state`
    // and `badFiles`, as a corrupt one found by a write is. True when the
    // catalog is sound afterwards, or when it cannot be checked now.
    bool verify(const PhotoLibraryState& state, const PhotoBadFiles& badFiles);

  private:
    enum class Outcome { done, failed, corrupt, constraint };
    // damaged: the file is no sound catalog of this folder and is set aside;
    // unavailable: it could not be opened now, and is kept.
    enum class OpenResult { ok, damaged, unavailable };
    // `forReading` opens without writing anything into the file (no journal
    // change, no migration, no new tables) and leaves no handle when the file
    // holds no catalog yet.
    OpenResult openFile(bool forReading);
    OpenResult resultOfLastError() const;
    // Opens the catalog for writing again after it could not be at the
    // start; true when a writable handle is there.
    bool reopenIfPending();
    bool migrate(int fromVersion);
    OpenResult check();
    OpenResult fullCheck();
    // Runs one of SQLite's checks (`pragma`), logging its problems as `name`.
    OpenResult runCheck(const char* pragma, const char* name);
    // Sets the file aside and writes `state` into a new one.
    bool replaceWith(const PhotoLibraryState& state, const PhotoBadFiles& badFiles);
    // Reads as many rows as the file allows; false when it stopped at an
    // error (`content` then holds the rows read before it).
    bool readRows(PhotoLibraryContent& content, PhotoBadFiles& badFiles);
    // Renames the file aside and opens a new, empty catalog in its place.
    bool startAfresh();
    bool writeEverything(const PhotoLibraryState& state, const PhotoBadFiles& badFiles);
    Outcome write(const PhotoLibraryState& state, const QSet<QString>& assets,
                  const QSet<QString>& albums, const PhotoBadFiles& badFiles,
                  const QSet<FilePath>& badFilesChanged, bool allBadFiles);
    bool writeAssets(const PhotoLibraryState& state, const QSet<QString>& assets);
    bool writeAlbums(const PhotoLibraryState& state, const QSet<QString>& albums);
    bool writeBadFiles(const PhotoBadFiles& badFiles, const QSet<FilePath>& changed, bool all);
    bool writeMeta(const QString& key, const QString& value);
    Outcome outcomeOfLastError() const;
    void close();
    bool exec(const char* sql);
    // A read that passes over every page once (the load's rows, the quick
    // check) goes through a page cache of a few pages, which this gives the
    // open handle; restorePageCache() gives it back its whole cache. Both
    // set the handle's last error, so they come after it has been read.
    void usePassingPageCache();
    void restorePageCache();

    ::sqlite3* db_ = nullptr;
    // The handle's page cache as SQLite's pragma gives it, while a passing
    // read runs with a smaller one.
    std::optional<qint64> wholePageCache_;
    QString path_;
    QString libraryFolder_;
    QString setAsidePath_;
    bool rebuilt_ = false;
    // The open handle only reads (until load() closes it).
    bool readingOnly_ = false;
    // The file could not be opened for writing; each save tries again.
    bool reopenPending_ = false;
    // False when the catalog could not be read whole: nothing is written.
    bool writable_ = true;
    // The last readRows() stopped at corruption (rather than at the disk).
    bool readCorrupt_ = false;
    // load() read the catalog without checking it first.
    bool checkPending_ = false;
    // Every setting as last set; those in pendingMeta_ are not yet written.
    QHash<QString, QString> meta_;
    QSet<QString> pendingMeta_;
    QSet<QString> pendingAssets_;
    QSet<QString> pendingAlbums_;
    bool pendingBadFiles_ = false;
};

}  // namespace vorla
