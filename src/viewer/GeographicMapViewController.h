#pragma once
// Where the viewed image was taken: a map with one pin at the image's
// capture place, whose callout shows the viewer's title and date texts and a
// small thumbnail. The viewer opens it ("GeographicMap") and sets
// `photoTitle`, `photoSubtitle` and `asset` before its view loads.
//
// The span and the map type the user leaves it with are stored
// ("MapSpanLatitude", "MapSpanLongitude", "MapType") and reused by the next
// one, around its own image. An asset without a usable location (none, or
// not finite or out of range) shows the map without a pin; leaving still
// stores the span. The toolbar shows the map-type control; leaving hides it.
//
// Main thread only; the thumbnail is requested synchronously on it when the
// pin's view is made.

#include "platform/geo/MKMapView.h"
#include "platform/imagemanager/PHImageRequestOptions.h"
#include "platform/photos/PHAsset.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIViewController.h"

#include <QPointer>
#include <QString>

namespace vorla {

class AppDelegate;

class GeographicMapViewController : public UIViewController, public MKMapViewDelegate {
  public:
    static inline const QString storyboardIdentifier = QStringLiteral("GeographicMap");
    static inline const QString annotationIdentifier = QStringLiteral("AnnotationIdentifier");
    // The thumbnail's request, in pixels, and its options (synchronous,
    // exact, opportunistic, network allowed).
    static constexpr int thumbnailSide = 80;
    static PHImageRequestOptions thumbnailOptions();

    // `appDelegate` (whose window turns white on appearing) outlives the
    // screen; none in tests that need no window colour.
    explicit GeographicMapViewController(const AppDelegate* appDelegate);
    ~GeographicMapViewController() override;

    void setPhotoTitle(const QString& title) { photoTitle_ = title; }
    void setPhotoSubtitle(const QString& subtitle) { photoSubtitle_ = subtitle; }
    void setAsset(const PHAsset& asset) { asset_ = asset; }
    const QString& photoTitle() const { return photoTitle_; }
    const QString& photoSubtitle() const { return photoSubtitle_; }
    const PHAsset& asset() const { return asset_; }

    // Outlets, valid once the view is loaded.
    UISegmentedControl* mapTypeControl() const { return mapTypeControl_; }
    MKMapView* mapView() const { return mapView_; }

    // The map-type control's action: applies and stores its index.
    void changedMapType();

    // UIViewController.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // MKMapViewDelegate.
    MKAnnotationView* viewForAnnotation(MKMapView* mapView,
                                        const std::shared_ptr<MKAnnotation>& annotation) override;

  private:
    QImage thumbnail() const;

    const AppDelegate* const appDelegate_;
    QPointer<UISegmentedControl> mapTypeControl_;
    // Watched: the page, and the map with it, may go before the screen.
    QPointer<MKMapView> mapView_;
    QPointer<UIBarButtonItem> gotoMapButton_;
    QString photoTitle_;
    QString photoSubtitle_;
    PHAsset asset_;
    // The region around the image until the screen is on screen: the page
    // takes its final size (and the toolbar its room) after the view loads.
    std::optional<MKCoordinateRegion> initialRegion_;
};

}  // namespace vorla
