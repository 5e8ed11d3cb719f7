#pragma once
// Reading a TopoJSON topology (as the world-atlas package ships it) into the
// levels of the resource "WorldMap": the rings of a land object, the borders
// between the geometries of a countries object (the arcs that two different
// countries share) and each country's name, with its ISO 3166-1 numeric
// code, at the middle of its largest part.
//
// The file comes from outside: every arc index, every position and every
// count is checked, and a topology that fails a check gives none with the
// reason in `error`.

#include "platform/geo/WorldMapData.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vorla::geo {

class Topology {
  public:
    static std::optional<Topology> parse(const QByteArray& json, QString& error);

    // Adds the rings of the polygons of `objectName` to `level`.
    bool addRings(const QString& objectName, WorldMapLevelData& level, QString& error) const;
    // Adds the borders and the names of the countries of `objectName`.
    bool addBordersAndNames(const QString& objectName, WorldMapLevelData& level,
                            QString& error) const;

  private:
    using Ring = std::vector<WorldMapPoint>;
    // The polygons (rings, outer first) of one geometry.
    using Polygons = std::vector<std::vector<Ring>>;

    std::optional<Ring> ring(const QJsonArray& arcIndexes, QString& error) const;
    std::optional<Polygons> polygons(const QJsonObject& geometry, QString& error) const;
    std::optional<QJsonArray> geometries(const QString& objectName, QString& error) const;

    QJsonObject objects_;
    std::vector<std::vector<WorldMapPoint>> arcs_;
};

}  // namespace vorla::geo
