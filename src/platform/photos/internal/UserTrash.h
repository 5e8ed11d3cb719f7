#pragma once
// Moves files to the user's trash the way the freedesktop.org trash
// specification lays it out, so that the desktop's file manager lists them
// and can put them back:
// - a file on the file system of the home trash ($XDG_DATA_HOME/Trash, else
//   ~/.local/share/Trash; made with mode 0700 when missing) goes there; the
//   home trash and the folders on its way may be links, as long as the trash
//   they lead to is a folder of the user's;
// - a file on another file system goes to the trash at the top of that file
//   system: $topdir/.Trash/$uid when $topdir/.Trash is a folder (not a link)
//   with the sticky bit, else $topdir/.Trash-$uid (made with mode 0700);
//   when neither can be used, the move fails: a file is never copied across
//   file systems, nor trashed anywhere else.
// Each trashed file gets its "info/NAME.trashinfo", written before the file
// is moved, with the original path percent-encoded (absolute for the home
// trash, relative to $topdir for the others) and the deletion time; a name
// already in the trash gets a unique one ("NAME.2.jpg", ...).
//
// moveToTrash moves all the files it is given or none: after a failure, the
// files already moved are put back and their info files removed.
//
// Stateless apart from its locations; the library's thread uses it.

#include "platform/system/FilePath.h"

#include <QList>
#include <QString>

#include <functional>

namespace vorla {

class UserTrash {
  public:
    // Where files are and which file system they are on; the defaults ask
    // the system (stat and the mount's top folder), tests may pretend.
    struct FileSystems {
        // The file system a path is on; -1 when it cannot be told.
        std::function<qint64(const FilePath& path)> deviceOf;
        // The top folder of the file system a path is on.
        std::function<FilePath(const FilePath& path)> topDirectoryOf;
    };

    UserTrash();
    UserTrash(FilePath homeTrash, FileSystems fileSystems);

    // $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
    static FilePath defaultHomeTrash();

    bool moveToTrash(const QList<FilePath>& files, QString* error) const;

    // The percent-encoding of a trash info file's Path: every byte but
    // letters, digits, "-._~" and "/" as %XX.
    static QByteArray encodedPath(const QByteArray& path);

  private:
    struct Trashed {
        FilePath original;
        FilePath moved;
        FilePath info;
    };
    bool moveOne(const FilePath& file, Trashed& trashed, QString* error) const;
    // The trash folder for a file on `device`, made when missing, and the
    // folder its info paths are relative to (empty: absolute paths).
    bool trashFor(const FilePath& file, qint64 device, FilePath& trash, FilePath& relativeTo,
                  QString* error) const;
    void putBack(const QList<Trashed>& trashed) const;

    FilePath homeTrash_;
    FileSystems fileSystems_;
};

}  // namespace vorla
