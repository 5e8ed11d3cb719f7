// The map's settings values: each read once from its key, a value counting
// only when the key is present; the resolution sets; the drawing scale.
// One case per process (the values are read once), so this file has one.

#include "model/MapViewSettings.h"
#include "platform/system/UserDefaults.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(MapViewSettings, StoredKeysAndDefaultsResolutionAndScale) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger("mapMode", 2);  // not 1: light map
    defaults.setBool("adjustHorizonDisabled", true);
    defaults.setBool("smoothBackground", true);
    defaults.setBool("highResolution", false);
    // "fillHoles", "limitTiltAngle" and "drawBackground" stay absent.

    EXPECT_FALSE(MapViewSettings::isDarkMapMode());
    EXPECT_FALSE(MapViewSettings::adjustHorizon());
    EXPECT_TRUE(MapViewSettings::smoothBackground());
    EXPECT_TRUE(MapViewSettings::fillHoles());
    EXPECT_FALSE(MapViewSettings::limitTiltAngle());
    EXPECT_TRUE(MapViewSettings::drawBackground());
    EXPECT_FALSE(MapViewSettings::isHighResolution());
    EXPECT_TRUE(MapViewSettings::imageCacheEnabled());

    // Read once: a later change of a key does not count, an assignment does.
    defaults.setInteger("mapMode", 1);
    EXPECT_FALSE(MapViewSettings::isDarkMapMode());
    MapViewSettings::setDarkMapMode(true);
    EXPECT_TRUE(MapViewSettings::isDarkMapMode());

    // The sizes hold the normal set until applyResolutionSettings; the
    // resolution key is read again on request (each map view creation).
    EXPECT_EQ(MapViewSettings::sizes(), MapResolutionSizes::normal());
    defaults.setBool("highResolution", true);
    EXPECT_FALSE(MapViewSettings::isHighResolution());
    MapViewSettings::reloadHighResolution();
    EXPECT_TRUE(MapViewSettings::isHighResolution());
    MapViewSettings::applyResolutionSettings();
    const MapResolutionSizes high = MapViewSettings::sizes();
    EXPECT_EQ(high.defaultImageSize, QSizeF(80, 80));
    EXPECT_EQ(high.defaultBorder, 4);
    EXPECT_EQ(high.initialZoom, 1);
    EXPECT_EQ(high.highZoom, 1.25);
    EXPECT_EQ(high.lowZoom, 0.625);
    EXPECT_EQ(high.maxImageSize, 375);
    EXPECT_EQ(high.minImageSize, 10);
    EXPECT_EQ(high.normalizeBlockingFactor, 4);
    EXPECT_EQ(high.maxCacheImageWidth, 80);
    MapViewSettings::setHighResolution(false);
    MapViewSettings::applyResolutionSettings();
    const MapResolutionSizes normal = MapViewSettings::sizes();
    EXPECT_EQ(normal.defaultImageSize, QSizeF(40, 40));
    EXPECT_EQ(normal.maxImageSize, 640);
    EXPECT_EQ(normal.maxCacheImageWidth, 40);

    // The offscreen screen has scale 1; a map view's creation makes it 2.
    EXPECT_EQ(MapViewSettings::drawingScale(), mainScreenScale());
    MapViewSettings::applyDrawingScaleLimits();
    EXPECT_EQ(MapViewSettings::drawingScale(), 2);
}

}  // namespace
}  // namespace vorla
