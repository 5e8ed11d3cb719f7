// The map's input: gestures (drag, two-finger tilt, pinch, click, long
// press, hover), the wheel as the event adapter reports it, and the keyboard
// and menu actions. Everything here runs on the main thread and only changes
// the map view's offset, zoom and tilt before asking for a normalisation.
#include "mapscreen/MapViewController.h"

#include "mapscreen/UsageOverlayView.h"
#include "mapview/MapView.h"
#include "model/AppController.h"
#include "model/ImageInfo.h"
#include "model/ScreenEntries.h"
#include "model/Settings.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/UIHoverGestureRecognizer.h"
#include "platform/ui/UILongPressGestureRecognizer.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIView.h"

#include <cmath>

namespace vorla {

namespace {

constexpr double zoomStep = 1.2;
constexpr double tiltStep = 2;
constexpr double inertiaInterval = 0.03;
constexpr double inertiaStartSpeed = 5 / inertiaInterval;
constexpr double inertiaStopSpeed = 2 / inertiaInterval;
constexpr double inertiaDecay = 0.8;
constexpr double tiltPerPoint = 1.0 / 5;
// A press held this long without moving resets the view.
constexpr double longPressDuration = 0.5;

bool isFinite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool beyondNormalization(GridPosition shift) {
    return std::abs(shift.x) > MapViewController::minMovementForNormalization ||
           std::abs(shift.y) > MapViewController::minMovementForNormalization;
}

}  // namespace

void MapViewController::addGestureRecognizers() {
    UIView* root = view();
    panGestureRecognizer_ = new UIPanGestureRecognizer([this](UIGestureRecognizer* r) { pan(r); });
    panGestureRecognizer_->setMaximumNumberOfTouches(1);
    root->addGestureRecognizer(panGestureRecognizer_);

    doublePanGestureRecognizer_ =
        new UIPanGestureRecognizer([this](UIGestureRecognizer* r) { doubleTouchPan(r); });
    doublePanGestureRecognizer_->setMinimumNumberOfTouches(2);
    doublePanGestureRecognizer_->setMaximumNumberOfTouches(2);
    root->addGestureRecognizer(doublePanGestureRecognizer_);

    pinchGestureRecognizer_ =
        new UIPinchGestureRecognizer([this](UIGestureRecognizer* r) { pinch(r); });
    root->addGestureRecognizer(pinchGestureRecognizer_);

    tapGestureRecognizer_ =
        new UITapGestureRecognizer([this](UIGestureRecognizer* r) { singleTap(r); });
    root->addGestureRecognizer(tapGestureRecognizer_);

    longPressGestureRecognizer_ =
        new UILongPressGestureRecognizer([this](UIGestureRecognizer* r) { longPress(r); });
    longPressGestureRecognizer_->setMinimumPressDuration(longPressDuration);
    root->addGestureRecognizer(longPressGestureRecognizer_);

    hoverGestureRecognizer_ =
        new UIHoverGestureRecognizer([this](UIGestureRecognizer* r) { mouseDidMove(r); });
    root->addGestureRecognizer(hoverGestureRecognizer_);
}

bool MapViewController::mapInputAllowed() const {
    return keyBoardCommandsEnabled_.load() && isMessageBoxHidden();
}

std::vector<UIKeyCommand> MapViewController::keyCommands() const {
    return {
        {UIKeyInput::upArrow, UIKeyModifierFlags::shift, QStringLiteral("zoomIn:"), QString()},
        {UIKeyInput::downArrow, UIKeyModifierFlags::shift, QStringLiteral("zoomOut:"), QString()},
    };
}

void MapViewController::zoomIn() {
    if (!mapInputAllowed())
        return;
    mapView_->setZoomCenterInSuperview({0, 0});
    mapView_->isZooming.store(true);
    mapView_->setZoom(mapView_->zoom() * zoomStep);
    mapView_->isZooming.store(false);
    normalizeMapView(false, false);
}

void MapViewController::zoomOut() {
    if (!mapInputAllowed())
        return;
    const double z = flooredZoom(mapView_->zoom() / zoomStep);
    mapView_->setZoomCenterInSuperview({0, 0});
    mapView_->isZooming.store(true);
    mapView_->setZoom(z);
    mapView_->isZooming.store(false);
    normalizeMapView(false, false);
}

void MapViewController::increaseTiltAngle() {
    if (!mapInputAllowed())
        return;
    mapView_->setAngle(mapView_->angle() + tiltStep);
    mapView_->limitAngle();
}

void MapViewController::decreaseTiltAngle() {
    if (!mapInputAllowed())
        return;
    mapView_->setAngle(mapView_->angle() - tiltStep);
    mapView_->limitAngle();
}

void MapViewController::resetZoom() {
    if (!mapInputAllowed())
        return;
    mapView_->resetView(true, false, true);
}

void MapViewController::showHelp() {
    placeTutorialForHelp();
    usageOverlayView_->show(UsageOverlayView::GestureInfo::pan, false);
    Settings::userHasSeenUsage.write(false);
    Settings::userHasSeenIntro.write(true);
}

void MapViewController::appEventScrollWheel(const Notification& notification) {
    if (!mouseEnabled_.load() || !isMessageBoxHidden() || !isViewLoaded())
        return;
    // Covered by another screen, the map is not in the window.
    if (!isShown() || !view()->window())
        return;
    const std::optional<AppEvent> event = AppController::scrollWheelEvent(notification.userInfo);
    if (!event)
        return;
    const long long dx = event->scrollingDeltaX;
    const long long dy = event->scrollingDeltaY;
    switch (event->flags) {
        case 0:
            mapView_->moveOffsetBy(QPointF(static_cast<float>(dx), static_cast<float>(dy)) * 0.5);
            normalizeMapView(false, false);
            break;
        case 1: {
            const double z = flooredZoom(mapView_->zoom() + static_cast<float>(dy) / 50);
            // The zoom centre is where the pointer last was.
            mapView_->isZooming.store(true);
            mapView_->setZoom(z);
            mapView_->isZooming.store(false);
            normalizeMapView(false, false);
            break;
        }
        case 4:
            mapView_->setAngle(mapView_->angle() - 0.25 * static_cast<double>(dy));
            mapView_->limitAngle();
            break;
        default:
            break;
    }
}

void MapViewController::mouseDidMove(UIGestureRecognizer* recognizer) {
    const QPointF p = recognizer->locationInView(view());
    if (!isFinite(p))
        return;
    if (p.x() > 0 || p.y() > 0) {
        const QRectF bounds = view()->bounds();
        mapView_->setZoomCenterInSuperview(p - QPointF(bounds.width() / 2, bounds.height() / 2));
    }
}

void MapViewController::touchesBegan(const UITouchSet&, UIEvent*) {
    if (!animationTimer_.isActive())
        return;
    animationTimer_.stop();
    normalizeMapView(false, false);
    // The touch that stops the glide must not open the image under it.
    tapGestureRecognizer_->setEnabled(false);
    tapGestureRecognizer_->setEnabled(true);
}

void MapViewController::pan(UIGestureRecognizer* recognizer) {
    auto* panRecognizer = static_cast<UIPanGestureRecognizer*>(recognizer);
    const QPointF t = panRecognizer->translationInView(mapView_);
    if (!isFinite(t))
        return;
    switch (recognizer->state()) {
        case UIGestureRecognizerState::possible:
        case UIGestureRecognizerState::began:
            break;
        case UIGestureRecognizerState::changed:
            mapView_->moveOffsetBy(t);
            if (beyondNormalization(mapView_->cellShift()))
                normalizeMapView(false, false);
            break;
        case UIGestureRecognizerState::ended: {
            const QPointF v = panRecognizer->velocityInView(view());
            if (std::abs(v.x()) > inertiaStartSpeed || std::abs(v.y()) > inertiaStartSpeed)
                startInertia(panRecognizer->velocityInView(mapView_));
            else
                normalizeMapView(false, false);
            break;
        }
        default:
            normalizeMapView(false, false);
            break;
    }
    panRecognizer->setTranslation({0, 0}, mapView_);
}

void MapViewController::startInertia(QPointF velocity) {
    animationTimer_.stop();
    if (!isFinite(velocity)) {
        normalizeMapView(false, false);
        return;
    }
    inertiaVelocity_ = velocity;
    animationTimer_.start();
}

void MapViewController::panInertiaStep() {
    QPointF& v = inertiaVelocity_;
    if (std::abs(v.x()) > inertiaStopSpeed || std::abs(v.y()) > inertiaStopSpeed) {
        mapView_->moveOffsetBy(v * inertiaInterval);
        v *= inertiaDecay;
        if (beyondNormalization(mapView_->cellShift()))
            normalizeMapView(false, false);
    } else {
        animationTimer_.stop();
        normalizeMapView(false, false);
    }
}

void MapViewController::doubleTouchPan(UIGestureRecognizer* recognizer) {
    auto* panRecognizer = static_cast<UIPanGestureRecognizer*>(recognizer);
    const double dy = panRecognizer->translationInView(view()).y();
    if (recognizer->state() == UIGestureRecognizerState::changed && std::isfinite(dy)) {
        mapView_->setAngle(mapView_->angle() - dy * tiltPerPoint);
        mapView_->limitAngle();
    }
    panRecognizer->setTranslation({0, 0}, view());
}

std::optional<QPointF> MapViewController::projectedZoomCentre() const {
    return viewToMapPoint(mapView_->zoomCenterInSuperview(), mapView_->usedAngle(),
                          mapView_->zoom(), mapView_->fixedOffestY());
}

void MapViewController::pinch(UIGestureRecognizer* recognizer) {
    auto* pinchRecognizer = static_cast<UIPinchGestureRecognizer*>(recognizer);
    const double s = pinchRecognizer->scale();
    const long long touches = recognizer->numberOfTouches();
    switch (recognizer->state()) {
        case UIGestureRecognizerState::ended:
        case UIGestureRecognizerState::cancelled:
        case UIGestureRecognizerState::failed:
            mapView_->isZooming.store(false);
            normalizeMapView(false, false);
            break;
        case UIGestureRecognizerState::changed: {
            mapView_->isZooming.store(true);
            if (touches == pinchGestureLastTouchesCount_) {
                // Beyond the horizon there is no map point to follow: the
                // map then keeps its offset for this step.
                if (const auto p = projectedZoomCentre()) {
                    mapView_->suppressRendering = true;
                    mapView_->setOffset(mapView_->offset() + *p - pinchGestureLastPositionInMap_);
                    mapView_->suppressRendering = false;
                }
            }
            if (std::isfinite(s) && s > 0) {
                mapView_->setZoom(flooredZoom(s * mapView_->zoom()));
            }
            break;
        }
        default:
            break;
    }
    pinchRecognizer->setScale(1);
    if (const auto p = projectedZoomCentre())
        pinchGestureLastPositionInMap_ = *p;
    pinchGestureLastTouchesCount_ = touches;
}

void MapViewController::singleTap(UIGestureRecognizer* recognizer) {
    if (recognizer->state() != UIGestureRecognizerState::ended)
        return;
    debugLog("singleTap");
    mapView_->selectedPosition = recognizer->locationInView(mapView_);
    if (mapView_->infoOfSelectedImage()) {
        debugLog("singleTap: opening the viewer");
        performSegue(imageViewSegue, this);
    }
}

void MapViewController::longPress(UIGestureRecognizer* recognizer) {
    if (recognizer->state() == UIGestureRecognizerState::began)
        mapView_->resetView(true, false, true);
}

void MapViewController::prepare(UIStoryboardSegue& segue, QObject* sender) {
    UIViewController::prepare(segue, sender);
    auto* viewer = dynamic_cast<ImageViewerEntry*>(segue.destination());
    if (!viewer)
        return;
    const auto record = mapView_->infoOfSelectedImage();
    if (!record)
        return;
    debugLog("prepare: the viewer opens the selected image");
    if (const auto asset = record->asset())
        viewer->setInitialAsset(*asset);
}

}  // namespace vorla
