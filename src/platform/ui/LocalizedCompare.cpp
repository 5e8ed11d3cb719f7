#include "platform/ui/LocalizedCompare.h"

#include <QCollator>
#include <QLocale>

namespace vorla {

namespace {

QCollator& collator() {
    // QCollator is not safe to share between threads; one per thread, and a
    // new one when the default locale changed (a test's or the user's).
    thread_local QCollator made;
    thread_local QLocale madeFor(QLocale::c());
    thread_local bool ready = false;
    QLocale now;
    if (!ready || madeFor != now) {
        made = QCollator(now);
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        madeFor = now;
        ready = true;
    }
    return made;
}

ComparisonResult fromInt(int value) {
    if (value < 0)
        return ComparisonResult::orderedAscending;
    return value > 0 ? ComparisonResult::orderedDescending : ComparisonResult::orderedSame;
}

}  // namespace

ComparisonResult localizedStandardCompare(const QString& a, const QString& b) {
    int order = collator().compare(a, b);
    if (order == 0 && a != b)
        order = a.compare(b);
    return fromInt(order);
}

}  // namespace vorla
