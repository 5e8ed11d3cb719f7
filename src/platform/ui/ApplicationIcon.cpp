/*
 * Builds one icon from the square size folders of the theme directory, skipping folders without
 * the program's file, and logs how many sizes it found.
 */
#include "platform/ui/ApplicationIcon.h"

#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vorla {

QIcon applicationIcon() {
    const QDir theme(FileLocations::iconThemeDirectory());
    // The back-reference \1 makes both sides equal: "48x48" matches and gives side 48, while
    // "48x32", "048x048" and "scalable" do not.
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
    debugLog(QStringLiteral("applicationIcon: %1 sizes from %2")
                 .arg(icon.availableSizes().size())
                 .arg(theme.path()));
    return icon;
}

}  // namespace vorla
