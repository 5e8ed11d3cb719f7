#pragma once
// The filter table's structure over the lists it shows (the full lists, or
// the search's) for one collection type, and each row's texts:
// - years and people one section; albums three: smart albums then the search
//   collections, "Shared", "My Albums";
// - section 0's header 71 points and untitled; the others 30 points with
//   their title while they have rows, else no title and no height; footers
//   no height;
// - rows of "CellSmall" 44, "CellMedium" 66, "CellLarge" 99 points by the
//   icon size step, a plain row of 44 for any other step;
// - subtitles: "Empty Collection", "1 Image" or "n Images" (years never say
//   "Empty Collection"; a count the library does not know gives none),
//   followed for albums and search collections by ", " and the key photo's
//   "MMMM yyyy" in the current locale.
// Main thread only.

#include "filter/FilterLists.h"
#include "model/CollectionSelection.h"
#include "platform/ui/IndexPath.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace vorla {

class CollectionInfo;
class SmartCollectionInfo;
class YearInfo;

// The record a row shows: exactly one is set for a row that exists.
struct FilterRowItem {
    std::shared_ptr<CollectionInfo> collectionInfo;
    std::shared_ptr<SmartCollectionInfo> smartCollectionInfo;
    std::shared_ptr<YearInfo> yearInfo;

    bool exists() const { return collectionInfo || smartCollectionInfo || yearInfo; }
    bool isEnabled() const;
    void setEnabled(bool enabled) const;
};

class FilterTableRows {
  public:
    static constexpr double firstSectionHeight = 71;
    static constexpr double sectionHeight = 30;

    // The lists are not owned and must outlive their use here.
    void show(const FilterLists* lists, CollectionType type);
    CollectionType type() const { return type_; }

    qint64 numberOfSections() const;
    qint64 numberOfRows(qint64 section) const;
    QString titleForHeader(qint64 section) const;
    double heightForHeader(qint64 section) const;
    static double heightForFooter();
    static double rowHeight(long long iconSizeStep);
    // Empty for a step outside 0 to 2 (a plain row).
    static QString reuseIdentifier(long long iconSizeStep);

    // The record of a row; none outside the table.
    FilterRowItem item(const IndexPath& indexPath) const;

    // "Empty Collection" for 0 (unless `emptyText` is false: "0 Images"),
    // "1 Image", "n Images"; empty for the library's not-found count.
    static QString countText(qint64 count, bool emptyText = true);
    // The count text with ", MMMM yyyy" of `date` appended (without the
    // comma when the count text is empty).
    static QString withMonth(const QString& countText, const std::optional<QDateTime>& date);
    // The subtitle of an album, smart-album or people row: the fetched
    // count, else the collection's estimate; the favourites add
    // `localFavorites`; people rows (withDate false) show no date.
    static QString collectionSubtitle(const CollectionInfo& record, qint64 localFavorites,
                                      bool withDate);
    // The title of a year row: its digits, "Unknown Year" for year 0.
    static QString yearTitle(long long year);

  private:
    const FilterLists* lists_ = nullptr;
    CollectionType type_ = CollectionType::years;
};

}  // namespace vorla
