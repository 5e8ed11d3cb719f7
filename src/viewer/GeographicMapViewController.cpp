/*
 * Shows where one photo was taken, as a pin on a map with a thumbnail in its callout. loadView
 * creates the map and its controls, which the later steps use without a null check, so it has to
 * run first. viewDidLoad then places the pin and the region, and layout fits that region again
 * when the map's size changes. The map type and the visible span live in ViewerSettings, so they
 * carry over from one showing of the page to the next.
 */
#include "viewer/GeographicMapViewController.h"

#include "model/AppDelegate.h"
#include "model/CollectionSelection.h"
#include "model/ViewerSettings.h"
#include "navigation/BarStyle.h"
#include "navigation/HelpAction.h"
#include "platform/geo/MKPinAnnotationView.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISegmentedControl.h"
#include "viewer/ImageAnnotation.h"

namespace vorla {

namespace {

const QString unwindToMapSegue = QStringLiteral("unwindToMap");
constexpr double controlWidth = 280;
constexpr double controlHeight = 30;
// The thumbnail sits inside the callout, this much less than the pin high.
constexpr double accessoryInset = 8;

}  // namespace

GeographicMapViewController::GeographicMapViewController(const AppDelegate* appDelegate)
    : appDelegate_(appDelegate) {
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
}

GeographicMapViewController::~GeographicMapViewController() {
    // The map calls back through a plain pointer to this controller, so the link is cut before the
    // controller goes. The map is null when the view was never loaded.
    if (mapView_ != nullptr)
        mapView_->setDelegate(nullptr);
}

void GeographicMapViewController::loadView() {
    UIViewController::loadView();
    mapView_ = new MKMapView(view()->bounds());
    // Set before any annotation is added, so that viewForAnnotation is there to supply the pin.
    mapView_->setDelegate(this);
    view()->addSubview(mapView_);

    // The order of the segments matters: the selected index is itself the number stored in the
    // settings and given to mapTypeFromInt. Choosing Satellite stores 1.
    auto* control = new UISegmentedControl({NSLocalizedString(QStringLiteral("Standard")),
                                            NSLocalizedString(QStringLiteral("Satellite")),
                                            NSLocalizedString(QStringLiteral("Hybrid"))},
                                           QRectF(0, 0, controlWidth, controlHeight));
    control->addAction(UIControlEvents::valueChanged, [this](QObject*) { changedMapType(); });
    mapTypeControl_ = control;
    auto* controlItem = new UIBarButtonItem(QString(), this);
    controlItem->setCustomView(control);
    // The flexible spaces on both sides share the spare width equally and so centre the control.
    setToolbarItems({new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace, this), controlItem,
                     new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace, this)});

    gotoMapButton_ = new UIBarButtonItem(NSLocalizedString(QStringLiteral("Map")), this);
    gotoMapButton_->setTarget([this](QObject*) { performSegue(unwindToMapSegue, this); });
    navigationItem().setRightBarButtonItem(gotoMapButton_);
}

void GeographicMapViewController::viewDidLoad() {
    const double latitudeSpan = ViewerSettings::mapSpanLatitude();
    const double longitudeSpan = ViewerSettings::mapSpanLongitude();
    const std::optional<GeoLocation>& location = asset_.location();
    // Without a location the map stays without a pin, and initialRegion_ stays empty, so layout
    // leaves the region alone.
    if (!location)
        return;
    const CLLocationCoordinate2D coordinate =
        CLLocationCoordinate2DMake(location->latitude, location->longitude);
    // A damaged catalog entry may hold NaN or out-of-range degrees: that is
    // no place to show.
    if (!CLLocationCoordinate2DIsValid(coordinate))
        return;
    mapView_->addAnnotation(
        std::make_shared<ImageAnnotation>(photoTitle_, photoSubtitle_, coordinate));
    const MKCoordinateRegion region =
        MKCoordinateRegionMake(coordinate, MKCoordinateSpanMake(latitudeSpan, longitudeSpan));
    mapView_->setRegion(mapView_->regionThatFits(region), true);
    // The region is kept as it was before fitting, since the fit depends on the map's size and has
    // to be worked out afresh from the stored span for a new one.
    initialRegion_ = region;
}

void GeographicMapViewController::viewWillAppear(bool animated) {
    // Checked on each appearance, as the selection may have changed while the page was away.
    if (gotoMapButton_ != nullptr)
        gotoMapButton_->setEnabled(CollectionSelection::hasSelectedCollections());
    applyBarStyle(*this, standardBarLook(UINavigationItemLargeTitleDisplayMode::never));
    if (UINavigationController* navigation = navigationController())
        navigation->setToolbarHidden(false, animated);
    // One stored number sets both the map and the control, so the selected segment agrees with the
    // type shown.
    const int type = static_cast<int>(ViewerSettings::mapType());
    mapView_->setMapType(mapTypeFromInt(type));
    mapTypeControl_->setSelectedSegmentIndex(type);
}

void GeographicMapViewController::viewDidAppear(bool) {
    whiteWindow(appDelegate_);
}

void GeographicMapViewController::viewWillDisappear(bool animated) {
    if (UINavigationController* navigation = navigationController())
        navigation->setToolbarHidden(true, animated);
    // Takes the span as the map now shows it, including the user's zooming; the next viewDidLoad
    // builds its region from it.
    const MKCoordinateSpan span = mapView_->region().span;
    ViewerSettings::setMapSpan(span.latitudeDelta, span.longitudeDelta);
}

void GeographicMapViewController::viewDidLayoutSubviews() {
    // Read before the frame is set, so that only a real change of size refits the region. A layout
    // pass at the same size keeps the place the user has moved to, while a new size returns to the
    // photo.
    const QSizeF before = mapView_->bounds().size();
    mapView_->setFrame(view()->bounds());
    // Fitted to the size the view had when it loaded, the region would show
    // more or less than the stored span once the page has its own size.
    if (initialRegion_ && mapView_->bounds().size() != before)
        mapView_->setRegion(mapView_->regionThatFits(*initialRegion_), false);
}

void GeographicMapViewController::changedMapType() {
    const int index = mapTypeControl_->selectedSegmentIndex();
    ViewerSettings::setMapType(index);
    mapView_->setMapType(mapTypeFromInt(index));
}

MKAnnotationView* GeographicMapViewController::viewForAnnotation(
    MKMapView* mapView, const std::shared_ptr<MKAnnotation>& annotation) {
    // For an annotation of another kind, null leaves the choice of view to the map.
    if (dynamic_cast<const ImageAnnotation*>(annotation.get()) == nullptr)
        return nullptr;
    // A reused pin already has its thumbnail and callout from the set-up below.
    if (MKAnnotationView* reused = mapView->dequeueReusableAnnotationView(annotationIdentifier))
        return reused;
    auto* pin = new MKPinAnnotationView(annotation, annotationIdentifier);
    auto* accessory = new UIImageView(thumbnail());
    // The thumbnail is square, its side taken from the pin's height: a pin 40 high gives 32.
    const double side = pin->frame().height() - accessoryInset;
    accessory->setFrame(QRectF(accessory->frame().topLeft(), QSizeF(side, side)));
    pin->setLeftCalloutAccessoryView(accessory);
    pin->setCanShowCallout(true);
    return pin;
}

PHImageRequestOptions GeographicMapViewController::thumbnailOptions() {
    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::exact;
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::opportunistic;
    // The request must finish before requestImage returns, because thumbnail() hands its handler a
    // reference to a local variable and returns that variable straight afterwards. With network
    // access allowed, the caller also waits for any download.
    options.synchronous = true;
    options.networkAccessAllowed = true;
    return options;
}

// Returns a null image when the request delivers none.
QImage GeographicMapViewController::thumbnail() const {
    const PHImageRequestOptions options = thumbnailOptions();
    QImage result;
    const double scale = UIScreen::main().scale();
    PHImageManager::defaultManager().requestImage(
        asset_, QSize(thumbnailSide, thumbnailSide), PHImageContentMode::aspectFill, options,
        [&result, scale](const QImage& image, const QVariantMap&) {
            if (image.isNull())
                return;
            result = image;
            // Marks the pixels as belonging to a dense screen: at a scale of 2, an image 80 pixels
            // wide measures 40 points.
            result.setDevicePixelRatio(scale);
        });
    return result;
}

}  // namespace vorla
