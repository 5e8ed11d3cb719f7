#pragma once
// The view of the map screen that shows the image map. It holds the
// view-map window `map` (a piece of the sorted global map that the map
// screen cuts out and hands over), draws it into one backing image and shows
// that image through a layer transform of pan offset, zoom, tilt about the
// horizontal axis and perspective, with the background mini-map behind it in
// the plane of the tilted map.
//
// What the map screen builds on:
// - MapViewHost (MapViewHost.h) is the interface the map screen's
//   controller implements; the view holds it weakly (setViewController).
// - The backing image is replaced by the drawings and dropped only through
//   dropBackingImage, which takes drawingSemaphore; nobody else touches it.
// - viewToMapPoint and mapToViewPoint (MapGeometry.h) are the one
//   view-to-map projection: the zoom observer uses it, and so does the map
//   screen's pinch and tap handling, with usedAngle, zoom and fixedOffestY
//   read from here.
//
// Threading contract:
// - The view, its layer and the background view are touched on the main
//   thread only: applyTransform, resetView, limitAngle's application,
//   adjustScale, updateBackgroundTransform, drawBackground and the
//   presentations run there; assignments of offset and zoom made on other
//   threads apply the transform with the next application on the main thread.
// - geometryMutex_, a leaf lock, guards offset, zoom, angle, usedAngle,
//   fixedOffestY, imageSize, border, imageFetchSize, backingImageScale,
//   mapTransform3D, zoomCenterInSuperview, the window `map`,
//   mapOffestInGlobalMap, the host reference and the cache dictionary. It
//   is held for short steps only, never while drawing, calling the host,
//   waiting or touching a view.
// - drawingSemaphore (value 1) guards backingImage, backingImageSize, the
//   window the image was drawn from and the spare image (the one the last
//   drawing replaced, which the next drawing draws into); it is held for the swap of a finished
//   image, each presentation, adjustScale and dropBackingImage, never while
//   cells are drawn, and nobody waits for it while holding another lock here.
// - drawMap and translateMapBy draw on the caller's thread (the map screen's
//   normalizing queue, its map building worker, or the main thread). A
//   drawing takes the window and the geometry as one snapshot at its start;
//   the offset change of a translation is one read-modify-write at its step,
//   so pans made while it drew are kept. Presentations are queued to the
//   main queue asynchronously: a drawing never waits for the main thread.
// - abortImageFetching is atomic; the cell loop reads it before every cell.
// - The host (the map screen) is held weakly; its thread rules are in
//   MapViewHost.h.
// - visibleMapOffestInGlobalMap, visibleMapSize, selectedPosition,
//   backgroundMapOffset and suppressRendering belong to the main thread.

#include "mapview/ImageCacheLocalId.h"
#include "mapview/MapDrawing.h"
#include "mapview/MapGeometry.h"
#include "mapview/MapViewHost.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/ui/CATransform3D.h"
#include "platform/ui/UIView.h"
#include "sorting/Map.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace vorla {

class AppDelegate;
class ImageInfo;

class MapView : public UIView {
  public:
    // The map screen's storyboard entry: every field at its initial value,
    // the drawing scale limited, the resolution setting read again and its
    // size set applied, the transform computed. `delegate` (the map screen's,
    // or none) holds the records the image caches are made from.
    explicit MapView(AppDelegate* delegate = nullptr);
    ~MapView() override;

    // Geometry. The cell rectangles and the map size follow imageSize and
    // border; view coordinates are backing-image points at the current
    // imageSize (bounds (0, 0, backingImageSize x backingImageScale)).
    virtual QSizeF mapSize() const;
    // fixedOffestY for a view of `height` (absent: the map screen's view
    // height); 0 without the horizon adjustment or without the map screen.
    virtual void updateFixedOffsetY(std::optional<double> height = std::nullopt);
    // Places the view (centre = the map screen's view centre moved down by
    // fixedOffestY), its layer transform (mapTransform3D after the pan
    // translation) and the mini-map's. Main thread; nothing while rendering is
    // suppressed.
    virtual void applyTransform();
    virtual QPointF offset() const;
    // Stores the pan offset, then applies the transform when on the main thread.
    virtual void setOffset(QPointF offset);
    // Adds to the offset in one step (the map screen's pans and inertia).
    void moveOffsetBy(QPointF delta);
    // usedAngle (the tilt faded out for large cells) and mapTransform3D.
    virtual void updateTransform();
    // Tilt 25 (limited), zoom initialZoom undoing the scale adjustments and
    // floored (setFlooredZoom), offset (0, 0) when `resetOffset`; shown over 0.5 s
    // (at once when not `animated`); then, with `normalizeAfterReset`, the map
    // screen normalizes and the mini-map shows again. Main thread; nothing
    // without the map screen.
    virtual void resetView(bool normalizeAfterReset, bool resetOffset, bool animated);
    // The whole cells the pan offset covers (see cellShift in MapGeometry.h).
    virtual GridPosition cellShift() const;
    // Draws the window shifted by (dx, dy) cells from the previous backing
    // image, only the uncovered strips anew (all of it without a previous
    // image); returns the shift in points. An abort keeps the old image.
    virtual QPointF translateBackingImageBy(long long dx, long long dy);
    // Redraws the whole window; the presentation follows on the main queue.
    // An abort keeps the old image on screen and queues nothing.
    virtual void drawMap();
    // The map screen moved the window so that the record at (x, y) is now at
    // (x + dx, y + dy): the image is shifted to match, the offset takes the
    // shift off, and the presentation follows on the main queue. An abort
    // (or a backing image that cannot be had) changes nothing.
    void translateMapBy(long long dx, long long dy);
    // Draws the cells of `range` into `painter`; false when aborted.
    virtual bool drawImages(QPainter& painter, const MapDrawingSnapshot& snapshot, CellRange range);
    // One cell at `position`: its thumbnail, the grey, or nothing.
    void drawCell(QPainter& painter, const MapDrawingSnapshot& snapshot, QPointF position,
                  GridPosition cell);
    // Rescales the geometry by `factor` (a power of two) with the zoom set to
    // `newZoom`, so that the picture on screen stays; the layer stretches the
    // backing image until it is redrawn. Main thread.
    void adjustScale(double factor, double newZoom);
    // backgroundMapOffset and the mini-map's place. Main thread.
    virtual void updateBackgroundTransform();
    // Draws the mini-map of the global map into the background view (or
    // hides it when the mini-map is off). Main thread.
    virtual void drawBackground();
    // The thumbnail of window cell (x, y) at a fetch scale (1 normally).
    virtual std::optional<QImage> imageForCell(const MapDrawingSnapshot& snapshot, long long x,
                                               long long y, double scale);
    // The image record under selectedPosition in the window on screen.
    virtual std::shared_ptr<ImageInfo> infoOfSelectedImage();
    // The thumbnail caches of the size set, unless caching is off or there
    // is no application delegate; existing caches stay.
    virtual void createImageCaches();
    // Empties every cache (waiting on each in turn); the caches stay.
    virtual void clearImageCache();
    // Clamps the tilt angle by the settings and applies it.
    void limitAngle();
    // Runs the zoom observer for a change from `oldZoom`: keeps the map point
    // under zoomCenterInSuperview in place while zooming, clamps the zoom,
    // updates the transform, the horizon and imageFetchSize, and applies
    // the transform on the main thread. Beyond the horizon (no map point
    // under the centre, at the old or the new zoom) the pan is left alone.
    void zoomDidChange(double oldZoom);

    // The fields (see the threading contract).
    std::shared_ptr<MapViewHost> viewController() const;
    void setViewController(std::weak_ptr<MapViewHost> host);
    void setBackgroundView(UIView* view) { backgroundView_ = view; }
    QPointF backgroundMapOffset() const { return backgroundMapOffset_; }
    ImageCacheDictionary imageCache() const;

    QSizeF imageSize() const;
    QSizeF imageFetchSize() const;
    void setImageFetchSize(QSizeF size);
    double border() const;
    DispatchSemaphore drawingSemaphore{1};
    std::atomic<bool> abortImageFetching{false};
    // The window and the global cell at its top-left, set together.
    Map map() const;
    void setMap(Map map, GridPosition mapOffestInGlobalMap);
    GridPosition mapOffestInGlobalMap() const;
    GridPosition visibleMapOffestInGlobalMap() const { return visibleMapOffestInGlobalMap_; }
    GridSize visibleMapSize() const { return visibleMapSize_; }
    // The rendered window; reading and dropping take drawingSemaphore.
    std::optional<QImage> backingImage();
    void dropBackingImage();
    QSizeF backingImageSize();
    double backingImageScale() const;
    void setBackingImageScale(double scale);
    double fixedOffestY() const;
    bool suppressRendering = false;
    double angle() const;
    void setAngle(double angle);
    QPointF zoomCenterInSuperview() const;
    void setZoomCenterInSuperview(QPointF centre);
    std::atomic<bool> isZooming{false};
    double zoom() const;
    // Stores the zoom and runs the zoom observer with the previous value.
    void setZoom(double zoom);
    // The zoom floor, the one rule every zoom change of the map screen goes
    // through (its keys, wheel and pinch, a new map or screen size, the
    // reset): the least zoom at which the map still covers the screen, the
    // map screen's minimumZoom for the current cells (imageSize width +
    // border); 0 without the map screen. Any thread.
    double zoomFloor() const;
    // setZoom with `zoom` raised to the floor when it is below it.
    void setFlooredZoom(double zoom);
    // Raises the zoom to the floor when it is below it (after the map or the
    // screen changed); whether it did.
    bool raiseZoomToFloor();
    QPointF selectedPosition{-1, -1};
    double usedAngle() const;
    static constexpr double perspectiveDistortion = vorla::perspectiveDistortion;

    // What a drawing starts from: the window, the geometry and the settings
    // as they are now.
    MapDrawingSnapshot drawingSnapshot() const;

  private:
    struct DrawnWindow {
        GridPosition offsetInGlobalMap;
        GridSize size;
    };

    // The part of the zoom observer and the tilt limit that runs under the
    // geometry lock; `height` is the host's view height, fetched before.
    void updateTransformLocked();
    void updateFixedOffsetYLocked(std::optional<double> height);
    std::optional<double> hostViewHeight() const;
    // The shifted drawing and its swap; none when aborted or without a
    // context.
    std::optional<QPointF> drawTranslated(long long dx, long long dy);
    void storeBackingImage(DrawnMap drawn, const MapDrawingSnapshot& snapshot);
    // The buffer for the next drawing (the image the last one replaced), and
    // its return after an abort.
    QImage takeSpareImage();
    void keepSpareImage(QImage image);
    void presentFullRedraw();
    void presentTranslation();
    // Presentation steps 1 to 4, under drawingSemaphore.
    void showBackingImage();
    // Shows the mini-map as bands around the part the shown image hides, or
    // in one piece in the background view's layer (see the .cpp).
    void updateMiniMapBands(QSizeF pitch);
    void hideMiniMapBands();
    CATransform3D layerTransform() const;

    std::weak_ptr<MapViewHost> viewController_;  // guarded by geometryMutex_
    QPointer<UIView> backgroundView_;
    // One copy of the mini-map (main thread); the background view's layer and
    // the bands repeat it over the tiled picture of miniMapSize_ pixels.
    QImage miniMap_;
    QSize miniMapSize_;                             // main thread
    std::array<QPointer<UIView>, 4> miniMapBands_;  // main thread; subviews of backgroundView_
    QPointF backgroundMapOffset_{0, 0};
    ImageCacheDictionary imageCache_;  // guarded by geometryMutex_
    AppDelegate* appDelegate_ = nullptr;
    QSizeF imageSize_;                                                // guarded by geometryMutex_
    QSizeF imageFetchSize_;                                           // guarded by geometryMutex_
    double border_ = 0;                                               // guarded by geometryMutex_
    CATransform3D mapTransform3D_ = CATransform3DIdentity;            // guarded by geometryMutex_
    std::shared_ptr<const Map> map_ = std::make_shared<const Map>();  // guarded by geometryMutex_
    GridPosition mapOffestInGlobalMap_;                               // guarded by geometryMutex_
    GridPosition visibleMapOffestInGlobalMap_;
    GridSize visibleMapSize_;
    std::optional<QImage> backingImage_;   // guarded by drawingSemaphore
    QImage spareImage_;                    // guarded by drawingSemaphore
    QSizeF backingImageSize_{0, 0};        // guarded by drawingSemaphore
    DrawnWindow drawnWindow_;              // guarded by drawingSemaphore
    double backingImageScale_ = 1;         // guarded by geometryMutex_
    double fixedOffestY_ = 0;              // guarded by geometryMutex_
    double angle_ = 25;                    // guarded by geometryMutex_
    QPointF zoomCenterInSuperview_{0, 0};  // guarded by geometryMutex_
    double zoom_ = 0;                      // guarded by geometryMutex_
    QPointF offset_{0, 0};                 // guarded by geometryMutex_
    double usedAngle_ = 25;                // guarded by geometryMutex_
    mutable std::mutex geometryMutex_;
};

}  // namespace vorla
