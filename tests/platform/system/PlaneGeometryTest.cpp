// The one conversion of angles and the one finiteness test of points and
// rectangles that the views, the map and the geographic map share.

#include "platform/system/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace vorla {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(PlaneGeometry, AnglesConvertBothWays) {
    struct Row {
        double degrees;
        double radians;
    };
    const Row rows[] = {
        {0, 0},
        {25, 25 * std::numbers::pi / 180},
        {90, std::numbers::pi / 2},
        {-180, -std::numbers::pi},
        {360, 2 * std::numbers::pi},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(radians(row.degrees), row.radians) << row.degrees;
        EXPECT_DOUBLE_EQ(degrees(row.radians), row.degrees) << row.degrees;
    }
    EXPECT_TRUE(std::isnan(radians(nan)));
}

TEST(PlaneGeometry, OnlyFiniteCoordinatesCount) {
    struct Row {
        QRectF rect;
        bool finite;
    };
    const Row rows[] = {
        {{0, 0, 0, 0}, true},    {{-1e300, 1e300, 5, 7}, true}, {{nan, 0, 1, 1}, false},
        {{0, inf, 1, 1}, false}, {{0, 0, -inf, 1}, false},      {{0, 0, 1, nan}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isFinite(row.rect), row.finite) << row.rect.x() << " " << row.rect.y();
        // A point is finite as its two coordinates are; the size plays no part.
        const bool pointFinite = std::isfinite(row.rect.x()) && std::isfinite(row.rect.y());
        EXPECT_EQ(isFinite(row.rect.topLeft()), pointFinite) << row.rect.x() << " " << row.rect.y();
    }
}

}  // namespace
}  // namespace vorla
