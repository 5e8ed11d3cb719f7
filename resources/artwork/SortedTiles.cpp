/*
 * Computes every tile straight from its row and column, with no random or stored state, so equal
 * arguments give equal tiles.
 */
#include "SortedTiles.h"

#include <cmath>

namespace vorla::artwork {

std::vector<Tile> sortedTiles(int n, QPointF origin, double cell, double gap) {
    std::vector<Tile> tiles;
    tiles.reserve(std::size_t(n) * std::size_t(n));
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column) {
            // For n = 7 the last tile gets 0.02 + 9.6 / 11.2, about 0.88, short of a full turn
            // back to the first hue.
            double hue = std::fmod(0.02 + (column + row * 0.6) / (n * 1.6), 1.0);
            // One row alone would divide by zero, so it takes the middle of 0.38 to 0.70.
            double light = n > 1 ? 0.38 + 0.32 * double(row) / (n - 1) : 0.54;
            QRectF rect(origin + QPointF(column * (cell + gap), row * (cell + gap)),
                        QSizeF(cell, cell));
            tiles.push_back({rect, QColor::fromHslF(float(hue), 0.62f, float(light))});
        }
    return tiles;
}

}  // namespace vorla::artwork
