#pragma once
// Which addresses the program hands to the desktop to open: web pages (http
// and https with a host) and the files of the program's own resources. Every
// other address, a file outside the resources (through a link or "..") or a
// missing one, is refused: a text that came from a table or a file must not
// start a program of the user's desktop.
//
// Plain function; safe from any thread.

#include <QString>
#include <QUrl>

namespace vorla {

// Whether `url` may be opened; `resourceDirectory` is the folder whose files
// may be (FileLocations::resourceDirectory() for the program).
bool isOpenableURL(const QUrl& url, const QString& resourceDirectory);

}  // namespace vorla
