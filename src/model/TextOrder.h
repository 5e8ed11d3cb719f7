#pragma once
// The orders and the equality of texts and dates that the viewer, the grid
// and the filter share, so that an album list, a duplicate-name check and a
// photo list agree wherever they appear. Pure functions, safe from any thread.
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
// - Localized standard order: the order of localizedStandardCompare (the
//   current locale's collation, digit runs by their value, case ignored;
//   texts equal under it but different ordered by their UTF-16 code units).
//   A list is sorted by LocalizedSortKey values made once per text before
//   the sort: comparing two keys is far cheaper than collating two texts.
//   Keys are made for the default locale of the moment they are made; keys
//   of different locales must not be compared.

#include <QCollatorSortKey>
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

class LocalizedSortKey {
  public:
    explicit LocalizedSortKey(const QString& text);
    // Negative, 0 or positive as this text comes before, together with or
    // after `other`'s in the localized standard order; 0 only for equal texts.
    int compare(const LocalizedSortKey& other) const;
    bool operator<(const LocalizedSortKey& other) const { return compare(other) < 0; }
    const QString& text() const { return text_; }

  private:
    QString text_;
    QCollatorSortKey key_;
};

}  // namespace vorla
