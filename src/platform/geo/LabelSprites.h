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
    LabelStyle(const QFont& font, const QColor& text, const QColor& halo);
    QFont font;
    QColor text;
    QColor halo;
    // The style's part of the cache's keys, made once per style.
    QString key;
};

class LabelSprites {
  public:
    static constexpr int capacity = 1024;
    // The padding around the text that the halo needs.
    static constexpr int haloPadding = 2;

    // The text drawn on a transparent image; its baseline starts at
    // (haloPadding, haloPadding + ascent).
    static QImage sprite(const QString& text, const LabelStyle& style);
    // The text's advance in the style's font, kept like the images: measuring
    // shapes the text, which for a few hundred names costs more than drawing
    // the land.
    static double width(const QString& text, const LabelStyle& style);
};

}  // namespace vorla
