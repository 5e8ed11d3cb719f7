/*
 * Answers the table's questions about sections, rows, heights and texts from a FilterLists it only
 * points to. The caller sets lists and type with show, and the other member functions read both
 * afresh, so nothing is cached and a changed list is seen at once. A row number is turned into a
 * record by item, whose section layout must agree with numberOfRows. The text functions are static
 * and work without any lists, which lets the cell filling use them directly.
 */
#include "filter/FilterTableRows.h"

#include "model/CollectionInfo.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/photos/PHTypes.h"
#include "platform/ui/Localization.h"

#include <QLocale>

#include <cfloat>

namespace vorla {

namespace {

// The height that makes an empty section take no room.
constexpr double noHeight = DBL_MIN;

// Returns the shared record at a row, or null outside the list, so that item can pass on a row
// number the table still holds after the list has shrunk. The return type is derived from the
// list's element, which lets one template serve albums, search collections and years.
template <class List>
std::shared_ptr<typename List::value_type::element_type> at(const List& list, qint64 row) {
    if (row < 0 || row >= qint64(list.size()))
        return nullptr;
    return list[std::size_t(row)];
}

}  // namespace

bool FilterRowItem::isEnabled() const {
    // The first record found decides, and a row without any record reads as off.
    if (collectionInfo)
        return collectionInfo->isEnabled();
    if (smartCollectionInfo)
        return smartCollectionInfo->isEnabled();
    return yearInfo && yearInfo->isEnabled();
}

void FilterRowItem::setEnabled(bool enabled) const {
    if (collectionInfo)
        collectionInfo->setEnabled(enabled);
    if (smartCollectionInfo)
        smartCollectionInfo->setEnabled(enabled);
    if (yearInfo)
        yearInfo->setEnabled(enabled);
}

// Keeps the pointer only. It has to be called again whenever the other set of lists is to be shown
// or the type changes; with null every section has no rows.
void FilterTableRows::show(const FilterLists* lists, CollectionType type) {
    lists_ = lists;
    type_ = type;
}

qint64 FilterTableRows::numberOfSections() const {
    // The three album sections exist even when they are empty, so section 2 stays "My Albums"
    // whether or not there are shared albums.
    return type_ == CollectionType::albums ? 3 : 1;
}

qint64 FilterTableRows::numberOfRows(qint64 section) const {
    if (!lists_)
        return 0;
    switch (type_) {
        case CollectionType::years:
            return section == 0 ? qint64(lists_->sortedYearInfos().size()) : 0;
        case CollectionType::faces:
            return section == 0 ? qint64(lists_->sortedFacesInfos().size()) : 0;
        case CollectionType::albums:
            // Smart albums and search collections share section 0, so its count is the sum of both
            // lists; item splits it again in the same order.
            if (section == 0)
                return qint64(lists_->sortedSmartAlbumInfos().size() +
                              lists_->sortedSmartCollectionInfos().size());
            if (section == 1)
                return qint64(lists_->sortedSharedAlbumInfos().size());
            if (section == 2)
                return qint64(lists_->sortedAlbumInfos().size());
            return 0;
    }
    return 0;
}

QString FilterTableRows::titleForHeader(qint64 section) const {
    if (type_ != CollectionType::albums || numberOfRows(section) == 0)
        return {};
    if (section == 1)
        return NSLocalizedString(QStringLiteral("Shared"));
    if (section == 2)
        return NSLocalizedString(QStringLiteral("My Albums"));
    return {};
}

double FilterTableRows::heightForHeader(qint64 section) const {
    // Section 0 keeps its height without any rows, because the view controller puts the sort
    // control there.
    if (section == 0)
        return firstSectionHeight;
    return numberOfRows(section) > 0 ? sectionHeight : noHeight;
}

double FilterTableRows::heightForFooter() {
    return noHeight;
}

double FilterTableRows::rowHeight(long long iconSizeStep) {
    switch (iconSizeStep) {
        case 1:
            return 66;
        case 2:
            return 99;
        default:
            return 44;
    }
}

QString FilterTableRows::reuseIdentifier(long long iconSizeStep) {
    switch (iconSizeStep) {
        case 0:
            return QStringLiteral("CellSmall");
        case 1:
            return QStringLiteral("CellMedium");
        case 2:
            return QStringLiteral("CellLarge");
        default:
            return {};
    }
}

FilterRowItem FilterTableRows::item(const IndexPath& indexPath) const {
    FilterRowItem item;
    if (!lists_)
        return item;
    const qint64 row = indexPath.row;
    switch (type_) {
        case CollectionType::years:
            if (indexPath.section == 0)
                item.yearInfo = at(lists_->sortedYearInfos(), row);
            break;
        case CollectionType::faces:
            if (indexPath.section == 0)
                item.collectionInfo = at(lists_->sortedFacesInfos(), row);
            break;
        case CollectionType::albums: {
            // The search collections continue the numbering of the smart albums. With 3 smart
            // albums and 2 search collections, row 2 is the last smart album, row 3 becomes search
            // collection 0 and row 4 becomes 1; row 5 gives index 2, which the range check turns
            // into no record.
            const qint64 smart = qint64(lists_->sortedSmartAlbumInfos().size());
            if (indexPath.section == 0 && row < smart)
                item.collectionInfo = at(lists_->sortedSmartAlbumInfos(), row);
            else if (indexPath.section == 0)
                item.smartCollectionInfo = at(lists_->sortedSmartCollectionInfos(), row - smart);
            else if (indexPath.section == 1)
                item.collectionInfo = at(lists_->sortedSharedAlbumInfos(), row);
            else if (indexPath.section == 2)
                item.collectionInfo = at(lists_->sortedAlbumInfos(), row);
            break;
        }
    }
    return item;
}

QString FilterTableRows::countText(qint64 count, bool emptyText) {
    // Tested before anything is formatted, so an unknown count never appears as a number.
    if (count == PHNotFound || count < 0)
        return {};
    if (count == 0 && emptyText)
        return NSLocalizedString(QStringLiteral("Empty Collection"));
    // Zero takes the plural when it is not replaced by the empty text: a year without photos reads
    // "0 Images".
    const QString word = count == 1 ? NSLocalizedString(QStringLiteral("Image"))
                                    : NSLocalizedString(QStringLiteral("Images"));
    return QString::number(count) + QLatin1Char(' ') + word;
}

QString FilterTableRows::withMonth(const QString& countText, const std::optional<QDateTime>& date) {
    // An invalid date is treated like a missing one, which leaves the count text unchanged.
    if (!date || !date->isValid())
        return countText;
    const QString month = QLocale().toString(date->date(), QStringLiteral("MMMM yyyy"));
    // "12 Images" becomes "12 Images, May 2020" in an English locale; with an unknown count only
    // "May 2020" is left, without a leading comma.
    return countText.isEmpty() ? month : countText + QStringLiteral(", ") + month;
}

QString FilterTableRows::collectionSubtitle(const CollectionInfo& record, qint64 localFavorites,
                                            bool withDate) {
    const PHAssetCollection asset = record.asset();
    const std::optional<PHFetchResult<PHAsset>> fetched = record.assetsFetchResult();
    // A fetched result is preferred because it was counted; the estimate stands in only when
    // nothing was fetched, and it may be unknown.
    qint64 count = fetched ? qint64(fetched->count()) : asset.estimatedAssetCount();
    // An unknown count must stay as it is, or countText would no longer recognise it and would
    // print a number. With 4 fetched favourites and 3 local ones the row says "7 Images"; with an
    // unknown count it says nothing.
    if (asset.assetCollectionSubtype() == PHAssetCollectionSubtype::smartAlbumFavorites &&
        count != PHNotFound && count >= 0)
        count += localFavorites;
    const QString text = countText(count);
    if (!withDate)
        return text;
    const std::optional<PHAsset> key = record.keyAsset();
    return withMonth(text, key ? key->creationDate() : std::nullopt);
}

QString FilterTableRows::yearTitle(long long year) {
    // Shown as it is: the one text of the rows that is never translated.
    return year == 0 ? QStringLiteral("Unknown Year") : QString::number(year);
}

}  // namespace vorla
