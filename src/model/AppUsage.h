#pragma once
// Counting the days on which the program is used ("appUsageCount", at most
// one increment per calendar day, "lastAppUsageDay" as "yyyy-MM-dd"). The very
// first launch (no "lastAppUsageDay") also makes the viewer open in mode 1.
// Called on the main thread at launch and on every return to the foreground.

#include <QDate>

namespace vorla {

class UserDefaults;

void countAppUsage(UserDefaults& defaults, const QDate& today);

}  // namespace vorla
