#pragma once
// What makes an export fail, for the tests of the export and the screens that
// show its alerts:
// - `unreadableFileDamages`: a photo's or video's file made unreadable after
//   the scan: gone, unreadable (a folder in its place, since root reads a
//   file of mode 000), cut short to its first bytes (no size left to read).
// - `unwritableExportFolders(inside)`: an export folder that cannot be
//   written: a read-only one (its path runs through a file, which refuses
//   new files as a read-only folder does, whoever runs the test) and one on a
//   full disk (FileSizeLimit while `fill` holds it). It makes the file and
//   the folder of the two in `inside`.

#include "FileSizeLimit.h"
#include "FolderContents.h"
#include "MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vorla::test {

struct FileDamage {
    const char* what;
    std::function<void(const QString& path)> apply;
};

inline std::vector<FileDamage> unreadableFileDamages() {
    return {
        {"missing", [](const QString& path) { QFile::remove(path); }},
        {"unreadable",
         [](const QString& path) {
             QFile::remove(path);
             QDir().mkpath(path);
         }},
        {"cut short", [](const QString& path) { writeBytes(path, fileBytes(path).left(20)); }},
    };
}

struct UnwritableFolder {
    const char* what;
    QString folder;
    rlim_t room = 0;  // 0: no limit

    // The full disk, while `full` holds it.
    void fill(std::optional<FileSizeLimit>& full) const {
        if (room != 0)
            full.emplace(room);
    }
};

inline std::vector<UnwritableFolder> unwritableExportFolders(const QString& inside) {
    writeBytes(QDir(inside).filePath("file"), "a file");
    QDir().mkpath(QDir(inside).filePath("full"));
    return {
        {"read-only", QDir(inside).filePath("file/export")},
        {"full", QDir(inside).filePath("full"), 100},
    };
}

}  // namespace vorla::test
