#pragma once
// The world map ready for drawing: the levels of the resource "WorldMap"
// (WorldMapFormat.h) with their points projected into world coordinates
// (MercatorProjection.h) and their boxes as world rectangles.
//
// `shared()` loads the program's resource once, on first use, with the
// countries named in the user's language (CountryNames.h); a missing or
// damaged resource gives none (and says so in the debug log), and the map
// view then draws sea, graticule and pins only.
//
// Immutable once made: safe to read from any thread. `shared()` may be called
// from any thread.

#include "platform/geo/CountryNames.h"
#include "platform/geo/WorldMapData.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class WorldMap {
  public:
    // A run's points are continuous: where the data steps across ±180°,
    // the x of the points after the step leaves 0..1 instead.
    struct Run {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        QRectF box;
        // For a ring once around the world: the y of the square's edge (0 or
        // 1) along which it closes.
        std::optional<double> closingEdge;
    };
    struct Name {
        QString text;
        QPointF position;
        double weight = 0;
    };
    struct Level {
        int resolution = 0;
        std::vector<QPointF> points;
        std::vector<Run> rings;
        std::vector<Run> borders;
        // Heaviest first.
        std::vector<Name> names;
        // The box of every `chunkSize` points from point 0 on, so that a
        // ring's long stretches away from the view are passed over whole.
        std::vector<QRectF> chunkBoxes;
        // The box of all runs and names.
        QRectF extent{0, 0, 1, 1};
    };
    static constexpr std::uint32_t chunkSize = 64;

    // The spans (longitude degrees across the view) above which the coarser
    // levels are drawn.
    static constexpr double coarseAbove = 40;
    static constexpr double mediumAbove = 5;

    // The countries' names are `names`' for their codes.
    static std::shared_ptr<const WorldMap> fromData(const WorldMapData& data,
                                                    const CountryNames& names = {});
    // None when the file is missing, unreadable or damaged.
    static std::shared_ptr<const WorldMap> load(const QString& path,
                                                const CountryNames& names = {});
    static std::shared_ptr<const WorldMap> shared();

    // Coarsest first.
    const std::vector<Level>& levels() const { return levels_; }
    // The level for a view `longitudeSpan` degrees wide: 110m above 40°, 50m
    // above 5°, else 10m; the nearest level there is when one is missing.
    const Level& levelForSpan(double longitudeSpan) const;
    const Level& finestLevel() const { return levels_.back(); }

  private:
    std::vector<Level> levels_;
};

}  // namespace vorla
