#pragma once
// The texts of the feature passes' progress message. Free functions of the
// estimate, so that their rules can be tested as a table. Any thread.

#include <QString>

#include <initializer_list>

namespace vorla {

// The remaining-time line for an estimate of `seconds` (localised, starting
// with a line break): under 50 s the seconds, rounded up, to whole tens
// above 5 s; then the minutes rounded up, up to 120; beyond that, or for a
// negative or undefined estimate, the line break alone.
QString remainingTimeLine(double seconds);

// `format` with each "%d", in order, replaced by the next of `numbers`; a
// translated text is never handed to printf.
QString formatCounts(const QString& format, std::initializer_list<long long> numbers);

}  // namespace vorla
