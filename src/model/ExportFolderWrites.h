#pragma once
// The files an export puts into its folder, never cut short under their
// names: the bytes go into a new file of a random name in the folder first
// ("vorla-export-<random>.part", visible, so that a crash's leftover goes
// with the folder's next emptying), which is renamed over the name once
// complete. The rename replaces a file of that name (an earlier export's)
// and a link in the folder rather than writing where the link points. Files
// get mode 0666 less the umask, as any file the user saves.
//
// - `writeExportBytes`: an image's bytes.
// - `copyIntoExportFolder`: a video's file (FileTransfer::copyBytes, in the
//   kernel where it can); `goOn` is asked after each piece, and false stops
//   the copy. A failed or stopped copy leaves an earlier file of the name as
//   it was.
// Both answer what failed (`ExportFailure::none` on success), with the reason
// in `error` when given: the source could not be read (gone, unreadable, not
// a file, cut short while copied), or the folder could not be written (full,
// read-only, gone, a name in the way), or the copy was stopped.
//
// They block their thread (a video's copy may take seconds: never the main
// one); safe from any thread.

#include "platform/system/FilePath.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace vorla {

enum class ExportFailure { none, unreadable, unwritable, stopped };

ExportFailure writeExportBytes(const QString& folder, const QString& fileName,
                               const QByteArray& bytes, QString* error = nullptr);
ExportFailure copyIntoExportFolder(const FilePath& source, const QString& folder,
                                   const QString& fileName, const std::function<bool()>& goOn,
                                   QString* error = nullptr);

}  // namespace vorla
