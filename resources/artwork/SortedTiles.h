#pragma once
// The picture that the launch view's emblem and the program's icon share: a
// small sorted map, a square grid of tiles whose hues change smoothly across
// it and whose rows lighten downwards, as neighbouring photos on the map are
// alike.

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace vorla::artwork {

struct Tile {
    QRectF rect;
    QColor colour;
};

// The `n` x `n` tiles of side `cell`, `gap` apart, the first at `origin`,
// row by row.
std::vector<Tile> sortedTiles(int n, QPointF origin, double cell, double gap);

}  // namespace vorla::artwork
