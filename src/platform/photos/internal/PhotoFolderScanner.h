#pragma once
// Compares a library folder (or some of its subfolders) with the records the
// catalog has, and works out the new records: which assets were inserted,
// removed or changed. Files are recognised without reading them: a file whose
// path, size and modification time are unchanged keeps its record; one that
// moved inside the library is found again by inode, size and modification
// time. Only new and changed files are read; the folders are listed and the
// files read on all cores.
//
// Nothing outside the root is ever looked at: a scope folder that is not the
// root or inside it stands for the whole root. A still and a short video
// with the same base name in one folder are one live photo. Files below
// "Shared Albums/<name>/" belong to the shared album <name>. Hidden files and
// folders are skipped, and so are symbolic links: a link to a folder could
// lead out of the library or round in circles, a link to a file outside the
// library would make a file of someone else's an asset, and a link to a file
// inside it would count that file twice (it counts once, where it lies).
// Files whose content cannot be read are remembered and tried again when
// they change; a file that cannot be opened (no permission yet) is tried
// again at each scan of its folder, which a change of its mode starts. A
// folder that cannot be listed (no permission, an I/O error) removes
// nothing: the records below it stay as they are until it can be.

#include "platform/photos/internal/PhotoCatalog.h"
#include "platform/photos/internal/PhotoRecord.h"
#include "platform/system/FilePath.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>

#include <functional>

namespace vorla {

struct PhotoScanResult {
    // Every record after the scan, in order; the previous records themselves
    // (shared, not copied) when nothing changed.
    QVector<PhotoRecord> records;
    QSet<QString> inserted;
    QSet<QString> removed;
    QSet<QString> changed;
    // Records to write again that observers need not hear of (a file that was
    // replaced by an identical one: same path, size and time, another inode).
    QSet<QString> rewritten;
    PhotoBadFiles badFilesAdded;
    QSet<FilePath> badFilesRemoved;
    QList<FilePath> directories;  // folders seen, for watching
    // Folders that could not be listed, with the error, and whose records
    // were kept as they were.
    QHash<FilePath, int> unlisted;
    bool rootReadable = false;
};

class PhotoFolderScanner {
  public:
    // The longest video that still pairs with a still as a live photo.
    static constexpr double livePhotoMaximumDuration = 5.0;
    static inline const QString sharedAlbumsFolder = QStringLiteral("Shared Albums");

    struct Input {
        FilePath root;
        QList<FilePath> scope;  // folders to scan (with their subfolders); empty: all
        const QVector<PhotoRecord>* previous = nullptr;
        const PhotoBadFiles* badFiles = nullptr;
        bool rereadAll = false;
        qint64 nowMs = 0;
        int threads = 0;  // 0: one per core the process may use
        // Asked from the scan's threads; once it answers true the scan stops
        // early, and its result is incomplete (the caller drops it).
        std::function<bool()> cancelled;
        // Called from the scan's threads just before a folder is listed, so
        // that a watch put on it there reports every change the listing
        // misses (a file written into a new folder while the scan runs).
        std::function<void(const FilePath& folder)> entering;
        // Called from the scan's threads before a folder is listed or a file
        // read: the error with which the system refuses it (0: none). Tests
        // stand in with it for permissions, which do not hold for root.
        std::function<int(const FilePath& path)> refusal;
    };
    static PhotoScanResult scan(const Input& input);
};

}  // namespace vorla
