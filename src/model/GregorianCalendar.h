#pragma once
// The one calendar every year computation of the program uses: Gregorian, in
// the system's current time zone. Safe from any thread.

#include <QCalendar>
#include <QDateTime>

namespace vorla {

inline QCalendar gregorianCalendar() {
    return QCalendar(QCalendar::System::Gregorian);
}

// The year of `date` in the Gregorian calendar, in the system's time zone.
inline long long gregorianYear(const QDateTime& date) {
    return date.toLocalTime().date().year(gregorianCalendar());
}

}  // namespace vorla
