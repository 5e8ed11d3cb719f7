// The map view on a shown viewport, driven by QTest: regions set, fitted and
// refused; a drag moves the map under the pointer and reuses the cached
// image; the wheel and the keys zoom; the pin's click toggles its callout;
// views of removed annotations are reused; a view without a world map still
// draws.
#include "platform/geo/MKAnnotation.h"
#include "platform/geo/MKMapView.h"
#include "platform/geo/MKPinAnnotationView.h"
#include "platform/geo/MapCalloutView.h"
#include "platform/geo/MercatorProjection.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewport.h"

#include "TestSupport.h"

#include <QApplication>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorla {
namespace {

// Fills a shown 600 by 400 viewport with a map that has no world map, so the same numbers serve as
// pointer positions and as points of the map. The map belongs to the view tree once it is added; a
// test that takes it out has to delete it and point map at its replacement.
class MapViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        viewport.resize(600, 400);
        viewport.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
        map = new MKMapView(QRectF(0, 0, 600, 400));
        map->setWorldMap(nullptr);
        viewport.rootView()->addSubview(map);
        ASSERT_TRUE(map->setRegion({{47.37, 8.54}, {1, 1}}, false));
        paint();
    }
    // The repaint draws at once; processEvents then delivers what the drawing or earlier input has
    // queued.
    void paint() {
        viewport.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    QWidget* surface() { return viewport.viewport(); }
    // Moves in four equal whole-number steps, so distances should divide by four for the last move
    // to land on the release point: (100, 60) gives steps of (25, 15).
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(surface(), Qt::LeftButton, {}, from);
        QPoint step = (to - from) / 4;
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(surface(), from + step * i);
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, to);
    }
    // angle is the turn of a wheel, where 120 is one notch of a common mouse; a non-zero pixels
    // stands for a touchpad's scroll.
    void wheel(QPointF at, int angle, QPoint pixels = {}) {
        QWheelEvent event(at, surface()->mapToGlobal(at), pixels, QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface(), &event);
    }
    UIViewport viewport;
    MKMapView* map = nullptr;
};

TEST_F(MapViewTest, RegionIsFittedAndBadRegionsAreRefused) {
    MKCoordinateRegion shown = map->region();
    EXPECT_NEAR(shown.center.latitude, 47.37, 1e-9);
    EXPECT_NEAR(shown.center.longitude, 8.54, 1e-9);
    // 600 by 400: the latitude span stays, the longitude span widens.
    EXPECT_NEAR(shown.span.latitudeDelta, 1, 1e-6);
    // The view's shape alone would give 600 / 400 = 1.5 degrees. Mercator stretches a degree of
    // latitude by 1 / cos(47.37°), about 1.48, so some 2.2 degrees of longitude fit.
    EXPECT_GT(shown.span.longitudeDelta, 1.5);
    // Asks for the fitted region without showing it; the answer has to agree with what setRegion
    // made of the same request.
    MKCoordinateRegion fits = map->regionThatFits({{47.37, 8.54}, {1, 1}});
    EXPECT_NEAR(fits.span.longitudeDelta, shown.span.longitudeDelta, 1e-9);

    double nan = std::numeric_limits<double>::quiet_NaN();
    double inf = std::numeric_limits<double>::infinity();
    // One case each for a NaN centre, an empty span, an infinite span and an infinite centre. A
    // refusal returns false and leaves the old region in place.
    for (MKCoordinateRegion bad :
         {MKCoordinateRegion{{nan, 0}, {1, 1}}, MKCoordinateRegion{{0, 0}, {0, 0}},
          MKCoordinateRegion{{0, 0}, {inf, 1}}, MKCoordinateRegion{{0, inf}, {1, 1}}}) {
        EXPECT_FALSE(map->setRegion(bad, false));
        EXPECT_NEAR(map->region().center.latitude, 47.37, 1e-9);
    }
}

TEST_F(MapViewTest, RegionBeforeTheViewHasASizeWaitsForIt) {
    auto* late = new MKMapView;
    // With no size there is nothing to fit to, yet the region is accepted and reads back at once.
    ASSERT_TRUE(late->setRegion({{-33.9, 151.2}, {0.01, 0.01}}, true));
    EXPECT_NEAR(late->region().center.longitude, 151.2, 1e-9);
    // The size arrives and the kept region is fitted. In a square view the latitude span decides,
    // as Mercator draws 0.01 degrees of it taller than 0.01 degrees of longitude is wide, so it
    // stays as asked.
    late->setFrame(QRectF(0, 0, 300, 300));
    MKCoordinateRegion shown = late->region();
    EXPECT_NEAR(shown.center.latitude, -33.9, 1e-9);
    EXPECT_NEAR(shown.span.latitudeDelta, 0.01, 1e-6);
    // It was never added to a superview, so the test still owns it.
    delete late;
}

class RegionCounter : public MKMapViewDelegate {
  public:
    void regionDidChangeAnimated(MKMapView*, bool) override { ++changes; }
    int changes = 0;
};

TEST_F(MapViewTest, DragMovesTheMapUnderThePointerAndReusesTheImage) {
    RegionCounter counter;
    map->setDelegate(&counter);
    // The coordinate under the press has to be found under the release point afterwards, (100, 60)
    // further on.
    CLLocationCoordinate2D grabbed = map->convertPointToCoordinate({300, 200});
    int renders = map->renderCount();
    drag({300, 200}, {400, 260});
    paint();
    EXPECT_EQ(counter.changes, 1) << "the drag's end, not its every step";
    // The counter is a local and the map outlives it, so the map must let go of it before the test
    // ends.
    map->setDelegate(nullptr);
    CLLocationCoordinate2D under = map->convertPointToCoordinate({400, 260});
    EXPECT_NEAR(under.latitude, grabbed.latitude, 1e-9);
    EXPECT_NEAR(under.longitude, grabbed.longitude, 1e-9);
    // 100 points stay inside the cached image's margin.
    EXPECT_EQ(map->renderCount(), renders);
    // 400 points to the left leave the cached image's margin, so a new image has to be drawn.
    drag({500, 200}, {100, 200});
    paint();
    EXPECT_GT(map->renderCount(), renders);
}

TEST_F(MapViewTest, WheelZoomsAboutThePointerAndATouchpadScrollMoves) {
    // Away from the centre at (300, 200), so that a zoom about the centre would fail the checks of
    // the coordinate under the pointer.
    QPointF pointer(150, 100);
    CLLocationCoordinate2D before = map->convertPointToCoordinate(pointer);
    double span = map->region().span.longitudeDelta;
    // 240 halves the span, and -240 below doubles it back.
    wheel(pointer, 240);
    EXPECT_NEAR(map->region().span.longitudeDelta, span / 2, 1e-9);
    CLLocationCoordinate2D after = map->convertPointToCoordinate(pointer);
    EXPECT_NEAR(after.latitude, before.latitude, 1e-9);
    EXPECT_NEAR(after.longitude, before.longitude, 1e-9);
    wheel(pointer, -240);
    EXPECT_NEAR(map->region().span.longitudeDelta, span, 1e-9);

    CLLocationCoordinate2D centre = map->centerCoordinate();
    // The content goes 60 points to the left, so the centre moves east and its longitude grows,
    // with the span unchanged.
    wheel(pointer, 0, QPoint(-60, 0));
    EXPECT_GT(map->centerCoordinate().longitude, centre.longitude);
    EXPECT_NEAR(map->region().span.longitudeDelta, span, 1e-9);

    // Far out, the wheel stops at the whole world.
    for (int i = 0; i < 60; ++i)
        wheel(pointer, -240);
    // Each turn doubles the span, so about 2.2 degrees would pass 360 on the eighth; the remaining
    // turns must leave it there.
    EXPECT_NEAR(map->region().span.longitudeDelta, 360, 1e-9);
}

TEST_F(MapViewTest, KeysAndDoubleClickZoom) {
    double span = map->region().span.longitudeDelta;
    viewport.setFocus();
    QTest::keyClick(&viewport, Qt::Key_Plus);
    EXPECT_NEAR(map->region().span.longitudeDelta, span / 2, 1e-9);
    QTest::keyClick(&viewport, Qt::Key_Minus);
    EXPECT_NEAR(map->region().span.longitudeDelta, span, 1e-9);
    // Two plain clicks on the same point with no wait between them count as a double click. The
    // keys have brought the span back to its start, so one halving is expected.
    for (int i = 0; i < 2; ++i) {
        QTest::mousePress(surface(), Qt::LeftButton, {}, QPoint(300, 200));
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, QPoint(300, 200));
    }
    EXPECT_NEAR(map->region().span.longitudeDelta, span / 2, 1e-9);
}

TEST_F(MapViewTest, PinchZoomsAboutItsMiddle) {
    auto device = std::unique_ptr<QPointingDevice>(QTest::createTouchDevice());
    double span = map->region().span.longitudeDelta;
    CLLocationCoordinate2D middle = map->convertPointToCoordinate({300, 200});
    // Each touch sequence is sent when its temporary ends with the statement, so these are four
    // separate events. The fingers go from 100 to 140 to 200 points apart, twice the start, which
    // halves the span; their middle stays at (300, 200).
    QTest::touchEvent(surface(), device.get()).press(0, {250, 200}).press(1, {350, 200});
    QTest::touchEvent(surface(), device.get()).move(0, {230, 200}).move(1, {370, 200});
    QTest::touchEvent(surface(), device.get()).move(0, {200, 200}).move(1, {400, 200});
    QTest::touchEvent(surface(), device.get()).release(0, {200, 200}).release(1, {400, 200});
    EXPECT_NEAR(map->region().span.longitudeDelta, span / 2, span * 0.01);
    CLLocationCoordinate2D after = map->convertPointToCoordinate({300, 200});
    EXPECT_NEAR(after.latitude, middle.latitude, 1e-3);
    EXPECT_NEAR(after.longitude, middle.longitude, 1e-3);
}

class ImageAnnotation : public MKPointAnnotation {};

// Hands out pins and counts the questions apart from the pins made, so that a test can tell a
// reused view from a new one.
class PinDelegate : public MKMapViewDelegate {
  public:
    MKAnnotationView* viewForAnnotation(MKMapView* mapView,
                                        const std::shared_ptr<MKAnnotation>& annotation) override {
        ++asked;
        // A reused pin is returned as it is. Giving it the new annotation is not done here, yet
        // the pin must carry it by the time the map shows it.
        if (auto* reused = mapView->dequeueReusableAnnotationView(QStringLiteral("Pin")))
            return reused;
        auto* pin = new MKPinAnnotationView(annotation, QStringLiteral("Pin"));
        pin->setCanShowCallout(true);
        // The accessory is a square 8 points lower than the pin; the callout has to keep that
        // height.
        double side = pin->frame().height() - 8;
        pin->setLeftCalloutAccessoryView(new UIImageView(QRectF(0, 0, side, side)));
        ++created;
        return pin;
    }
    int asked = 0;
    int created = 0;
};

TEST_F(MapViewTest, PinClickTogglesItsCalloutAndViewsAreReused) {
    PinDelegate delegate;
    map->setDelegate(&delegate);
    auto place = std::make_shared<ImageAnnotation>();
    place->setCoordinate({47.37, 8.54});
    place->setTitle(QStringLiteral("Lake"));
    place->setSubtitle(QStringLiteral("3 May 2024"));
    map->addAnnotation(place);
    // The map was already drawn in SetUp, so the view exists as soon as the annotation is added.
    auto* pin = map->viewForAnnotation(place.get());
    ASSERT_NE(pin, nullptr);
    // The needle's tip is on the place.
    QPointF tip = pin->frame().center() + QPointF(0, pin->frame().height() / 2);
    // The bottom middle of the pin's frame, not its centre, has to fall on the projected place.
    QPointF placePoint = map->convertCoordinateToPoint(place->coordinate());
    EXPECT_NEAR(tip.x(), placePoint.x(), 1e-9);
    EXPECT_NEAR(tip.y(), placePoint.y(), 1e-9);
    EXPECT_EQ(pin->calloutView(), nullptr);

    // 8 points above the middle of the frame, so that the click lands on the pin's upper half.
    QPoint head = pin->frame().center().toPoint() - QPoint(0, 8);
    QTest::mouseClick(surface(), Qt::LeftButton, {}, head);
    QCoreApplication::processEvents();
    ASSERT_NE(pin->calloutView(), nullptr);
    EXPECT_EQ(pin->calloutView()->title(), QStringLiteral("Lake"));
    EXPECT_EQ(pin->calloutView()->subtitle(), QStringLiteral("3 May 2024"));
    // The accessory sits in the callout while that is shown and has no superview once it is
    // hidden, but the pin goes on holding the same object.
    UIView* accessory = pin->leftCalloutAccessoryView();
    ASSERT_NE(accessory, nullptr);
    EXPECT_EQ(accessory->superview(), pin->calloutView());
    EXPECT_DOUBLE_EQ(accessory->frame().height(), MKPinAnnotationView::size - 8);
    // Selection goes with the callout: one annotation while it is shown, none after the second
    // click.
    EXPECT_EQ(map->selectedAnnotations().size(), 1u);
    // The bubble sits above the pin.
    EXPECT_LT(pin->calloutView()->frame().bottom(), pin->bounds().top() + 1);

    // The map moves the pin with it, and the callout with the pin.
    drag({300, 300}, {200, 300});
    // The drag began at (300, 300), below the pin, so it took hold of the map; the place moves the
    // same 100 points left and the callout stays open.
    QPointF moved = map->convertCoordinateToPoint(place->coordinate());
    EXPECT_NEAR(moved.x(), placePoint.x() - 100, 1e-6);
    EXPECT_NE(pin->calloutView(), nullptr);

    // The pin has moved with the map, so the point to click is worked out again.
    head = pin->frame().center().toPoint() - QPoint(0, 8);
    // Past the double-click interval, so that this click is a tap of its own;
    // a fixed time, as the tap's wait for a second one shows no state.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(surface(), Qt::LeftButton, {}, head);
    QCoreApplication::processEvents();
    EXPECT_EQ(pin->calloutView(), nullptr);
    EXPECT_EQ(accessory->superview(), nullptr) << "kept by the pin while hidden";
    EXPECT_TRUE(map->selectedAnnotations().empty());

    // Removing the annotation frees its pin for the next one: the delegate is asked a second time,
    // finds the pin by its identifier and creates none.
    map->removeAnnotation(place);
    auto other = std::make_shared<ImageAnnotation>();
    other->setCoordinate({47.0, 8.0});
    map->addAnnotation(other);
    EXPECT_EQ(delegate.asked, 2);
    EXPECT_EQ(delegate.created, 1);
    EXPECT_EQ(map->viewForAnnotation(other.get()), pin);
    EXPECT_EQ(pin->annotation(), other);
    map->setDelegate(nullptr);
}

// A screen adds its annotation while it loads: the delegate is asked once the
// map has been drawn, not before, and the pin then stands on its place.
TEST_F(MapViewTest, AnAnnotationOfAMapNotYetDrawnGetsItsViewAfterTheFirstDrawing) {
    PinDelegate delegate;
    auto* fresh = new MKMapView(QRectF(0, 0, 600, 400));
    fresh->setWorldMap(nullptr);
    fresh->setDelegate(&delegate);
    ASSERT_TRUE(fresh->setRegion({{47.37, 8.54}, {1, 1}}, false));
    auto place = std::make_shared<ImageAnnotation>();
    place->setCoordinate({47.37, 8.54});
    fresh->addAnnotation(place);
    auto later = std::make_shared<ImageAnnotation>();
    later->setCoordinate({47.0, 8.0});
    fresh->addAnnotation(later);
    // Added and removed before any drawing, so the delegate must never be asked about it; the
    // count of 1 after the drawing shows that.
    fresh->removeAnnotation(later);
    EXPECT_EQ(delegate.asked, 0);
    EXPECT_EQ(fresh->viewForAnnotation(place.get()), nullptr);
    EXPECT_EQ(fresh->annotations().size(), 1u);

    // Takes the fixture's map out of the tree before deleting it, and points map at the new one so
    // that the member does not dangle.
    map->removeFromSuperview();
    delete map;
    map = fresh;
    viewport.rootView()->addSubview(fresh);
    paint();
    // The view is made some time after the drawing rather than within it, so the test waits for
    // it.
    ASSERT_TRUE(test::waitUntil([&] { return fresh->viewForAnnotation(place.get()) != nullptr; }));
    EXPECT_EQ(delegate.asked, 1);
    MKAnnotationView* pin = fresh->viewForAnnotation(place.get());
    EXPECT_EQ(pin->superview(), fresh);
    const QPointF tip = pin->frame().center() + QPointF(0, pin->frame().height() / 2);
    const QPointF placePoint = fresh->convertCoordinateToPoint(place->coordinate());
    EXPECT_NEAR(tip.x(), placePoint.x(), 1e-9);
    EXPECT_NEAR(tip.y(), placePoint.y(), 1e-9);

    // Selecting an annotation not drawn yet makes its view at once.
    auto selected = std::make_shared<ImageAnnotation>();
    selected->setCoordinate({47.1, 8.1});
    auto* unshown = new MKMapView(QRectF(0, 0, 600, 400));
    unshown->setDelegate(&delegate);
    unshown->addAnnotation(selected);
    unshown->selectAnnotation(selected, false);
    ASSERT_NE(unshown->viewForAnnotation(selected.get()), nullptr);
    EXPECT_EQ(unshown->selectedAnnotations().size(), 1u);
    // One question for the place and one for the selected annotation, although the second map was
    // never drawn.
    EXPECT_EQ(delegate.asked, 2);
    delete unshown;
    fresh->setDelegate(nullptr);
}

TEST_F(MapViewTest, AnimatedRegionEndsAtTheTargetAndPinsFollowTheWrap) {
    ASSERT_TRUE(map->setRegion({{-17, 179.9}, {2, 2}}, true));
    // While it moves the region already reads as the target.
    EXPECT_NEAR(map->region().center.longitude, 179.9, 1e-9);
    // Waits on the camera, since the region cannot tell when the movement ends. Both sides are in
    // projected units, hence the tiny tolerance.
    ASSERT_TRUE(test::waitUntil([&] {
        return std::abs(map->camera().center.x() - mercatorPoint({-17, 179.9}).x()) < 1e-12;
    }));
    // A place just across the antimeridian shows east of the centre.
    auto place = std::make_shared<MKPointAnnotation>();
    // 0.2 degrees east of the centre across the antimeridian, though the plain difference of the
    // longitudes is -359.8. At about 191 points a degree it belongs near x = 338, right of the
    // middle at 300.
    place->setCoordinate({-17, -179.9});
    map->addAnnotation(place);
    EXPECT_GT(map->convertCoordinateToPoint(place->coordinate()).x(), 300);
    EXPECT_LT(map->convertCoordinateToPoint(place->coordinate()).x(), 600);
}

}  // namespace
}  // namespace vorla
