#include "platform/system/LocalizedCompare.h"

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

// Texts the collation takes as equal ("a" and "A") still get one order, so
// that a sort gives the same list every time.
int withTieBreak(int order, const QString& a, const QString& b) {
    return order != 0 ? order : a.compare(b);
}

}  // namespace

ComparisonResult localizedStandardCompare(const QString& a, const QString& b) {
    const int order = withTieBreak(collator().compare(a, b), a, b);
    if (order < 0)
        return ComparisonResult::orderedAscending;
    return order > 0 ? ComparisonResult::orderedDescending : ComparisonResult::orderedSame;
}

LocalizedSortKey::LocalizedSortKey(const QString& text)
    : text_(text), key_(collator().sortKey(text)) {}

int LocalizedSortKey::compare(const LocalizedSortKey& other) const {
    return withTieBreak(key_.compare(other.key_), text_, other.text_);
}

}  // namespace vorla
