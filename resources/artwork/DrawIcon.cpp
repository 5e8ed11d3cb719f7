// Draws the program's icon, the launch view's emblem (SortedTiles.h) on a
// dark plate like the map's background, into a folder laid out as the
// desktop's icon theme "hicolor" expects it:
// hicolor/SIZExSIZE/apps/vorla.png for each usual size from 16 to 512
// pixels, and hicolor/scalable/apps/vorla.svg. Fewer, larger tiles at the
// small sizes, each on whole pixels, keep the grid legible there. Run at
// build time:
//
//     vorla_icon OUTPUT_FOLDER
#include "SortedTiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using vorla::artwork::Tile;

const QColor plateColour(28, 30, 34);
const int scalableSide = 512;

struct IconLayout {
    QRectF plate;
    double plateRadius = 0;
    std::vector<Tile> tiles;
    double tileRadius = 0;
};

int tilesPerSide(int side) {
    if (side <= 16)
        return 3;
    if (side <= 32)
        return 4;
    if (side <= 64)
        return 5;
    return 7;
}

// The plate and its tiles for an icon `side` pixels wide; `snapped` puts
// every edge on a whole pixel.
IconLayout layout(int side, bool snapped) {
    const int n = tilesPerSide(side);
    const double margin = snapped ? std::max(1.0, std::round(side / 16.0)) : side / 16.0;
    const double plate = side - 2 * margin;
    const double padding = snapped ? std::max(1.0, std::round(plate * 0.1)) : plate * 0.1;
    const double inner = plate - 2 * padding;
    double gap = inner * (n == 7 ? 0.035 : 0.06);
    double cell = (inner - (n - 1) * gap) / n;
    if (snapped) {
        gap = std::max(1.0, std::round(gap));
        cell = std::floor((inner - (n - 1) * gap) / n);
    }
    const double grid = n * cell + (n - 1) * gap;
    double offset = (side - grid) / 2;
    if (snapped)
        offset = std::floor(offset);
    IconLayout result;
    result.plate = QRectF(margin, margin, plate, plate);
    result.plateRadius = plate * 0.18;
    result.tiles = vorla::artwork::sortedTiles(n, QPointF(offset, offset), cell, gap);
    result.tileRadius = cell * 0.16;
    return result;
}

bool writePng(int side, const QString& path) {
    const IconLayout icon = layout(side, side <= 64);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(plateColour);
        painter.drawRoundedRect(icon.plate, icon.plateRadius, icon.plateRadius);
        for (const Tile& tile : icon.tiles) {
            painter.setBrush(tile.colour);
            painter.drawRoundedRect(tile.rect, icon.tileRadius, icon.tileRadius);
        }
    }
    return image.save(path, "PNG");
}

QString number(double value) {
    return QString::number(value, 'f', 2);
}

QString svgRect(const QRectF& rect, double radius, const QColor& colour) {
    return QStringLiteral(
               "  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" "
               "fill=\"%6\"/>\n")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()),
             number(radius), colour.name());
}

// The same drawing as the largest PNG, as plain rectangles.
bool writeSvg(const QString& path) {
    const IconLayout icon = layout(scalableSide, false);
    QString svg = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                      "viewBox=\"0 0 %1 %1\">\n")
                      .arg(scalableSide);
    svg += svgRect(icon.plate, icon.plateRadius, plateColour);
    for (const Tile& tile : icon.tiles)
        svg += svgRect(tile.rect, icon.tileRadius, tile.colour);
    svg += QStringLiteral("</svg>\n");
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(svg.toUtf8()) == svg.toUtf8().size() && file.flush();
}

bool made(const QString& folder) {
    if (QDir().mkpath(folder))
        return true;
    std::fprintf(stderr, "vorla_icon: cannot make %s\n", qPrintable(folder));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorla_icon OUTPUT_FOLDER\n");
        return 2;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor");
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = theme + QStringLiteral("/%1x%1/apps").arg(side);
        if (!made(folder) || !writePng(side, folder + QStringLiteral("/vorla.png"))) {
            std::fprintf(stderr, "vorla_icon: cannot write the %d pixel icon\n", side);
            return 1;
        }
    }
    const QString scalable = theme + QStringLiteral("/scalable/apps");
    if (!made(scalable) || !writeSvg(scalable + QStringLiteral("/vorla.svg"))) {
        std::fprintf(stderr, "vorla_icon: cannot write the scalable icon\n");
        return 1;
    }
    return 0;
}
