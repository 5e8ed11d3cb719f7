#pragma once
// The localized standard order of texts, as the platform's Foundation makes
// it, written once for the lists of the system that take it: the viewer's
// collections and its list of albums to add a photo to, and the filter's
// albums (the grid's albums take the plain order of model/TextOrder.h).
//
// - localizedStandardCompare: the order the desktop's file lists show: the
//   current locale's collation, embedded numbers by their value ("Album 2"
//   before "Album 10"), case ignored. Equal texts under that order that still
//   differ are ordered by their UTF-16 code units, so a sort is the same every
//   time.
// - LocalizedSortKey: the same order, for sorting many texts: a key made once
//   per text before the sort compares far more cheaply than collating two
//   texts. Keys are made for the default locale of the moment they are made;
//   keys of different locales must not be compared.
//
// Main thread or any thread; the collator of the current locale is made per
// thread.

#include <QCollatorSortKey>
#include <QString>

namespace vorla {

enum class ComparisonResult { orderedAscending = -1, orderedSame = 0, orderedDescending = 1 };

ComparisonResult localizedStandardCompare(const QString& a, const QString& b);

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
