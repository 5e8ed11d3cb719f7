#pragma once
// Compares a library folder (or some of its subfolders) with the records the
// catalog has, and works out the new records: which assets were inserted,
// removed or changed. Files are recognised without reading them: a file whose
// path, size and modification time are unchanged keeps its record; one that
// moved inside the library is found again by inode, size and modification
// time. Only new and changed files are read, on all cores.
//
// A still and a short video with the same base name in one folder are one
// live photo. Files below "Shared Albums/<name>/" belong to the shared album
// <name>. Hidden files and folders are skipped; unreadable files are
// remembered and tried again when they change.

#include "platform/photos/internal/PhotoCatalog.h"
#include "platform/photos/internal/PhotoRecord.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

namespace vorla {

struct PhotoScanResult {
    QVector<PhotoRecord> records;  // every record after the scan, in order
    QSet<QString> inserted;
    QSet<QString> removed;
    QSet<QString> changed;
    QHash<QString, PhotoBadFile> badFilesAdded;
    QSet<QString> badFilesRemoved;
    QStringList directories;  // folders seen, for watching
    bool rootReadable = false;
};

class PhotoFolderScanner {
  public:
    // The longest video that still pairs with a still as a live photo.
    static constexpr double livePhotoMaximumDuration = 5.0;
    static inline const QString sharedAlbumsFolder = QStringLiteral("Shared Albums");

    struct Input {
        QString root;
        QStringList scope;  // folders to scan (with their subfolders); empty: all
        const QVector<PhotoRecord>* previous = nullptr;
        const QHash<QString, PhotoBadFile>* badFiles = nullptr;
        bool rereadAll = false;
        qint64 nowMs = 0;
        int threads = 0;  // 0: one per core
    };
    static PhotoScanResult scan(const Input& input);
};

}  // namespace vorla
