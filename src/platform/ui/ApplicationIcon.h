#pragma once
// The program's icon, the one the desktop's launcher shows: every size of
// the program's icon theme folder (FileLocations::iconThemeDirectory:
// SIZExSIZE/apps/vorla.png), the build's or the installed one.
// The files are named, not read: Qt decodes one when a window first needs
// that size, so asking for the icon costs the start nothing. Null when the
// folder holds none. Main thread.

#include <QIcon>

namespace vorla {

// The icon's name in the desktop's icon theme and the launcher entry's file
// name ("vorla.desktop").
inline constexpr const char* applicationIconName = "vorla";

QIcon applicationIcon();

}  // namespace vorla
