/*
 * Turns decoded map data into levels ready for drawing. Each level's points are projected to the
 * unit square and then shifted run by run so that no line jumps across ±180°; chunk boxes and the
 * extent are measured only after that, since the shifts move points. A lookup by view width then
 * picks the level whose resolution lies nearest the wanted one. The unwrapping indexes points
 * unchecked and so relies on run ranges that lie within the level, which the decoder checks for
 * loaded files.
 */
#include "platform/geo/WorldMap.h"

#include "platform/geo/MercatorProjection.h"
#include "platform/geo/WorldMapFormat.h"
#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"
#include "platform/ui/Localization.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vorla {

namespace {

// Dividing by the units gives degrees: a stored longitude of 900000000 is 90°, which lands at x
// 0.75. The coordinate takes latitude first, the reverse of the stored order.
QPointF project(const WorldMapPoint& p) {
    return mercatorPoint(
        {p.latitude / worldMapUnitsPerDegree, p.longitude / worldMapUnitsPerDegree});
}

// The data cuts most shapes at ±180°, but some of its lines step straight
// from one side to the other; drawn as they are, they would cross the whole
// world. So each run is made continuous (its x may leave 0..1, and the world's
// copies are drawn to either side), and its box is taken from the result. A
// ring that goes once around the world (Antarctica) then ends a world away
// from its start: it closes along the square's edge on its side.
WorldMap::Run unwrapRun(const WorldMapRun& stored, std::vector<QPointF>& points, bool ring) {
    WorldMap::Run run;
    run.first = stored.first;
    run.count = stored.count;
    if (stored.count == 0)
        return run;
    double shift = 0;
    double left = points[run.first].x(), right = left;
    double top = points[run.first].y(), bottom = top;
    double sumY = 0;
    for (std::uint32_t i = run.first; i < run.first + run.count; ++i) {
        if (i > run.first) {
            // The previous point already carries its shift, so both sides are compared in
            // unwrapped x. From 0.998 to 0.003 the step is -0.995, the shift becomes 1 and the
            // point lands at 1.003; later points keep that shift until a step back.
            double step = points[i].x() + shift - points[i - 1].x();
            if (step > 0.5)
                shift -= 1;
            else if (step < -0.5)
                shift += 1;
        }
        points[i].rx() += shift;
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
        sumY += points[i].y();
    }
    double gap = points[run.first + run.count - 1].x() - points[run.first].x();
    if (ring && std::abs(gap) > 0.5) {
        // The mean y chooses the edge: above 0.5, in the southern half, the ring closes along y 1,
        // otherwise along y 0. The box is stretched to that edge so that it covers the closing
        // lines too.
        run.closingEdge = sumY / run.count > 0.5 ? 1.0 : 0.0;
        top = std::min(top, *run.closingEdge);
        bottom = std::max(bottom, *run.closingEdge);
    }
    run.box = QRectF(QPointF(left, top), QPointF(right, bottom));
    return run;
}

// Both limits are exclusive: a span of exactly 40 gives 50, and exactly 5 gives 10.
int wantedResolution(double longitudeSpan) {
    if (longitudeSpan > WorldMap::coarseAbove)
        return 110;
    if (longitudeSpan > WorldMap::mediumAbove)
        return 50;
    return 10;
}

}  // namespace

std::shared_ptr<const WorldMap> WorldMap::fromData(const WorldMapData& data,
                                                   const CountryNames& names) {
    if (data.levels.empty())
        return nullptr;
    auto map = std::make_shared<WorldMap>();
    for (const WorldMapLevelData& source : data.levels) {
        Level level;
        level.resolution = static_cast<int>(source.resolution);
        level.points.reserve(source.points.size());
        for (const WorldMapPoint& p : source.points)
            level.points.push_back(project(p));
        for (const WorldMapRun& run : source.rings)
            level.rings.push_back(unwrapRun(run, level.points, true));
        for (const WorldMapRun& run : source.borders)
            level.borders.push_back(unwrapRun(run, level.points, false));
        for (const WorldMapName& name : source.names)
            level.names.push_back({names.name(name.code, QString::fromUtf8(name.name)),
                                   project(name.position), static_cast<double>(name.weight)});
        // With 150 points the chunks start at 0, 64 and 128, and the last covers only 22. Chunks
        // ignore run limits, so one can hold the end of a run and the start of the next.
        for (std::size_t start = 0; start < level.points.size(); start += chunkSize) {
            std::size_t end = std::min(level.points.size(), start + chunkSize);
            double left = level.points[start].x(), right = left;
            double top = level.points[start].y(), bottom = top;
            for (std::size_t i = start + 1; i < end; ++i) {
                left = std::min(left, level.points[i].x());
                right = std::max(right, level.points[i].x());
                top = std::min(top, level.points[i].y());
                bottom = std::max(bottom, level.points[i].y());
            }
            level.chunkBoxes.emplace_back(QPointF(left, top), QPointF(right, bottom));
        }
        // The extent starts as the unit square and can only grow, when an unwrapped run reaches
        // past x 0 or 1.
        for (const Run& run : level.rings)
            level.extent |= run.box;
        for (const Run& run : level.borders)
            level.extent |= run.box;
        std::stable_sort(level.names.begin(), level.names.end(),
                         [](const Name& a, const Name& b) { return a.weight > b.weight; });
        map->levels_.push_back(std::move(level));
    }
    // Coarsest first, so that the choice by span can walk them in order.
    std::stable_sort(map->levels_.begin(), map->levels_.end(),
                     [](const Level& a, const Level& b) { return a.resolution > b.resolution; });
    return map;
}

std::shared_ptr<const WorldMap> WorldMap::load(const QString& path, const CountryNames& names) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        debugLog(QStringLiteral("WorldMap: cannot read %1").arg(path));
        return nullptr;
    }
    QByteArray bytes = file.readAll();
    auto data = decodeWorldMap(bytes);
    if (!data) {
        debugLog(QStringLiteral("WorldMap: %1 is damaged").arg(path));
        return nullptr;
    }
    return fromData(*data, names);
}

std::shared_ptr<const WorldMap> WorldMap::shared() {
    static std::once_flag once;
    static std::shared_ptr<const WorldMap> map;
    // A failed load is not tried again: the null map stays until the program ends, as does the
    // language asked for on this first call.
    std::call_once(once, [] {
        map = load(FileLocations::resourcePath(QStringLiteral("WorldMap")),
                   CountryNames::forLanguage(preferredLanguageCode()));
    });
    return map;
}

// Needs at least one level; fromData gives no map for empty data. With only 110 and 10 present, a
// wanted 50 is 60 away from the first and 40 from the second, so 10 is taken. On a tie the coarser
// level stays, as it comes first.
const WorldMap::Level& WorldMap::levelForSpan(double longitudeSpan) const {
    int wanted = wantedResolution(longitudeSpan);
    const Level* nearest = &levels_.front();
    for (const Level& level : levels_) {
        if (std::abs(level.resolution - wanted) < std::abs(nearest->resolution - wanted))
            nearest = &level;
    }
    return *nearest;
}

}  // namespace vorla
