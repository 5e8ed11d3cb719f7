#pragma once
// Text comparisons as the platform's Foundation makes them.
//
// - localizedStandardCompare: the order the desktop's file lists show: the
//   current locale's collation, embedded numbers by their value ("Album 2"
//   before "Album 10"), case ignored. Equal texts under that order that still
//   differ are ordered by their code points, so a sort is the same every time.
//
// Main thread or any thread; the collator of the current locale is made per
// thread.

#include <QString>

namespace vorla {

enum class ComparisonResult { orderedAscending = -1, orderedSame = 0, orderedDescending = 1 };

ComparisonResult localizedStandardCompare(const QString& a, const QString& b);

}  // namespace vorla
