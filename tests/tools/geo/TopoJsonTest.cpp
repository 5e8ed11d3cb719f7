// The TopoJSON reader of the world map converter, on small topologies: two
// countries sharing one border arc (quantised and delta-encoded, one arc used
// reversed), their land and names; a folded island left out; and damaged
// topologies refused with a reason.
#include "TopoJson.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorla::geo {
namespace {

// Two unit squares side by side on a grid of tenths of a degree (scale 0.1):
// arc 0 the shared edge x = 1 from (1,0) up to (1,1); arc 1 the west
// country's other three edges; arc 2 the east country's. Arc 3 a folded
// island (there and back).
const char* twoCountries = R"({
  "type": "Topology",
  "transform": {"scale": [0.1, 0.1], "translate": [0, 0]},
  "objects": {
    "countries": {"type": "GeometryCollection", "geometries": [
      {"type": "Polygon", "arcs": [[0, 1]], "properties": {"name": "Westland"}},
      {"type": "MultiPolygon", "arcs": [[[-1, 2]], [[3]]], "properties": {"name": "Ostland"}}
    ]},
    "land": {"type": "GeometryCollection", "geometries": [
      {"type": "MultiPolygon", "arcs": [[[1, 0]], [[3]]]}
    ]}
  },
  "arcs": [
    [[10, 0], [0, 10]],
    [[10, 10], [-10, 0], [0, -10], [10, 0]],
    [[10, 0], [10, 0], [0, 10], [-10, 0]],
    [[30, 30], [1, 0], [-1, 0]]
  ]
})";

WorldMapPoint at(double longitude, double latitude) {
    return {static_cast<std::int32_t>(longitude * 1e7), static_cast<std::int32_t>(latitude * 1e7)};
}

TEST(TopoJson, BordersLandAndNamesOfTwoCountries) {
    QString error;
    auto topology = Topology::parse(twoCountries, error);
    ASSERT_TRUE(topology) << error.toStdString();
    WorldMapLevelData level;
    ASSERT_TRUE(topology->addRings(QStringLiteral("land"), level, error)) << error.toStdString();
    // The folded island encloses nothing and is left out.
    ASSERT_EQ(level.rings.size(), 1u);
    EXPECT_EQ(level.rings[0].count, 5u);
    EXPECT_EQ(level.rings[0].box, (WorldMapBox{at(0, 0), at(1, 1)}));

    ASSERT_TRUE(topology->addBordersAndNames(QStringLiteral("countries"), level, error))
        << error.toStdString();
    // Only the shared edge is a border.
    ASSERT_EQ(level.borders.size(), 1u);
    const WorldMapRun& border = level.borders[0];
    EXPECT_EQ(border.count, 2u);
    EXPECT_EQ(level.points[border.first], at(1, 0));
    EXPECT_EQ(level.points[border.first + 1], at(1, 1));

    ASSERT_EQ(level.names.size(), 2u);
    EXPECT_EQ(level.names[0].name, QByteArray("Westland"));
    EXPECT_EQ(level.names[0].position, at(0.5, 0.5));
    EXPECT_EQ(level.names[1].name, QByteArray("Ostland"));
    EXPECT_EQ(level.names[1].position, at(1.5, 0.5));
    EXPECT_EQ(level.names[1].weight, 1000u) << "one square degree";
}

// An island whose one ring steps straight across ±180° (as some of the
// data's rings do): its name sits on it, not half a world away.
TEST(TopoJson, NameOfAnIslandAcrossTheAntimeridian) {
    const char* island = R"({
      "type": "Topology",
      "objects": {"countries": {"type": "GeometryCollection", "geometries": [
        {"type": "Polygon", "arcs": [[0]], "properties": {"name": "Datumsinsel"}}]}},
      "arcs": [[[178, -16], [-178, -16], [-178, -18], [178, -18], [178, -16]]]
    })";
    QString error;
    auto topology = Topology::parse(island, error);
    ASSERT_TRUE(topology) << error.toStdString();
    WorldMapLevelData level;
    ASSERT_TRUE(topology->addBordersAndNames(QStringLiteral("countries"), level, error));
    ASSERT_EQ(level.names.size(), 1u);
    EXPECT_NEAR(std::abs(level.names[0].position.longitude / 1e7), 180, 1e-6);
    EXPECT_NEAR(level.names[0].position.latitude / 1e7, -17, 1e-6);
    EXPECT_EQ(level.names[0].weight, 8000u) << "4° by 2°, not 356° by 2°";
}

struct BadRow {
    const char* what;
    const char* from;
    const char* to;
    bool failsToParse;
};

TEST(TopoJson, DamagedTopologiesAreRefused) {
    const BadRow rows[] = {
        {"not a topology", R"("type": "Topology")", R"("type": "Feature")", true},
        {"zero scale", R"("scale": [0.1, 0.1])", R"("scale": [0, 0.1])", true},
        {"position outside the world", "[[30, 30], [1, 0]", "[[3000, 30], [1, 0]", true},
        {"arc of one position", "[[10, 0], [0, 10]]", "[[10, 0]]", true},
        {"arc index past the arcs", "[[0, 1]]", "[[0, 9]]", false},
        {"arc index not whole", "[[0, 1]]", "[[0, 1.5]]", false},
        {"ring not closed", "[[-1, 2]]", "[[2]]", false},
        {"no such object", R"("countries":)", R"("states":)", false},
    };
    for (const BadRow& row : rows) {
        QByteArray json(twoCountries);
        ASSERT_TRUE(json.contains(row.from)) << row.what;
        json.replace(row.from, row.to);
        QString error;
        auto topology = Topology::parse(json, error);
        if (row.failsToParse) {
            EXPECT_FALSE(topology) << row.what;
            EXPECT_FALSE(error.isEmpty()) << row.what;
            continue;
        }
        ASSERT_TRUE(topology) << row.what;
        WorldMapLevelData level;
        EXPECT_FALSE(topology->addBordersAndNames(QStringLiteral("countries"), level, error))
            << row.what;
        EXPECT_FALSE(error.isEmpty()) << row.what;
    }
}

}  // namespace
}  // namespace vorla::geo
