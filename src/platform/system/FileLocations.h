#pragma once
// The program's folders.
// Safe from any thread; each call looks at the environment and the disk again.
// - documentsDirectory: the program's data folder (the XDG data location +
//   "Vorla", e.g. ~/.local/share/Vorla), created when missing.
// - temporaryDirectory: a private folder of the program (mode 0700, owned by
//   the user), never the shared system temp root itself; created when missing:
//   $XDG_RUNTIME_DIR/Vorla, or $XDG_CACHE_HOME/Vorla/tmp without a usable
//   runtime folder. An existing folder that is a link or not the user's is
//   never taken; failing both, a private folder inside the system temp root,
//   made on the first such call and the same for the rest of the process
//   (unless it has gone). Empty only when no folder can be made.
// - diskTemporaryDirectory: the same kind of private folder, but never on the
//   runtime folder (a RAM disk that logind limits to a fraction of the
//   memory): $XDG_CACHE_HOME/Vorla/tmp, else the system temp root's private
//   folder as above. For files as large as a video.
// - resourceDirectory / pluginDirectory: an installed program's folders,
//   found from its binary's place along the install layout (from P/bin:
//   P/share/vorla and P/lib/vorla/plugins, or the library folder the build
//   was configured with) when that folder exists; otherwise "resources" and
//   "plugins" beside the binary, as the build tree lays them out. The
//   environment variables VORLA_RESOURCES and VORLA_PLUGINS name others (tests).
// - iconThemeDirectory: the program's icon theme folder (SIZExSIZE/apps/
//   vorla.png): an installed program's is the desktop's theme folder of its
//   prefix (P/share/icons/hicolor), where the install puts the icon once;
//   otherwise, as for the build tree or a folder VORLA_RESOURCES names, the
//   resource folder's "icons/hicolor".

#include <QString>

namespace vorla::FileLocations {

QString documentsDirectory();
QString temporaryDirectory();
QString diskTemporaryDirectory();
QString resourceDirectory();
QString pluginDirectory();
// The same two folders for a binary that lies in `programDirectory`,
// without the environment's overrides.
QString resourceDirectoryOf(const QString& programDirectory);
QString pluginDirectoryOf(const QString& programDirectory);
// A resource's full path inside resourceDirectory().
QString resourcePath(const QString& name);
QString iconThemeDirectory();
// The same folder for a binary that lies in `programDirectory`, without the
// environment's override.
QString iconThemeDirectoryOf(const QString& programDirectory);

}  // namespace vorla::FileLocations
