#include "platform/ui/URLOpening.h"

#include <QFileInfo>

namespace vorla {

bool isOpenableURL(const QUrl& url, const QString& resourceDirectory) {
    if (!url.isValid())
        return false;
    QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme != QLatin1String("file") || !url.host().isEmpty() || resourceDirectory.isEmpty())
        return false;
    // Canonical paths on both sides: a link inside the resources that points
    // out of them, or a path climbing out with "..", is judged by where it
    // really leads. A missing file has no canonical path and is refused.
    QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    QString root = QFileInfo(resourceDirectory).canonicalFilePath();
    if (file.isEmpty() || root.isEmpty())
        return false;
    return file.startsWith(root + QLatin1Char('/'));
}

}  // namespace vorla
