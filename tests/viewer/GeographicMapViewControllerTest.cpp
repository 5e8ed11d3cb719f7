// The geographic map pushed over a plain screen in a shown window: its
// region from the stored spans, its map type, the pin with its callout, and
// what leaving it stores.
#include "viewer/GeographicMapViewController.h"
#include "viewer/ImageAnnotation.h"

#include "platform/geo/MKPinAnnotationView.h"
#include "platform/system/UserDefaults.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISegmentedControl.h"

#include "MediaFixtures.h"
#include "SteppingAnimationDriver.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorla {
namespace {

// Builds the asset by hand, without a photo library. An empty location stands for a photo that has
// none, and leaving out the file gives an asset without a picture to load.
PHAsset assetAt(std::optional<GeoLocation> location, const FilePath& file = {}) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = "geo-asset";
    data->mediaType = PHAssetMediaType::image;
    data->location = location;
    data->filePath = file;
    data->pixelWidth = 400;
    data->pixelHeight = 300;
    return PHAsset(data);
}

// Shows each map over a plain root screen in a real window. The steps of a case are show(),
// reading what the map displays, then leave(), which makes the map store its span. The animation
// driver is a member, so it is installed before SetUp makes the window and removed only after
// TearDown has deleted it.
class GeographicMap : public ::testing::Test {
  protected:
    void SetUp() override {
        // The cases of one process share these settings and leaving a map writes them, so a span
        // or type left by an earlier case would otherwise decide what this one shows.
        for (const char* key : {"MapSpanLatitude", "MapSpanLongitude", "MapType"})
            UserDefaults::standard().removeObjectForKey(key);
        navigation = new UINavigationController(new UIViewController);
        window = new ApplicationWindow;
        window->resize(800, 600);
        UIApplication::shared().setRootViewController(window, navigation);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        // Only the window is deleted here, not the navigation controller set as its root; the turn
        // of the event loop afterwards lets work still queued run before the next case.
        delete window;
        QCoreApplication::processEvents();
    }

    GeographicMapViewController* show(const PHAsset& asset) {
        auto* map = new GeographicMapViewController(nullptr);
        // Title, subtitle and asset are set before the push, so that the screen has them when it
        // builds its pin.
        map->setPhotoTitle("Harbour");
        map->setPhotoSubtitle("3 May 2019");
        map->setAsset(asset);
        navigation->pushViewController(map, false);
        settle();
        return map;
    }
    void leave() {
        navigation->popViewController(false);
        settle();
    }
    // Waits in real time for the push or pop to end, then moves the test's clock for the map's
    // animation. The first turn lets the queued start of the animation's timer run, without which
    // the 400 ms would not count for it; the second delivers what the end of the animation queued.
    void settle() {
        EXPECT_TRUE(test::waitUntil([&] { return !navigation->isTransitioning(); }));
        // The region's animation, to its end.
        test::turn();
        driver.advanceBy(400);
        test::turn();
    }
    static double stored(const char* key) { return UserDefaults::standard().doubleForKey(key); }

    // The map's region animates on the test's clock.
    test::SteppingAnimationDriver driver;
    UINavigationController* navigation = nullptr;
    ApplicationWindow* window = nullptr;
    const GeoLocation harbour{53.54, 9.98, std::nullopt};
};

// SetUp has removed the stored spans and type, so this case sees the defaults.
TEST_F(GeographicMap, FirstShowingStreetLevelStandardMapWithThePin) {
    GeographicMapViewController* map = show(assetAt(harbour));
    EXPECT_EQ(map->mapView()->mapType(), MKMapType::standard);
    EXPECT_EQ(map->mapTypeControl()->selectedSegmentIndex(), 0);
    EXPECT_EQ(map->mapTypeControl()->numberOfSegments(), 3);
    EXPECT_FALSE(navigation->isToolbarHidden());
    ASSERT_EQ(map->mapView()->annotations().size(), 1u);
    const auto annotation = map->mapView()->annotations().front();
    EXPECT_EQ(annotation->title(), "Harbour");
    EXPECT_EQ(annotation->subtitle(), "3 May 2019");
    const MKCoordinateRegion region = map->mapView()->region();
    EXPECT_NEAR(region.center.latitude, harbour.latitude, 1e-4);
    EXPECT_NEAR(region.center.longitude, harbour.longitude, 1e-4);
    // Fitted to the view's aspect: the shorter side spans the 0.01 degrees.
    const MKCoordinateRegion fitted = map->mapView()->regionThatFits(
        {{harbour.latitude, harbour.longitude}, MKCoordinateSpanMake(0.01, 0.01)});
    // Compared as a ratio, because an absolute tolerance of 0.01 would mean little on spans of
    // this size: 0.015 instead of 0.01 is off by only 0.005, but its ratio of 1.5 fails.
    EXPECT_NEAR(region.span.latitudeDelta / fitted.span.latitudeDelta, 1, 0.01);
    EXPECT_NEAR(region.span.longitudeDelta / fitted.span.longitudeDelta, 1, 0.01);

    // Leaving hides the toolbar and stores the span the map shows.
    leave();
    EXPECT_TRUE(navigation->isToolbarHidden());
    // The region was copied before leaving, so the stored values are held against what the map
    // last showed.
    EXPECT_NEAR(stored("MapSpanLatitude"), region.span.latitudeDelta, 1e-6);
    EXPECT_NEAR(stored("MapSpanLongitude"), region.span.longitudeDelta, 1e-6);
}

// Stored spans come back around the next image; one of 0 and ones no map can
// show give street level.
TEST_F(GeographicMap, StoredSpansAreReused) {
    struct Case {
        double latitude, longitude, expectedLatitude, expectedLongitude;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each side is judged on its own: in the second case the latitude of 0 falls back to 0.01
    // while the longitude keeps its 0.2. In the last, 200 and 400 exceed the 180 and 360 degrees
    // there are.
    for (const Case& c : {Case{2, 3, 2, 3}, Case{0, 0.2, 0.01, 0.2}, Case{nan, -1, 0.01, 0.01},
                          Case{200, 400, 0.01, 0.01}}) {
        SCOPED_TRACE(c.latitude);
        UserDefaults::standard().setDouble("MapSpanLatitude", c.latitude);
        UserDefaults::standard().setDouble("MapSpanLongitude", c.longitude);
        GeographicMapViewController* map = show(assetAt(harbour));
        // The expected span goes through the same fitting as the shown one, since the view's
        // aspect may widen one side; comparing with the bare numbers would then fail.
        const MKCoordinateRegion fitted = map->mapView()->regionThatFits(
            {{harbour.latitude, harbour.longitude},
             MKCoordinateSpanMake(c.expectedLatitude, c.expectedLongitude)});
        const MKCoordinateSpan span = map->mapView()->region().span;
        EXPECT_NEAR(span.latitudeDelta / fitted.span.latitudeDelta, 1, 0.01);
        EXPECT_NEAR(span.longitudeDelta / fitted.span.longitudeDelta, 1, 0.01);
        // Leaving overwrites both stored spans, which is why each round sets both again before its
        // map is shown.
        leave();
    }
}

TEST_F(GeographicMap, TheMapTypeIsStoredAtOnceAndReadWithinItsRange) {
    GeographicMapViewController* map = show(assetAt(harbour));
    map->mapTypeControl()->setSelectedSegmentIndex(1);
    // The test sends the action itself, as a user's tap on the segment would. The checks come
    // before leave(), so they show that the type is stored on the change and not on leaving.
    map->mapTypeControl()->sendActions(UIControlEvents::valueChanged);
    EXPECT_EQ(UserDefaults::standard().integerForKey("MapType"), 1);
    EXPECT_EQ(map->mapView()->mapType(), MKMapType::satellite);
    leave();

    // One value past the three segments and one below them; both must give the standard map and
    // segment 0.
    for (long long raw : {7LL, -1LL}) {
        UserDefaults::standard().setInteger("MapType", raw);
        GeographicMapViewController* next = show(assetAt(harbour));
        EXPECT_EQ(next->mapView()->mapType(), MKMapType::standard) << raw;
        EXPECT_EQ(next->mapTypeControl()->selectedSegmentIndex(), 0) << raw;
        leave();
    }
    // The highest valid index, so the range check must not cut it off.
    UserDefaults::standard().setInteger("MapType", 2);
    GeographicMapViewController* hybrid = show(assetAt(harbour));
    EXPECT_EQ(hybrid->mapView()->mapType(), MKMapType::hybrid);
    EXPECT_EQ(hybrid->mapTypeControl()->selectedSegmentIndex(), 2);
}

// Three locations give no pin: none at all, a latitude that is not a number, and one of 95
// degrees, beyond the pole at 90.
TEST_F(GeographicMap, WithoutAUsableLocationNoPinAndLeavingStillStores) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::optional<GeoLocation>& location :
         {std::optional<GeoLocation>(), std::optional<GeoLocation>(GeoLocation{nan, 9, {}}),
          std::optional<GeoLocation>(GeoLocation{95, 9, {}})}) {
        // Removed in every round, so that finding the key after leave() proves that this round's
        // map wrote it.
        UserDefaults::standard().removeObjectForKey("MapSpanLatitude");
        GeographicMapViewController* map = show(assetAt(location));
        EXPECT_TRUE(map->mapView()->annotations().empty());
        const MKCoordinateSpan span = map->mapView()->region().span;
        leave();
        EXPECT_TRUE(navigation->isToolbarHidden());
        EXPECT_TRUE(UserDefaults::standard().objectForKey("MapSpanLatitude").isValid());
        EXPECT_NEAR(stored("MapSpanLatitude"), span.latitudeDelta, 1e-6);
    }
}

TEST_F(GeographicMap, ThePinShowsACalloutWithTheThumbnailAndIsReused) {
    QTemporaryDir dir;
    const QString photo = dir.filePath("harbour.jpg");
    ASSERT_TRUE(test::writeJpeg(photo, test::quadrantImage(QSize(400, 300))));
    GeographicMapViewController* map = show(assetAt(harbour, photo));
    const auto annotation = map->mapView()->annotations().front();
    // The cast gives null for a view of another kind as well as for no view, and the assertion
    // then ends the case before the pin is used.
    auto* pin =
        dynamic_cast<MKPinAnnotationView*>(map->mapView()->viewForAnnotation(annotation.get()));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->reuseIdentifier(), "AnnotationIdentifier");
    EXPECT_TRUE(pin->canShowCallout());
    auto* accessory = dynamic_cast<UIImageView*>(pin->leftCalloutAccessoryView());
    ASSERT_NE(accessory, nullptr);
    EXPECT_EQ(pin->frame().height(), 40);
    EXPECT_EQ(accessory->frame().size(), QSizeF(32, 32));
    ASSERT_FALSE(accessory->image().isNull());
    // The picture must carry the screen's scale to be sharp: at a scale of 2, the 32 points of the
    // accessory take 64 pixels.
    EXPECT_EQ(accessory->image().devicePixelRatio(), UIScreen::main().scale());

    // Other annotations get the map's own view; a removed pin comes back.
    EXPECT_EQ(map->viewForAnnotation(map->mapView(), std::make_shared<MKPointAnnotation>()),
              nullptr);
    // Removing the annotation frees its pin for reuse. The new annotation lies elsewhere, yet must
    // get the very same view, which the comparison of the pointers below shows.
    map->mapView()->removeAnnotation(annotation);
    auto again = std::make_shared<ImageAnnotation>("Harbour", "", CLLocationCoordinate2D{1, 2});
    map->mapView()->addAnnotation(again);
    EXPECT_EQ(map->mapView()->viewForAnnotation(again.get()), pin);

    // No picture to be had: an empty accessory of the same size.
    GeographicMapViewController* noPicture = show(assetAt(harbour));
    // This map is pushed over the first one, which stays on the stack; its asset has no file, so
    // no thumbnail can be made.
    auto* emptyPin =
        noPicture->mapView()->viewForAnnotation(noPicture->mapView()->annotations().front().get());
    ASSERT_NE(emptyPin, nullptr);
    auto* emptyAccessory = dynamic_cast<UIImageView*>(emptyPin->leftCalloutAccessoryView());
    ASSERT_NE(emptyAccessory, nullptr);
    // The accessory exists and keeps its size even with a null image, so the callout has the same
    // room on its left with or without a picture.
    EXPECT_TRUE(emptyAccessory->image().isNull());
    EXPECT_EQ(emptyAccessory->frame().size(), QSizeF(32, 32));
}

}  // namespace
}  // namespace vorla
