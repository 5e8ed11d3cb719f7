/*
 * Turns a camera into painter calls: the camera's world rectangle says what is in view, and a
 * Projector maps world coordinates (0..1 across one world) to view points. Land rings and borders
 * are projected once per visible world copy and cut down near the view before they reach the
 * painter. The graticule goes over them, and the names go on top. The overlay is drawn by a
 * separate call that needs no map data; it derives its lines from the same graticuleLines, so its
 * labels match the lines for the same camera and size.
 */
#include "platform/geo/MapRenderer.h"

#include "platform/geo/LabelSprites.h"
#include "platform/geo/MercatorProjection.h"
#include "platform/geo/WorldMap.h"
#include "platform/ui/Localization.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vorla {

namespace {

// Metres around the equator. Times worldPerPoint and the cosine of the latitude it gives metres
// per point: at worldPerPoint 1/256 that is about 156,543 m on the equator and half as much at
// 60°.
constexpr double earthCircumference = 40'075'016.686;

// With `imagery` set, renderMap fills the land with a latitude gradient and `land` goes unused.
// Colours may stay invalid where the matching flag is off, because nothing then draws with them.
struct Palette {
    QColor sea;
    QColor land;
    QColor border;
    QColor name;
    QColor nameHalo;
    QColor graticule;
    bool imagery = false;
    bool borders = true;
    bool names = true;
};

// The values are positional, so their order must follow Palette's fields. The standard case leaves
// the switch, which also gives a value outside the enumerators the standard colours.
Palette paletteFor(MKMapType type) {
    switch (type) {
        case MKMapType::satellite:
            return {QColor(14, 36, 58),        QColor(), QColor(), QColor(), QColor(),
                    QColor(255, 255, 255, 60), true,     false,    false};
        case MKMapType::hybrid:
            return {QColor(14, 36, 58),
                    QColor(),
                    QColor(255, 236, 170, 200),
                    QColor(255, 255, 255),
                    QColor(0, 0, 0, 170),
                    QColor(255, 255, 255, 70),
                    true,
                    true,
                    true};
        case MKMapType::standard:
            break;
    }
    return {QColor(170, 211, 223),
            QColor(242, 239, 233),
            QColor(156, 138, 168),
            QColor(70, 60, 80),
            QColor(255, 255, 255, 200),
            QColor(90, 110, 130, 70),
            false,
            true,
            true};
}

// Imagery-like colours by latitude: ice, tundra, forest, steppe, desert,
// savanna, rainforest, mirrored in the south.
QColor imageryColorAt(double latitude) {
    struct Stop {
        double latitude;
        QColor color;
    };
    // Latitudes must fall strictly from one stop to the next: the search below takes neighbours as
    // an upper and a lower bound and divides by their difference.
    static const std::array<Stop, 14> stops{{
        {90, QColor(236, 240, 243)},
        {68, QColor(214, 220, 222)},
        {62, QColor(110, 114, 92)},
        {52, QColor(47, 72, 43)},
        {42, QColor(82, 104, 58)},
        {33, QColor(140, 130, 88)},
        {24, QColor(194, 168, 120)},
        {13, QColor(126, 120, 72)},
        {0, QColor(44, 86, 40)},
        {-14, QColor(96, 110, 58)},
        {-26, QColor(176, 152, 106)},
        {-42, QColor(88, 108, 62)},
        {-60, QColor(120, 124, 112)},
        {-90, QColor(240, 243, 246)},
    }};
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const Stop& upper = stops[i];
        const Stop& lower = stops[i + 1];
        if (latitude <= upper.latitude && latitude >= lower.latitude) {
            // `t` runs from 0 at the upper stop to 1 at the lower. Latitude 57 lies between 62 and
            // 52, so t is 0.5 and the colour is (79, 93, 68).
            double t = (upper.latitude - latitude) / (upper.latitude - lower.latitude);
            auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
            return QColor(mix(upper.color.red(), lower.color.red()),
                          mix(upper.color.green(), lower.color.green()),
                          mix(upper.color.blue(), lower.color.blue()));
        }
    }
    // Reached when no pair of stops encloses the latitude, as for NaN, which fails both
    // comparisons.
    return stops.back().color;
}

// World to view points for one copy of the world (`copy` worlds to the east).
struct Projector {
    // `center` is in world coordinates and `half` is the view's middle in points, so the camera's
    // centre lands on the view's middle.
    QPointF center;
    double pointsPerWorld;
    QPointF half;
    double copy = 0;
    // With 256 points per world, centre x 0.5 and half x 400, world x 0.75 lands at 464 for copy 0
    // and at 208 for copy -1.
    QPointF operator()(const QPointF& world) const {
        return QPointF((world.x() + copy - center.x()) * pointsPerWorld + half.x(),
                       (world.y() - center.y()) * pointsPerWorld + half.y());
    }
};

// Sutherland-Hodgman against one edge of the clip rectangle; `inside` and
// `cross` say which side is kept and where a segment meets the edge.
template <class Inside, class Cross>
void clipEdge(const std::vector<QPointF>& in, std::vector<QPointF>& out, Inside inside,
              Cross cross) {
    // `in` and `out` must be different vectors, since the output is emptied before the input is
    // read.
    out.clear();
    if (in.empty())
        return;
    // Starting from the last point makes the first step test the ring's closing edge, so the input
    // needn't repeat its first point.
    QPointF previous = in.back();
    bool previousInside = inside(previous);
    for (const QPointF& current : in) {
        bool currentInside = inside(current);
        // The crossing goes in before the current point, which keeps the ring's order. An edge
        // coming in adds both, an edge going out only the crossing.
        if (currentInside != previousInside)
            out.push_back(cross(previous, current));
        if (currentInside)
            out.push_back(current);
        previous = current;
        previousInside = currentInside;
    }
}

// The ring cut to `clip`: the part of its area inside. Cutting each ring on
// its own keeps the even-odd rule of the land's rings (a lake's ring cuts its
// hole out of the clipped land the same way), and only points near the view
// reach the rasteriser, whose fixed-point coordinates would overflow on the
// far-away points of a deep zoom.
void clipRing(std::vector<QPointF>& ring, std::vector<QPointF>& scratch, const QRectF& clip) {
    double left = clip.left(), right = clip.right(), top = clip.top(), bottom = clip.bottom();
    // Only called for a segment with one end on each side of the edge, so the two x values differ
    // and the division is defined. From (-10, 0) to (30, 20) with the edge at -4, t is 0.15 and
    // the crossing is (-4, 3).
    auto atX = [](const QPointF& a, const QPointF& b, double x) {
        double t = (x - a.x()) / (b.x() - a.x());
        return QPointF(x, a.y() + (b.y() - a.y()) * t);
    };
    auto atY = [](const QPointF& a, const QPointF& b, double y) {
        double t = (y - a.y()) / (b.y() - a.y());
        return QPointF(a.x() + (b.x() - a.x()) * t, y);
    };
    // The two vectors swap roles at each pass. Four passes are an even number, so the result ends
    // up back in `ring`; adding or dropping a pass would leave it in `scratch`.
    clipEdge(
        ring, scratch, [left](const QPointF& p) { return p.x() >= left; },
        [&](const QPointF& a, const QPointF& b) { return atX(a, b, left); });
    clipEdge(
        scratch, ring, [right](const QPointF& p) { return p.x() <= right; },
        [&](const QPointF& a, const QPointF& b) { return atX(a, b, right); });
    clipEdge(
        ring, scratch, [top](const QPointF& p) { return p.y() >= top; },
        [&](const QPointF& a, const QPointF& b) { return atY(a, b, top); });
    clipEdge(
        scratch, ring, [bottom](const QPointF& p) { return p.y() <= bottom; },
        [&](const QPointF& a, const QPointF& b) { return atY(a, b, bottom); });
}

// The world copies (whole worlds east or west) of the level's extent that
// meet the view's x range (runs made continuous across ±180° reach past 0..1).
std::pair<int, int> copiesOf(const QRectF& world, const QRectF& extent) {
    // For an extent of 0..1 and a view from -0.2 to 0.6 this gives ceil(-1.2) = -1 and floor(0.6)
    // = 0, so two copies. When nothing meets, the first exceeds the last and the callers' loops
    // don't run.
    return {static_cast<int>(std::ceil(world.left() - extent.right())),
            static_cast<int>(std::floor(world.right() - extent.left()))};
}

// Whether two boxes meet; unlike QRectF::intersects, also for the empty box
// of a straight horizontal or vertical line.
bool meets(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// Whether `box` lies wholly beyond one side of `clip`.
bool outside(const QRectF& box, const QRectF& clip) {
    // Strict comparisons: a box that just touches the clip is not outside, so its points are still
    // walked one by one.
    return box.right() < clip.left() || box.left() > clip.right() || box.bottom() < clip.top() ||
           box.top() > clip.bottom();
}

// Gathers the rings of every visible copy into one path and fills it once. Holes depend on that:
// the even-odd rule only cuts a lake out when its ring shares the path with the land around it.
void drawLand(QPainter& painter, const WorldMap::Level& level, const QRectF& world,
              const Projector& base, const QRectF& clip, const QBrush& brush,
              const MapRenderOptions& options) {
    // Eight points in world units, twice the four points that renderMap adds around the view for
    // `clip`. A chunk found outside this larger rectangle is thus clear of the clip edge, also
    // after rounding in the projection.
    double margin = 8 / base.pointsPerWorld;
    QRectF worldClip = world.adjusted(-margin, -margin, margin, margin);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    std::vector<QPointF> ring, scratch;
    auto [firstCopy, lastCopy] = copiesOf(world, level.extent);
    for (int copy = firstCopy; copy <= lastCopy; ++copy) {
        Projector project = base;
        project.copy = copy;
        for (const WorldMap::Run& run : level.rings) {
            if (options.skipByBox && !meets(run.box.translated(copy, 0), world))
                continue;
            ring.clear();
            std::uint32_t end = run.first + run.count;
            // Chunks are counted from the start of the level's points, not of the run, so the
            // parts of a run before its first and after its last whole chunk are walked point by
            // point. The body advances `i` itself, by one or by a chunk.
            for (std::uint32_t i = run.first; i < end;) {
                // A whole chunk beyond one side of the view adds nothing
                // to the clipped ring but its ends: the straight line
                // between them stays beyond that side too.
                if (i % WorldMap::chunkSize == 0 && i + WorldMap::chunkSize <= end &&
                    outside(level.chunkBoxes[i / WorldMap::chunkSize].translated(copy, 0),
                            worldClip)) {
                    ring.push_back(project(level.points[i]));
                    ring.push_back(project(level.points[i + WorldMap::chunkSize - 1]));
                    i += WorldMap::chunkSize;
                    continue;
                }
                ring.push_back(project(level.points[i]));
                ++i;
            }
            // Such a run is closed along a fixed y instead of straight from end to start. With
            // ends at (1, 0.9) and (0, 0.9) and the edge at 1, it adds (1, 1) and then (0, 1); the
            // other order would make the outline cross itself.
            if (run.closingEdge) {
                QPointF last = level.points[end - 1];
                QPointF first = level.points[run.first];
                ring.push_back(project(QPointF(last.x(), *run.closingEdge)));
                ring.push_back(project(QPointF(first.x(), *run.closingEdge)));
            }
            clipRing(ring, scratch, clip);
            // A ring wholly outside the clip comes back empty, and fewer than three points enclose
            // no area.
            if (ring.size() < 3)
                continue;
            path.addPolygon(QPolygonF(QList<QPointF>(ring.begin(), ring.end())));
            path.closeSubpath();
        }
    }
    painter.fillPath(path, brush);
}

// Changes the painter's pen and brush without restoring them; renderMap's save and restore around
// the call undoes that.
void drawBorders(QPainter& painter, const WorldMap::Level& level, const QRectF& world,
                 const Projector& base, const QRectF& clip, const QColor& color,
                 const MapRenderOptions& options) {
    // A cosmetic pen of one pixel takes the rasteriser's fast line path; a
    // thinner one is outlined first and costs several times as much.
    QPen pen(color, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    double margin = 8 / base.pointsPerWorld;
    QRectF worldClip = world.adjusted(-margin, -margin, margin, margin);
    QPolygonF line;
    // Ends the current piece. Without it, the next visible segment would be joined to the last one
    // by a line across the gap.
    auto flush = [&] {
        if (line.size() >= 2)
            painter.drawPolyline(line);
        line.clear();
    };
    auto [firstCopy, lastCopy] = copiesOf(world, level.extent);
    for (int copy = firstCopy; copy <= lastCopy; ++copy) {
        Projector project = base;
        project.copy = copy;
        for (const WorldMap::Run& run : level.borders) {
            if (options.skipByBox && !meets(run.box.translated(copy, 0), world))
                continue;
            // Only the segments that meet the view are drawn, in unbroken
            // pieces.
            QPointF previous = project(level.points[run.first]);
            std::uint32_t end = run.first + run.count;
            for (std::uint32_t i = run.first + 1; i < end; ++i) {
                QPointF current = project(level.points[i]);
                // Tests the segment's bounding box, not the segment. A diagonal passing just off a
                // corner may be kept, which costs a little drawing but shows nothing wrong.
                bool meets = std::max(previous.x(), current.x()) >= clip.left() &&
                             std::min(previous.x(), current.x()) <= clip.right() &&
                             std::max(previous.y(), current.y()) >= clip.top() &&
                             std::min(previous.y(), current.y()) <= clip.bottom();
                if (meets) {
                    // The start point is added only for a new piece; otherwise it is already the
                    // line's last point.
                    if (line.isEmpty())
                        line << previous;
                    line << current;
                } else {
                    flush();
                }
                previous = current;
                // The segments within a chunk wholly beyond one side of the
                // view are not drawn; the one leaving it is.
                if (i % WorldMap::chunkSize == 0 && i + WorldMap::chunkSize <= end &&
                    outside(level.chunkBoxes[i / WorldMap::chunkSize].translated(copy, 0),
                            worldClip)) {
                    flush();
                    // Jumps to the chunk's last point, and the loop's increment then moves to the
                    // point after it. `previous` must be that last point, so that the segment
                    // leaving the chunk starts in the right place.
                    i += WorldMap::chunkSize - 1;
                    previous = project(level.points[i]);
                }
            }
            // Runs are separate lines, so nothing may carry over into the next one.
            flush();
        }
    }
}

// Places names greedily in the level's order: one placed earlier keeps its spot, and a later one
// that would overlap it is left out.
void drawNames(QPainter& painter, const WorldMap::Level& level, const QRectF& world,
               const Projector& base, const QSizeF& size, const Palette& palette) {
    QFont font = painter.font();
    font.setPointSizeF(10);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    QFontMetricsF metrics(font);
    LabelStyle style(font, palette.name, palette.nameHalo);
    double pointsPerDegree = base.pointsPerWorld / 360;
    std::vector<QRectF> placed;
    auto [firstCopy, lastCopy] = copiesOf(world, level.extent);
    QRectF view(QPointF(0, 0), size);
    for (const WorldMap::Name& name : level.names) {
        // The weight is the country's area in thousandths of square degrees;
        // a name shows once its country is about as wide as the name.
        double extent = std::sqrt(name.weight / 1000) * pointsPerDegree;
        double width = LabelSprites::width(name.text, style);
        // A weight of 400,000 is 400 square degrees, so 20 degrees across. At 1024 points per
        // world that is about 57 points, enough for a name up to about 71 points wide.
        if (extent < width * 0.8)
            continue;
        for (int copy = firstCopy; copy <= lastCopy; ++copy) {
            Projector project = base;
            project.copy = copy;
            QPointF at = project(name.position);
            QRectF box(at.x() - width / 2 - 2, at.y() - metrics.height() / 2, width + 4,
                       metrics.height());
            // Names that would be cut by the view's edge are left out whole. Each copy is tested
            // on its own, so a country seen twice can be named twice.
            if (!view.contains(box))
                continue;
            bool overlaps = std::any_of(placed.begin(), placed.end(),
                                        [&](const QRectF& other) { return other.intersects(box); });
            if (overlaps)
                continue;
            placed.push_back(box);
            // The position is that of the text, while the sprite has the halo's padding around it,
            // so the padding is taken off both coordinates. The 2 undoes the box's spare room on
            // the left.
            painter.drawImage(QPointF(std::round(box.left() + 2 - LabelSprites::haloPadding),
                                      std::round(box.top() - LabelSprites::haloPadding)),
                              LabelSprites::sprite(name.text, style));
        }
        // Tested after all copies of a name, so the total can go slightly past 80.
        if (placed.size() >= 80)
            break;
    }
}

// Latitudes and longitudes of the graticule's lines inside the view.
struct GraticuleLines {
    double step = 0;
    std::vector<double> latitudes;
    std::vector<double> longitudes;  // unwrapped, as the view's x runs
};

// Shared by the lines and their labels, so a change here moves both together.
GraticuleLines graticuleLines(const QRectF& world, const QSizeF& size) {
    GraticuleLines lines;
    double degreesAcross = world.width() * 360;
    // World y grows southwards, so the top edge has the higher latitude and the difference is
    // positive.
    double degreesDown = latitudeForMercatorY(world.top()) - latitudeForMercatorY(world.bottom());
    // The smaller of the two spans, scaled by the view's longer side over its shorter one. A view
    // of 800 by 400 points showing 40° across and 18° down gives 18 * 2 = 36, for which
    // graticuleStep picks 5. The lower bounds keep the span above zero and the divisor at 1 or
    // more.
    lines.step = graticuleStep(std::min(degreesAcross, std::max(degreesDown, 1e-9)) *
                               std::max(size.width(), size.height()) /
                               std::max(1.0, std::min(size.width(), size.height())));
    // Not wrapped, so the longitudes rise steadily across ±180°: a left edge at x -0.1 is -216°.
    // Wrapping here would put the west edge east of the east edge and yield no lines.
    double west = world.left() * 360 - 180;
    double east = world.right() * 360 - 180;
    // Multiples of the step, so that no sum drifts off the round values.
    for (double k = std::ceil(west / lines.step);
         k * lines.step <= east && lines.longitudes.size() < 200; ++k)
        lines.longitudes.push_back(k * lines.step);
    double south = latitudeForMercatorY(world.bottom());
    double north = latitudeForMercatorY(world.top());
    for (double k = std::ceil(south / lines.step);
         k * lines.step <= north && lines.latitudes.size() < 200; ++k)
        lines.latitudes.push_back(k * lines.step);
    return lines;
}

QString degreesText(double value, double step, bool latitude) {
    // Counts the times ten needed to bring the step up to 1, at most four: 0.05 gives 2. The small
    // tolerance stops rounding in the repeated product from adding a decimal.
    int decimals = 0;
    for (double s = step; s < 1 - 1e-9 && decimals < 4; s *= 10)
        ++decimals;
    // Lines are whole multiples of the step, so anything nearer to zero than half a step is the
    // zero line. It gets neither a sign nor a hemisphere letter.
    double rounded = std::abs(value) < step / 2 ? 0 : value;
    QString number = QLocale().toString(std::abs(rounded), 'f', decimals);
    if (rounded == 0)
        return NSLocalizedString(QStringLiteral("%1°")).arg(number);
    if (latitude)
        return NSLocalizedString(rounded > 0 ? QStringLiteral("%1°N") : QStringLiteral("%1°S"))
            .arg(number);
    return NSLocalizedString(rounded > 0 ? QStringLiteral("%1°E") : QStringLiteral("%1°W"))
        .arg(number);
}

void drawGraticule(QPainter& painter, const QRectF& world, const Projector& project,
                   const QSizeF& size, const QColor& color) {
    GraticuleLines lines = graticuleLines(world, size);
    QPen pen(color, 1);
    pen.setCosmetic(true);
    // Keeps the switched-off antialiasing local: the names drawn afterwards still need it.
    painter.save();
    painter.setPen(pen);
    // Straight lines on whole pixels need no antialiasing, which costs more
    // than all of them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (double lon : lines.longitudes) {
        // The half centres a one-pixel line on a pixel when a point is a pixel, so x 120.7 becomes
        // 120.5. The y passed to the projection doesn't matter, as the line spans the whole
        // height.
        double x = std::floor(project(QPointF((lon + 180) / 360, 0)).x()) + 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    }
    for (double lat : lines.latitudes) {
        // Latitudes go through the projection one by one, since equal steps in degrees are further
        // apart towards the poles.
        double y = std::floor(project(QPointF(0, mercatorYForLatitude(lat))).y()) + 0.5;
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
    painter.restore();
}

}  // namespace

double graticuleStep(double degreesAcross) {
    static constexpr std::array<double, 16> steps{
        30, 15, 10, 5, 2, 1, 0.5, 0.25, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0005};
    // The steps run from coarse to fine, so the first one that fits at least four times is the
    // coarsest that does. For 20 degrees, 10 fits twice and 5 four times, so 5 is chosen.
    for (double step : steps) {
        if (degreesAcross / step >= 4)
            return step;
    }
    // Spans below 0.002 degrees end here, with fewer than four steps across.
    return steps.back();
}

ScaleBar scaleBarFor(double metresPerPoint, double maximumPoints) {
    ScaleBar bar;
    // Written as negated comparisons so that NaN is refused too. The bar returned then has zero
    // length and no label, and drawMapOverlay draws nothing for it.
    if (!std::isfinite(metresPerPoint) || !(metresPerPoint > 0) || !(maximumPoints > 0))
        return bar;
    double longest = metresPerPoint * maximumPoints;
    // At 20 m per point and 150 points, the longest length is 3000 m and the power is 1000. 5000
    // is too long and 2000 fits, giving a bar of 100 points labelled 2 km.
    double power = std::pow(10, std::floor(std::log10(longest)));
    for (double factor : {5.0, 2.0, 1.0}) {
        if (factor * power <= longest) {
            bar.metres = factor * power;
            break;
        }
    }
    // Just below a power of ten the logarithm can round up, so that even one times the power
    // exceeds the longest length. The power is then used anyway, a hair over the limit.
    if (bar.metres == 0)
        bar.metres = power;
    bar.points = bar.metres / metresPerPoint;
    if (bar.metres >= 1000)
        bar.label = NSLocalizedString(QStringLiteral("%1 km"))
                        .arg(QLocale().toString(bar.metres / 1000, 'g', 6));
    else
        bar.label =
            NSLocalizedString(QStringLiteral("%1 m")).arg(QLocale().toString(bar.metres, 'g', 6));
    return bar;
}

void renderMap(QPainter& painter, const QSizeF& size, const MapCamera& camera, MKMapType type,
               const WorldMap* map, const MapRenderOptions& options) {
    Palette palette = paletteFor(type);
    QRectF view(QPointF(0, 0), size);
    // Filled before the camera is checked, so an unusable camera still leaves a plain background
    // instead of the painter's old contents.
    painter.fillRect(view, palette.sea);
    // The negated test also catches NaN, and it must come before the division by worldPerPoint
    // below.
    if (!(camera.worldPerPoint > 0) || size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRectF world = camera.worldRect(size);
    Projector project{camera.center, 1 / camera.worldPerPoint,
                      QPointF(size.width() / 2, size.height() / 2)};
    // A little past the view, so that clipped edges and strokes never show.
    QRectF clip = view.adjusted(-4, -4, 4, 4);
    if (map && !map->levels().empty()) {
        double span = world.width() * 360;
        // A reference into the map, which must therefore stay alive and unchanged until the
        // drawing is done.
        const WorldMap::Level& level =
            options.useLevels ? map->levelForSpan(span) : map->finestLevel();
        QBrush land(palette.land);
        if (palette.imagery) {
            // The colour follows the latitude down the view.
            QLinearGradient gradient(QPointF(0, 0), QPointF(0, size.height()));
            // Nine samples are needed because latitude doesn't change evenly with y; the gradient
            // blends linearly between them. Where the view reaches past the square,
            // latitudeForMercatorY clamps y, so the edge colour continues.
            for (int i = 0; i <= 8; ++i) {
                double y = world.top() + world.height() * i / 8;
                gradient.setColorAt(i / 8.0, imageryColorAt(latitudeForMercatorY(y)));
            }
            land = QBrush(gradient);
        }
        drawLand(painter, level, world, project, clip, land, options);
        if (palette.borders)
            drawBorders(painter, level, world, project, clip, palette.border, options);
        // Drawn over land and borders but before the names, so that no line runs through a name.
        drawGraticule(painter, world, project, size, palette.graticule);
        if (palette.names)
            drawNames(painter, level, world, project, size, palette);
    } else {
        drawGraticule(painter, world, project, size, palette.graticule);
    }
    painter.restore();
}

void drawMapOverlay(QPainter& painter, const QSizeF& size, const MapCamera& camera,
                    MKMapType type) {
    if (!(camera.worldPerPoint > 0) || size.isEmpty())
        return;
    Palette palette = paletteFor(type);
    bool dark = palette.imagery;
    QColor text = dark ? QColor(255, 255, 255) : QColor(40, 50, 60);
    QColor halo = dark ? QColor(0, 0, 0, 160) : QColor(255, 255, 255, 200);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter.font();
    font.setPointSizeF(9);
    painter.setFont(font);
    QFontMetricsF metrics(font);
    QRectF world = camera.worldRect(size);
    Projector project{camera.center, 1 / camera.worldPerPoint,
                      QPointF(size.width() / 2, size.height() / 2)};
    LabelStyle style(font, text, halo);
    // Callers give the text's baseline, but an image is placed by its top-left corner, hence the
    // ascent and the padding are taken off.
    auto label = [&](const QString& string, const QPointF& baseline) {
        QImage sprite = LabelSprites::sprite(string, style);
        painter.drawImage(
            QPointF(std::round(baseline.x() - LabelSprites::haloPadding),
                    std::round(baseline.y() - metrics.ascent() - LabelSprites::haloPadding)),
            sprite);
    };
    GraticuleLines lines = graticuleLines(world, size);
    for (double lon : lines.longitudes) {
        double x = project(QPointF((lon + 180) / 360, 0)).x();
        // Only the text uses the wrapped value; the position needs the unwrapped one. A line at
        // 190 is placed east of 180 and reads 170°W.
        double wrapped = wrapLongitude(lon);
        // The antimeridian is neither east nor west.
        QString string = std::abs(std::abs(wrapped) - 180) < lines.step / 2
                             ? NSLocalizedString(QStringLiteral("%1°")).arg(QLocale().toString(180))
                             : degreesText(wrapped, lines.step, false);
        // Leaves out labels close to the side edges, where the text could be cut off or run into
        // the latitude labels on the left.
        if (x > 30 && x < size.width() - 30)
            label(string, QPointF(x + 3, metrics.ascent() + 4));
    }
    for (double lat : lines.latitudes) {
        double y = project(QPointF(0, mercatorYForLatitude(lat))).y();
        // The larger gap at the bottom keeps the latitude labels clear of the scale bar and its
        // text.
        if (y > 30 && y < size.height() - 40)
            label(degreesText(lat, lines.step, true), QPointF(4, y - 3));
    }
    // The scale holds at the view's middle latitude.
    double latitude = latitudeForMercatorY(camera.center.y());
    double metresPerPoint =
        earthCircumference * std::cos(latitude * std::numbers::pi / 180) * camera.worldPerPoint;
    // The bar takes at most a third of the view's width, and no more than 150 points in a wide
    // view.
    ScaleBar bar = scaleBarFor(metresPerPoint, std::min(150.0, size.width() / 3));
    if (bar.points > 0) {
        QPointF start(12, size.height() - 14);
        QPointF end = start + QPointF(bar.points, 0);
        // The wide halo stroke goes first, so that it shows as a rim around the thinner line drawn
        // on top.
        painter.setPen(QPen(halo, 5, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(start, end);
        painter.setPen(QPen(text, 2, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(start, end);
        painter.drawLine(start, start - QPointF(0, 5));
        painter.drawLine(end, end - QPointF(0, 5));
        // Eight points above the bar, so that the text clears the end ticks, which rise five.
        label(bar.label, start + QPointF(0, -8));
    }
    painter.restore();
}

}  // namespace vorla
