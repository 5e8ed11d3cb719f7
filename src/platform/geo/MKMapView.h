#pragma once
// The geographic map: a view of the view tree that draws the offline world
// map (WorldMap.h, MapRenderer.h) in Web Mercator and marks annotations on
// it.
//
// Region: `region()` is what the view shows (always fitted to its aspect);
// `setRegion` shows a region fitted the same way (`regionThatFits`), at once
// or animated over 0.3 s, and refuses (returns false, changes nothing) a
// region with a non-finite centre or a span that is not finite and above 0.
// A region set before the view has a size is kept until it has one.
// Longitudes wrap; the zoom stops at 0.002° along the shorter side and at the
// whole world across (MapCamera.h).
//
// Input, while the view is on screen: a drag moves the map, a pinch and the
// wheel zoom about the pointer (a touchpad's two-finger scroll moves it, with
// Ctrl it zooms), a double click zooms in about the click, + and - zoom
// about the middle (Shift + Ctrl leaves them to others). A click on an
// annotation's view toggles its callout.
//
// Annotations: the delegate's `viewForAnnotation` gives each annotation's
// view (none: an MKPinAnnotationView), asked when the annotation is added to
// a map that has been drawn, or else right after the map's first drawing
// (until then `viewForAnnotation(annotation)` gives none; selecting it makes
// it at once); views of removed annotations wait for
// `dequeueReusableAnnotationView`. The views are subviews of the map view,
// moved with it.
//
// Drawing: the map is drawn into a cached image a margin larger than the
// view; a drag moves that image and the map is drawn again only when the
// drag leaves the margin, when the zoom, the type or the size changes, and
// shortly after the map comes to rest off the image's middle; it has the
// display's pixel density. Without a world map (missing or damaged
// resource), sea, graticule and pins.
//
// The delegate hears of each region change that stands alone and of the end
// of each drag and pinch (not of their every step).
//
// Main thread only.

#include "platform/geo/MKCoordinateRegion.h"
#include "platform/geo/MKMapType.h"
#include "platform/geo/MapCamera.h"
#include "platform/ui/UIView.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace vorla {

class MKAnnotation;
class MKAnnotationView;
class MKMapView;
class UIViewport;
class WorldMap;

class MKMapViewDelegate {
  public:
    virtual ~MKMapViewDelegate() = default;
    // The view that marks `annotation`; none for the map's own pin.
    virtual MKAnnotationView* viewForAnnotation(MKMapView* mapView,
                                                const std::shared_ptr<MKAnnotation>& annotation) {
        (void)mapView;
        (void)annotation;
        return nullptr;
    }
    virtual void regionDidChangeAnimated(MKMapView* mapView, bool animated) {
        (void)mapView;
        (void)animated;
    }
};

class MKMapView : public UIView {
  public:
    static constexpr double animationDuration = 0.3;
    // How far past the view the cached image reaches on each side.
    static constexpr double cacheMargin = 256;

    explicit MKMapView(const QRectF& frame = QRectF());
    ~MKMapView() override;

    MKMapViewDelegate* delegate() const { return delegate_; }
    void setDelegate(MKMapViewDelegate* delegate) { delegate_ = delegate; }

    MKMapType mapType() const { return mapType_; }
    void setMapType(MKMapType type);

    MKCoordinateRegion region() const;
    bool setRegion(const MKCoordinateRegion& region, bool animated);
    MKCoordinateRegion regionThatFits(const MKCoordinateRegion& region) const;
    CLLocationCoordinate2D centerCoordinate() const;

    // Zooms by `factor` (above 1 in) about `anchor` (view points).
    void zoom(double factor, const QPointF& anchor);

    void addAnnotation(std::shared_ptr<MKAnnotation> annotation);
    void removeAnnotation(const std::shared_ptr<MKAnnotation>& annotation);
    std::vector<std::shared_ptr<MKAnnotation>> annotations() const;
    MKAnnotationView* viewForAnnotation(const MKAnnotation* annotation) const;
    // A view of a removed annotation with this identifier, handed to the
    // caller (who adds it back through viewForAnnotation); none when there is
    // none.
    MKAnnotationView* dequeueReusableAnnotationView(const QString& reuseIdentifier);
    void selectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool animated);
    void deselectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool animated);
    std::vector<std::shared_ptr<MKAnnotation>> selectedAnnotations() const;

    QPointF convertCoordinateToPoint(const CLLocationCoordinate2D& coordinate) const;
    CLLocationCoordinate2D convertPointToCoordinate(const QPointF& point) const;

    // The world map drawn (by default the program's resource); none draws
    // sea, graticule and pins.
    void setWorldMap(std::shared_ptr<const WorldMap> map);
    const MapCamera& camera() const { return camera_; }
    // How often the map has been drawn into its cached image.
    int renderCount() const { return renderCount_; }

    void setBounds(const QRectF& bounds) override;
    void setFrame(const QRectF& frame) override;
    void layoutSubviews() override;
    void draw(QPainter& painter, const QRectF& rect) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        std::shared_ptr<MKAnnotation> annotation;
        MKAnnotationView* view = nullptr;
    };

    // `finished`: the change ends a gesture or stands alone, and the
    // delegate hears of it.
    void setCamera(const MapCamera& camera, bool animated = false, bool finished = true);
    void applySize(const QSizeF& oldSize);
    // The delegate's (or the default) view of an annotation of the map,
    // added and placed; none when the annotation went meanwhile.
    MKAnnotationView* makeView(const std::shared_ptr<MKAnnotation>& annotation);
    void makeMissingViews();
    void layoutAnnotationViews();
    void placeView(MKAnnotationView* view) const;
    void listenToViewport();
    bool takesEventAt(const QPointF& viewportPoint) const;
    bool cacheCovers() const;
    void renderCache();
    QPointF cacheOffset() const;
    void stopAnimation();

    MKMapViewDelegate* delegate_ = nullptr;
    MKMapType mapType_ = MKMapType::standard;
    MapCamera camera_;
    std::optional<MKCoordinateRegion> pendingRegion_;
    std::optional<MapCamera> animationTarget_;
    std::unique_ptr<QVariantAnimation> animation_;

    // An entry's view is none until it is made (see addAnnotation).
    std::vector<Entry> entries_;
    bool viewsPending_ = false;
    std::multimap<QString, std::unique_ptr<MKAnnotationView>> reusable_;

    std::shared_ptr<const WorldMap> worldMap_;
    bool worldMapChosen_ = false;

    QImage cache_;
    MapCamera cacheCamera_;
    QSizeF cacheSize_;
    MKMapType cacheType_ = MKMapType::standard;
    bool cacheValid_ = false;
    double pixelRatio_ = 1;
    int renderCount_ = 0;
    QTimer recentreTimer_;

    QPointer<UIViewport> listenedViewport_;
    QPointer<QWidget> listenedSurface_;
    MapCamera panStart_;
    MapCamera pinchStart_;
};

}  // namespace vorla
