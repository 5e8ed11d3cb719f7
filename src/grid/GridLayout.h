#pragma once
// The grid's geometry and the texts and orders that go with it, as free
// functions over plain values. Pure, safe from any thread.
//
// - computeCellLayout: the columns for a width of `width` points, cells of
//   about `targetCellWidth` points with 1 point between them, the cell width a
//   whole number of pixels at `scale`, and the request size of the thumbnails
//   (the cell in pixels). At least one column; a single column takes the
//   whole width (in whole pixels) with no border. Widths below 0 or not
//   finite count as 0, scales not above 0 or not finite as 1; the results are
//   always finite and never negative.
// - distanceText: a nearby result's distance label, metres and kilometres
//   (metricDistances) or feet and miles (imperialDistances), in `locale`'s
//   decimal separator without grouping, rounded half to even; empty for
//   noDistances, for other units and for distances that are negative or not
//   finite. showsDistanceOverlay: whether a cell shows the label at all.
// - sortGridAssetsByCreationDate: stable, dated before undated, earliest first.
// - sortGridAlbumsByTitle: stable, by title in the plain order (TextOrder.h),
//   a missing title as the empty text.

#include "platform/photos/PHAsset.h"

#include <QLocale>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

namespace vorla {

class CollectionInfo;

struct CellLayout {
    long long columns = 1;
    double cellWidth = 0;
    double cellBorder = 0;
    QSize fetchSize;
};

CellLayout computeCellLayout(double width, double targetCellWidth, double scale);

bool showsDistanceOverlay(bool searchNearby, long long distanceUnitType);
QString distanceText(double metres, long long distanceUnitType, const QLocale& locale);

void sortGridAssetsByCreationDate(QVector<PHAsset>& assets);
void sortGridAlbumsByTitle(std::vector<std::shared_ptr<CollectionInfo>>& albums);

}  // namespace vorla
