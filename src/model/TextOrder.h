#pragma once
// The plain order, the equality of texts and the order of creation dates that
// the viewer, the grid and the filter share, so that a duplicate-name check
// and the lists that take these orders agree wherever they appear; the
// localized standard order they use lives with the platform's collation
// (platform/system/LocalizedCompare.h). Pure functions, safe from any thread.
//
// - Plain order: both texts in their canonical composed form (NFC), then
//   compared by Unicode code point, one by one; case-sensitive and the same in
//   every locale ("Zoe" before "anna", "Z" before "a").
// - Canonical equality: equal exactly when their NFC forms are equal; a
//   composed and a decomposed "é" are equal, case and blanks count ("Trip",
//   "trip" and "Trip " all differ).
// - compareCreationDates: true when `a` comes before `b`: dated before
//   undated, dated ones by their instant, earliest first; two undated (or two
//   equal) dates are not ordered, so a stable sort keeps their order.

#include <QDateTime>
#include <QString>

#include <optional>

namespace vorla {

// Negative, 0 or positive as `a` comes before, together with or after `b`
// in the plain order.
int plainCompare(const QString& a, const QString& b);
inline bool plainLess(const QString& a, const QString& b) {
    return plainCompare(a, b) < 0;
}

bool canonicallyEqual(const QString& a, const QString& b);

bool compareCreationDates(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);

}  // namespace vorla
