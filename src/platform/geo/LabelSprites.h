#pragma once
// The map's texts (country names, graticule labels, the scale) as small
// images with their halo, drawn once and kept: stroking a text's outline for
// its halo costs more than drawing the whole map, and the same few hundred
// texts come back at every render.
//
// The cache holds at most `capacity` images and starts afresh when full.
// Safe from any thread (one lock).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace vorla {

struct LabelStyle {
    QFont font;
    QColor text;
    QColor halo;
};

class LabelSprites {
  public:
    static constexpr int capacity = 1024;
    // The padding around the text that the halo needs.
    static constexpr int haloPadding = 2;

    // The text drawn on a transparent image; its baseline starts at
    // (haloPadding, haloPadding + ascent).
    static QImage sprite(const QString& text, const LabelStyle& style);
};

}  // namespace vorla
