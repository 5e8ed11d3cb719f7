/*
 * Turns one FilterRowItem into what a cell shows, taking one branch for whichever of the three
 * records is set. The texts come from FilterTableRows and the picture from context.thumbnails, so
 * this code decides only which inputs each kind of row passes on. The records are stored in the
 * cell as well, because the view controller later reads them back from it for renaming, dimming
 * and opening the grid. The tick and enabled flags are written first, and the two update calls at
 * the end follow them.
 */
#include "filter/FilterRowCell.h"

#include "filter/DetailTableViewCell2.h"
#include "filter/FilterThumbnails.h"
#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "model/ImageInfoStorage.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace vorla {

void fillFilterRowCell(DetailTableViewCell2& cell, const FilterRowItem& item,
                       const FilterRowCellContext& context) {
    // All three are assigned, the empty ones too, so a reused cell keeps no record of the row it
    // showed before.
    cell.collectionInfo = item.collectionInfo;
    cell.smartCollectionInfo = item.smartCollectionInfo;
    cell.yearInfo = item.yearInfo;
    if (item.smartCollectionInfo) {
        const SmartCollectionInfo& record = *item.smartCollectionInfo;
        cell.titleTextField()->setText(record.title());
        QString subtitle = FilterTableRows::countText(record.photos().size());
        std::optional<PHAsset> key;
        const std::shared_ptr<ImageInfo> info =
            context.store ? context.store->imageInfos().value(record.keyAssetLocalizedIdentifier())
                          : nullptr;
        // Without a store or a matching record the key stays empty: the subtitle is the bare count
        // and the thumbnail falls back to the empty image.
        if (info) {
            key = info->asset();
            subtitle = FilterTableRows::withMonth(subtitle, info->creationDate());
        }
        cell.subtitleLabel()->setText(subtitle);
        cell.isChecked = record.isEnabled();
        cell.collectionImageView()->setImage(context.thumbnails.image(key, context.side));
        cell.isEnabled = !context.editingAllCells;
    } else if (item.collectionInfo) {
        const CollectionInfo& record = *item.collectionInfo;
        cell.titleTextField()->setText(record.asset().localizedTitle().value_or(QString()));
        cell.subtitleLabel()->setText(FilterTableRows::collectionSubtitle(
            record, context.localFavorites, context.showsAlbums));
        cell.isChecked = record.isEnabled();
        cell.collectionImageView()->setImage(
            context.thumbnails.image(item.collectionInfo, context.side, context.map));
        // Outside the all-cells mode the row is enabled whatever the library allows; the rename
        // permission counts only while that mode is on.
        cell.isEnabled = !context.editingAllCells ||
                         record.asset().canPerformEditOperation(PHCollectionEditOperation::rename);
    } else if (item.yearInfo) {
        const YearInfo& record = *item.yearInfo;
        cell.titleTextField()->setText(FilterTableRows::yearTitle(record.year()));
        cell.subtitleLabel()->setText(
            FilterTableRows::countText(qint64(record.imageInfos().size()), false));
        cell.isChecked = record.isEnabled();
        cell.collectionImageView()->setImage(
            context.thumbnails.image(record.keyAsset(), context.side));
        cell.isEnabled = true;
    }
    cell.updateSelectionButton();
    cell.updateEnabledState();
}

}  // namespace vorla
