/*
 * Turns an estimate into a localised line by choosing a unit, rounding up and filling the number
 * into the translated pattern by plain text search.
 */
#include "library/RemainingTime.h"

#include <QCoreApplication>

#include <cmath>

namespace vorla {

QString formatCounts(const QString& format, std::initializer_list<long long> numbers) {
    QString text;
    auto next = numbers.begin();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = format.indexOf(QLatin1String("%d"), from);
        // A pattern with more placeholders than numbers keeps the surplus ones as text, and
        // surplus numbers are dropped.
        if (at < 0 || next == numbers.end()) {
            text += QStringView(format).mid(from);
            return text;
        }
        text += QStringView(format).mid(from, at - from);
        text += QString::number(*next++);
        from = at + 2;
    }
}

QString remainingTimeLine(double seconds) {
    const QString none = QStringLiteral("\n");
    if (!std::isfinite(seconds) || seconds < 0)
        return none;
    if (seconds < 50) {
        // 12 s gives ceil(1.2) * 10 = 20, while 4.2 s gives 5.
        const double shown = seconds <= 5 ? std::ceil(seconds) : std::ceil(seconds / 10) * 10;
        return formatCounts(
            QCoreApplication::translate("LibraryProcessor", "\n%d seconds remaining"),
            {static_cast<long long>(shown)});
    }
    // From 50 s to 60 s this is 1, which has its own text without a placeholder; 61 s gives 2.
    const double minutes = std::ceil(seconds / 60);
    if (minutes == 1)
        return QCoreApplication::translate("LibraryProcessor", "\n1 minute remaining");
    if (minutes <= 120)
        return formatCounts(
            QCoreApplication::translate("LibraryProcessor", "\n%d minutes remaining"),
            {static_cast<long long>(minutes)});
    return none;
}

}  // namespace vorla
