#pragma once
// The one way the program writes a file it keeps its own state in (the
// archives, the history, the feature version): afterwards the file holds
// either all of the new bytes or, after any failure, exactly what it held
// before.
// - The bytes go into a temporary file beside the target, named
//   ".NAME.vorla-tmp-XXXXXX" (six letters or digits): a form no person gives
//   a copy, so that what a killed write left can be told from the user's own
//   files ("images.archive.backup", "history.plist.old001").
// - Every write reaches the file as it is made and is checked (no buffer
//   whose late failure could go unseen); the file is synced to the disk and
//   closed with a check, and only then renamed over the target, after which
//   the folder is synced. A failure at any step (a full disk, a file-size
//   limit, an I/O error, a folder in the target's place) removes the
//   temporary, leaves the target as it was and answers false.
// - A target that is a link is written where the link leads.
// - The new file keeps the permissions of the one it replaces; a new file is
//   readable and writable by its owner only.
//
// Safe from any thread. Two writes of one target at once each use a
// temporary of their own; the later rename wins.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>

namespace vorla::StateFile {

// Writes the content into `device`; false when it could not (the write is
// then given up). Every write to `device` is checked by the writer as well.
using Producer = std::function<bool(QIODevice& device)>;

bool write(const QString& path, const Producer& produce);
bool write(const QString& path, const QByteArray& bytes);

// Whether `fileName` (a name, not a path) is a temporary of a write of the
// file named `name`.
bool isTemporaryOf(const QString& fileName, const QString& name);

// Removes from `folder` the temporaries that writes of the files `names`
// left when they were killed: only files and links of that form, nothing in
// a subfolder, nothing of another name. Returns the names removed.
QStringList removeLeftOverTemporaries(const QString& folder, const QStringList& names);

}  // namespace vorla::StateFile
