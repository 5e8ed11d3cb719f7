// The normalisation: after movement the window follows the whole cells the
// pan covers and the zoom is brought back into its band, on the serial
// normalising queue, newer requests cancelling the waiting ones.
#include "mapscreen/MapViewController.h"

#include "mapview/MapView.h"
#include "model/MapViewSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>

namespace vorla {

void MapViewController::normalizeMapView(bool redraw, bool reapplyTransform) {
    if (!mapView_)
        return;
    const GridSize size = viewMapSizeForScreen();
    const MapResolutionSizes sizes = MapViewSettings::sizes();
    const double zoom = mapView_->zoom();
    if (size != window().viewMapMaxSize || zoom >= sizes.highZoom || zoom < sizes.lowZoom) {
        debugLog("normalizeMapView: the whole window will be redrawn");
        // The coming item redraws everything: a drawing still running is wasted.
        mapView_->abortImageFetching.store(true);
    }
    auto item = std::make_shared<DispatchWorkItem>(
        [this, redraw, reapplyTransform] { performNormalization(redraw, reapplyTransform); });
    enqueueNormalizingWorkItem(std::move(item));
}

void MapViewController::setInputBlocked(bool blocked) {
    for (UIGestureRecognizer* recognizer :
         {static_cast<UIGestureRecognizer*>(panGestureRecognizer_),
          static_cast<UIGestureRecognizer*>(doublePanGestureRecognizer_),
          static_cast<UIGestureRecognizer*>(pinchGestureRecognizer_)}) {
        if (recognizer)
            recognizer->setEnabled(!blocked);
    }
    keyBoardCommandsEnabled_.store(!blocked);
    mouseEnabled_.store(!blocked);
}

void MapViewController::enqueueNormalizingWorkItem(std::shared_ptr<DispatchWorkItem> item) {
    const QPointF offset = mapView_->offset();
    const double factor = MapViewSettings::sizes().normalizeBlockingFactor;
    const bool block = std::abs(offset.x()) > screenWidth() * factor ||
                       std::abs(offset.y()) > screenHeight() * factor;
    if (block)
        setInputBlocked(true);
    for (const auto& waiting : normalizingWorkItems_)
        waiting->cancel();
    normalizingWorkItems_.assign(1, item);
    normalizingQueue_->async(item);
    if (block && activityIndicator_)
        activityIndicator_->startAnimating();
}

void MapViewController::performNormalization(bool redraw, bool reapplyTransform) {
    {
        MapWindow::Edit window = mapWindow_.edit();
        mapView_->abortImageFetching.store(false);
        const GridPosition shift = mapView_->cellShift();
        const GridSize size = viewMapSizeForScreen();
        window.moveCentre({-shift.x, -shift.y});
        const MapResolutionSizes sizes = MapViewSettings::sizes();
        const double zoom = mapView_->zoom();
        if (size == window.maxSize() && sizes.lowZoom <= zoom && zoom < sizes.highZoom) {
            if (shift.x != 0 || shift.y != 0 || redraw) {
                fillViewMap(window);
                mapView_->translateMapBy(shift.x, shift.y);
            } else if (reapplyTransform) {
                MapView* view = mapView_;
                DispatchQueue::main().async([view] { view->applyTransform(); });
            }
        } else {
            debugLog("performNormalization: new window size or zoom band");
            const ZoomBand band = zoomBand(zoom, sizes.lowZoom, sizes.highZoom);
            if (band.factor != 1) {
                MapView* view = mapView_;
                DispatchQueue::main().sync(
                    [view, band] { view->adjustScale(band.factor, band.zoom); });
            }
            window.setMaxSize(size);
            fillViewMap(window);
            debugLog(QStringLiteral("performNormalization: cells %1, window %2 x %3")
                         .arg(mapView_->imageSize().width())
                         .arg(size.width)
                         .arg(size.height));
            mapView_->dropBackingImage();
            mapView_->translateMapBy(shift.x, shift.y);
        }
        if (mapView_->abortImageFetching.load()) {
            // The drawing was stopped and the offset kept its shift: the
            // centre goes back, and the window is cut around it again, so
            // that window, image and offset agree as before.
            window.moveCentre(shift);
            fillViewMap(window);
        }
        window.publish();
    }
    enableInputAfterNormalizing();
}

void MapViewController::enableInputAfterNormalizing() {
    DispatchQueue::main().async([this] {
        if (!normalizingWorkItems_.empty())
            normalizingWorkItems_.erase(normalizingWorkItems_.begin());
        if (isMessageBoxHidden())
            setInputBlocked(false);
    });
}

void MapViewController::waitForNormalizingQueue() {
    if (!DispatchQueue::isMainThread()) {
        normalizingQueue_->sync([] {});
        return;
    }
    // A normalisation may wait for the main queue (the scale adjustment), so
    // the main thread keeps turning its loop while it waits.
    auto done = std::make_shared<std::atomic<bool>>(false);
    normalizingQueue_->async([done] { done->store(true); });
    while (!done->load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace vorla
