// The geographic map in its three types, over central Europe, with a pin
// whose callout is open (a drawn thumbnail at its left).
#include "GalleryPage.h"

#include "platform/geo/MKAnnotation.h"
#include "platform/geo/MKMapView.h"
#include "platform/geo/MKPinAnnotationView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewport.h"

#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>

namespace {

// Draws a small landscape, so the callout needs no picture file.
QImage thumbnail(int side) {
    // The pixels start out uninitialised; the opaque gradient below covers the whole image, so no
    // clearing is needed.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, side);
    sky.setColorAt(0, QColor(110, 170, 230));
    sky.setColorAt(0.6, QColor(200, 225, 240));
    // Almost touching the stop before it, which turns the gradient into a hard horizon at about
    // 0.6 of the height. The hill's base lies at 0.61 to stand on that line.
    sky.setColorAt(0.61, QColor(40, 110, 150));
    sky.setColorAt(1, QColor(20, 70, 110));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(70, 90, 70));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF({QPointF(0, side * 0.61), QPointF(side * 0.35, side * 0.3),
                                   QPointF(side * 0.7, side * 0.61)}));
    return image;
}

class PinDelegate : public vorla::MKMapViewDelegate {
  public:
    // Makes a new pin view on each call; the identifier is passed on, but no earlier view is
    // looked up for reuse.
    vorla::MKAnnotationView* viewForAnnotation(
        vorla::MKMapView*, const std::shared_ptr<vorla::MKAnnotation>& annotation) override {
        auto* pin =
            new vorla::MKPinAnnotationView(annotation, QStringLiteral("AnnotationIdentifier"));
        pin->setCanShowCallout(true);
        // The thumbnail is a square 8 less than the pin view's height. The view's frame keeps the
        // fraction, while the image is cut to whole pixels.
        double side = pin->frame().height() - 8;
        auto* image = new vorla::UIImageView(QRectF(0, 0, side, side));
        image->setImage(thumbnail(static_cast<int>(side)));
        pin->setLeftCalloutAccessoryView(image);
        return pin;
    }
};

// Builds the same scene for all three pages; only the map type differs.
void buildMapPage(vorla::gallery::PageContext& context, vorla::MKMapType type) {
    using namespace vorla;
    auto* viewport = new UIViewport;
    context.window->setCentralWidget(viewport);
    // The map is the root view, which always fills the window.
    auto* map = new MKMapView(QRectF(0, 0, 1280, 800));
    viewport->setRootView(map);
    static PinDelegate delegate;
    // Set before the annotation is added, so that the map can get its pin view from this delegate.
    // It is static to outlive the builder.
    map->setDelegate(&delegate);
    map->setMapType(type);
    // Centre, then span in degrees: 14 by 14 around 47 north, 9 east asks for latitudes 40 to 54
    // and longitudes 2 to 16. The pin at 47.37, 8.54 falls close to the middle.
    map->setRegion({{47.0, 9.0}, {14, 14}}, false);
    auto place = std::make_shared<MKPointAnnotation>();
    place->setCoordinate({47.37, 8.54});
    place->setTitle(QStringLiteral("IMG_2041.HEIC"));
    place->setSubtitle(QStringLiteral("Wednesday, 12 June 2024 at 18:42"));
    map->addAnnotation(place);
    // Opens the callout, so it has to follow addAnnotation. It relies on the delegate having
    // allowed callouts for the pin.
    map->selectAnnotation(place, false);
    // The page owns its annotation for the window's life.
    static std::shared_ptr<MKAnnotation> kept;
    // One slot is enough, since the gallery builds a single page per run.
    kept = place;
}

}  // namespace

// The macro names its variable after the source line, so several pages can register in one file as
// long as each use has its own line.
VORLA_GALLERY_PAGE("map-standard", [](vorla::gallery::PageContext& context) {
    buildMapPage(context, vorla::MKMapType::standard);
});
VORLA_GALLERY_PAGE("map-satellite", [](vorla::gallery::PageContext& context) {
    buildMapPage(context, vorla::MKMapType::satellite);
});
VORLA_GALLERY_PAGE("map-hybrid", [](vorla::gallery::PageContext& context) {
    buildMapPage(context, vorla::MKMapType::hybrid);
});
