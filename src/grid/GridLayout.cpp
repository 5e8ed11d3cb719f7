/*
 * Works out a grid's columns, cell size, gaps and thumbnail request size from its width, and
 * supplies distance labels and the display order of assets and albums. The functions share no
 * state and need no order of calls. For labels, distanceText picks the unit and the number of
 * fraction digits, while formatNumber does the rounding and trimming.
 */
#include "grid/GridLayout.h"

#include "model/CollectionInfo.h"
#include "model/GridSettings.h"
#include "model/TextOrder.h"
#include "platform/system/DateOrder.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace vorla {

CellLayout computeCellLayout(double width, double targetCellWidth, double scale) {
    const double w = std::isfinite(width) && width > 0 ? width : 0;
    const double s = std::isfinite(scale) && scale > 0 ? scale : 1;
    const double target =
        std::isfinite(targetCellWidth) && targetCellWidth > 0 ? targetCellWidth : 1;
    // A row of n cells with 1 point gaps takes n * (target + 1) - 1 points, hence the 1 added on
    // both sides of the division. Width 400, target 100 and scale 2 give 401 / 101 = 3.97, so 4
    // columns; 99.25 points per cell is cut to 198 pixels, or 99 points, and the gap is 4 / 3 cut
    // to 1.
    CellLayout layout;
    // std::round rounds halves away from zero, as the column count wants.
    layout.columns = std::max<long long>(1, std::llround((w + 1) / (target + 1)));
    if (layout.columns == 1) {
        // One column has no gap to share out: the cell is the width itself.
        layout.cellWidth = std::floor(s * w) / s;
        layout.cellBorder = 0;
    } else {
        const auto n = static_cast<double>(layout.columns);
        // A very small target can leave less than 1 point per column, which would turn the cell
        // width negative without the clamp.
        layout.cellWidth = std::max(0.0, std::floor(s * ((w + 1) / n - 1)) / s);
        layout.cellBorder = std::max(0.0, std::floor((w - layout.cellWidth * n) / (n - 1)));
    }
    // Dividing by the scale and multiplying again can land just beside the whole pixel count, so
    // this rounds; a plain cast could lose a pixel.
    const int pixels = static_cast<int>(std::lround(s * layout.cellWidth));
    layout.fetchSize = QSize(pixels, pixels);
    return layout;
}

bool showsDistanceOverlay(bool searchNearby, long long distanceUnitType) {
    return searchNearby && distanceUnitType != GridSettings::noDistances;
}

namespace {

// `value` with at most `maxDigits` fraction digits, rounded half to even (the
// ties of the decimal value as the double holds it), then trailing zeros
// dropped down to `minDigits`.
QString formatNumber(double value, int minDigits, int maxDigits, const QLocale& locale) {
    const double factor = std::pow(10.0, maxDigits);
    const int savedMode = std::fegetround();
    // std::nearbyint follows the thread's current rounding mode, so that mode is set here and put
    // back afterwards. With one digit, 0.25 becomes 2.5, then 2, and gives 0.2.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value * factor) / factor;
    std::fesetround(savedMode);
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(rounded, 'f', maxDigits);
    const QString point = plain.decimalPoint();
    const qsizetype pointAt = text.lastIndexOf(point);
    if (pointAt >= 0) {
        qsizetype digits = text.size() - pointAt - point.size();
        // Only fraction zeros go: text without a decimal separator never gets here, so 100 keeps
        // its zeros.
        while (digits > minDigits && text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
            --digits;
        }
        if (digits == 0)
            text.truncate(pointAt);
    }
    return text;
}

}  // namespace

QString distanceText(double metres, long long distanceUnitType, const QLocale& locale) {
    if (!std::isfinite(metres) || metres < 0)
        return {};
    if (distanceUnitType == GridSettings::metricDistances) {
        if (metres < 1)
            return formatNumber(metres, 0, 1, locale) + QStringLiteral(" m");
        if (metres < 1000)
            return formatNumber(metres, 0, 0, locale) + QStringLiteral(" m");
        // 2000 metres read "2.0 km", as one digit is kept here; from 1000 km on there is none.
        if (metres < 1000000)
            return formatNumber(metres / 1000, 1, 1, locale) + QStringLiteral(" km");
        return formatNumber(metres / 1000, 0, 0, locale) + QStringLiteral(" km");
    }
    if (distanceUnitType == GridSettings::imperialDistances) {
        const double miles = metres / 1609.344;
        // 300 metres are about 0.186 miles and read "984 ft"; 500 metres read "0.3 mi".
        if (miles < 0.2)
            return formatNumber(miles * 5280, 0, 0, locale) + QStringLiteral(" ft");
        if (miles < 10)
            return formatNumber(miles, 1, 1, locale) + QStringLiteral(" mi");
        return formatNumber(miles, 0, 0, locale) + QStringLiteral(" mi");
    }
    return {};
}

void sortGridAssetsByCreationDate(QVector<PHAsset>& assets) {
    stableSortByCreationDate(assets, [](const PHAsset& asset) { return asset.creationDate(); });
}

void sortGridAlbumsByTitle(std::vector<std::shared_ptr<CollectionInfo>>& albums) {
    std::stable_sort(
        albums.begin(), albums.end(),
        [](const std::shared_ptr<CollectionInfo>& a, const std::shared_ptr<CollectionInfo>& b) {
            return plainLess(a->title().value_or(QString()), b->title().value_or(QString()));
        });
}

}  // namespace vorla
