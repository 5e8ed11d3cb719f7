#include "platform/ui/ApplicationIcon.h"

#include "platform/system/FileLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vorla {

QIcon applicationIcon() {
    const QDir theme(FileLocations::resourcePath(QStringLiteral("icons/hicolor")));
    static const QRegularExpression square(QStringLiteral("^([1-9][0-9]*)x\\1$"));
    const QString file = QLatin1String(applicationIconName) + QStringLiteral(".png");
    QIcon icon;
    for (const QString& folder : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = square.match(folder);
        const QString path = theme.filePath(folder + QStringLiteral("/apps/") + file);
        if (!match.hasMatch() || !QFileInfo(path).isFile())
            continue;
        const int side = match.captured(1).toInt();
        icon.addFile(path, QSize(side, side));
    }
    return icon;
}

}  // namespace vorla
