#pragma once
// The program's folders.
// - documentsDirectory: the program's data folder (the XDG data location +
//   "Vorla", e.g. ~/.local/share/Vorla), created when missing.
// - temporaryDirectory: a private folder of the program (mode 0700, owned by
//   the user), never the shared system temp root itself; created when missing.
// - resourceDirectory / pluginDirectory: "resources" and "plugins" beside the
//   program's binary (the build tree lays them out the same way). The
//   environment variables VORLA_RESOURCES and VORLA_PLUGINS name others (tests).

#include <QString>

namespace vorla::FileLocations {

QString documentsDirectory();
QString temporaryDirectory();
QString resourceDirectory();
QString pluginDirectory();
// A resource's full path inside resourceDirectory().
QString resourcePath(const QString& name);

}  // namespace vorla::FileLocations
