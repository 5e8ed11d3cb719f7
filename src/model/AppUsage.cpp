#include "model/AppUsage.h"

#include "model/ViewerSettings.h"
#include "platform/system/DebugLog.h"
#include "platform/system/UserDefaults.h"

namespace vorla {

void countAppUsage(UserDefaults& defaults, const QDate& today) {
    const QString lastDayKey = QStringLiteral("lastAppUsageDay");
    const QString countKey = QStringLiteral("appUsageCount");
    if (!defaults.hasObjectForKey(lastDayKey)) {
        ViewerSettings::setDefaultImageViewerMode(1);
        defaults.setInteger(QStringLiteral("imageViewerMode"), 1);
    }
    const QVariant storedValue = defaults.objectForKey(lastDayKey);
    const QString stored = storedValue.typeId() == QMetaType::QString
                               ? storedValue.toString()
                               : QStringLiteral("0000-00-00");
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    debugLog(QStringLiteral("countAppUsage: last day %1, count %2")
                 .arg(stored)
                 .arg(defaults.integerForKey(countKey)));
    // A stored day after today (the clock was set back) counts nothing.
    if (stored == day || !(stored < day))
        return;
    const long long count = defaults.integerForKey(countKey) + 1;
    defaults.setInteger(countKey, count);
    defaults.setString(lastDayKey, day);
    debugLog(QStringLiteral("countAppUsage: day %1 counted, %2 days").arg(day).arg(count));
}

}  // namespace vorla
