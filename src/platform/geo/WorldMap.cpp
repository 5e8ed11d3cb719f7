#include "platform/geo/WorldMap.h"

#include "platform/geo/MercatorProjection.h"
#include "platform/geo/WorldMapFormat.h"
#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vorla {

namespace {

QPointF project(const WorldMapPoint& p) {
    return mercatorPoint(
        {p.latitude / worldMapUnitsPerDegree, p.longitude / worldMapUnitsPerDegree});
}

WorldMap::Run projectRun(const WorldMapRun& run) {
    // Latitude grows northwards, y southwards: the box's corners swap rows.
    QPointF topLeft = project({run.box.minimum.longitude, run.box.maximum.latitude});
    QPointF bottomRight = project({run.box.maximum.longitude, run.box.minimum.latitude});
    return {run.first, run.count, QRectF(topLeft, bottomRight)};
}

int wantedResolution(double longitudeSpan) {
    if (longitudeSpan > WorldMap::coarseAbove)
        return 110;
    if (longitudeSpan > WorldMap::mediumAbove)
        return 50;
    return 10;
}

}  // namespace

std::shared_ptr<const WorldMap> WorldMap::fromData(const WorldMapData& data) {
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
            level.rings.push_back(projectRun(run));
        for (const WorldMapRun& run : source.borders)
            level.borders.push_back(projectRun(run));
        for (const WorldMapName& name : source.names)
            level.names.push_back({QString::fromUtf8(name.name), project(name.position),
                                   static_cast<double>(name.weight)});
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
        std::stable_sort(level.names.begin(), level.names.end(),
                         [](const Name& a, const Name& b) { return a.weight > b.weight; });
        map->levels_.push_back(std::move(level));
    }
    // Coarsest first, so that the choice by span can walk them in order.
    std::stable_sort(map->levels_.begin(), map->levels_.end(),
                     [](const Level& a, const Level& b) { return a.resolution > b.resolution; });
    return map;
}

std::shared_ptr<const WorldMap> WorldMap::load(const QString& path) {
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
    return fromData(*data);
}

std::shared_ptr<const WorldMap> WorldMap::shared() {
    static std::once_flag once;
    static std::shared_ptr<const WorldMap> map;
    std::call_once(once,
                   [] { map = load(FileLocations::resourcePath(QStringLiteral("WorldMap"))); });
    return map;
}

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
