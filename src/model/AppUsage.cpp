/*
 * Counts at most one use per calendar day, keeping the count and the last counted day in the user
 * defaults. The first-launch test has to run before the day is written, because that write makes
 * the key present and ends the first-launch case.
 */
#include "model/AppUsage.h"

#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "platform/system/DebugLog.h"
#include "platform/system/UserDefaults.h"

namespace vorla {

void countAppUsage(UserDefaults& defaults, const QDate& today) {
    if (!Settings::lastAppUsageDay.isPresent(defaults)) {
        ViewerSettings::setDefaultImageViewerMode(1);
        Settings::imageViewerMode.write(1, defaults);
    }
    const QString stored = Settings::lastAppUsageDay.read(defaults);
    // Zero-padded fields make text order equal date order: "2024-09-30" sorts before "2024-10-01".
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    debugLog(QStringLiteral("countAppUsage: last day %1, count %2")
                 .arg(stored)
                 .arg(Settings::appUsageCount.read(defaults)));
    // A stored day after today (the clock was set back) counts nothing.
    if (stored == day || !(stored < day))
        return;
    const long long count = Settings::appUsageCount.read(defaults) + 1;
    Settings::appUsageCount.write(count, defaults);
    Settings::lastAppUsageDay.write(day, defaults);
    debugLog(QStringLiteral("countAppUsage: day %1 counted, %2 days").arg(day).arg(count));
}

}  // namespace vorla
