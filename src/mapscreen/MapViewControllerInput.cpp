// The screen's side of the map's input: the recognisers, the wheel
// notification and the key and menu actions are checked against the screen's
// state (the message box, a blocked normalisation) and handed to MapInput as
// plain values; the click opens the viewer, the long press resets the view.
// Main thread only.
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

// A press held this long without moving resets the view.
constexpr double longPressDuration = 0.5;

// Rejects NaN and infinite coordinates, which would otherwise pass into the zoom centre and from
// there into the view's arithmetic.
bool isFinite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

}  // namespace

void MapViewController::addGestureRecognizers() {
    // Created before the recognisers, whose handlers use it without a check. The two callbacks let
    // it ask the screen for a normalisation and for a zoom held at the floor.
    input_ = std::make_unique<MapInput>(
        *mapView_, MapInput::Screen{[this] { normalizeMapView(false, false); },
                                    [this](double zoom) { return flooredZoom(zoom); }});
    UIView* root = view();
    panGestureRecognizer_ = new UIPanGestureRecognizer([this](UIGestureRecognizer* r) { pan(r); });
    // One touch at most here and exactly two below: the number of fingers alone decides whether a
    // drag goes to pan or to doubleTouchPan.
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

// Common gate of the key and menu actions: they are dropped, not queued, while commands are
// blocked or the message box is open.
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
    if (mapInputAllowed())
        input_->zoomIn();
}

void MapViewController::zoomOut() {
    if (mapInputAllowed())
        input_->zoomOut();
}

void MapViewController::increaseTiltAngle() {
    if (mapInputAllowed())
        input_->tilt(MapInput::tiltStep);
}

void MapViewController::decreaseTiltAngle() {
    if (mapInputAllowed())
        input_->tilt(-MapInput::tiltStep);
}

// Goes straight to the map view with the same arguments as the long press, but only when input is
// allowed.
void MapViewController::resetZoom() {
    if (!mapInputAllowed())
        return;
    mapView_->resetView(true, false, true);
}

void MapViewController::showHelp() {
    placeTutorialForHelp();
    usageOverlayView_->show(UsageOverlayView::GestureInfo::pan, false);
    // Together these two values make showIntroOrUsage pick the usage hints, not the intro, after
    // the next rebuild.
    Settings::userHasSeenUsage.write(false);
    Settings::userHasSeenIntro.write(true);
}

// Wheel events arrive as notifications and not through a recogniser, so the screen has to find out
// for itself whether the map is loaded, in front and free of a message box.
void MapViewController::appEventScrollWheel(const Notification& notification) {
    if (!mouseEnabled_.load() || !isMessageBoxHidden() || !isViewLoaded())
        return;
    // Covered by another screen, the map is not in the window.
    if (!isShown() || !view()->window())
        return;
    // A notification that carries no usable wheel event yields no value and is ignored.
    if (const std::optional<AppEvent> event =
            AppController::scrollWheelEvent(notification.userInfo))
        input_->wheel(*event);
}

void MapViewController::mouseDidMove(UIGestureRecognizer* recognizer) {
    const QPointF p = recognizer->locationInView(view());
    if (!isFinite(p))
        return;
    // Only a point with neither coordinate above zero is skipped. Others become an offset from the
    // middle of the view: in bounds of 800 x 600, the point (500, 200) gives (100, -100).
    if (p.x() > 0 || p.y() > 0) {
        const QRectF bounds = view()->bounds();
        mapView_->setZoomCenterInSuperview(p - QPointF(bounds.width() / 2, bounds.height() / 2));
    }
}

// Does something only when the touch really stopped a glide; the null check covers touches that
// arrive before the recognisers are set up.
void MapViewController::touchesBegan(const UITouchSet&, UIEvent*) {
    if (!input_ || !input_->stopGlide())
        return;
    // The glide was cut short, so the map is normalised here for the position at which it came to
    // rest.
    normalizeMapView(false, false);
    // The touch that stops the glide must not open the image under it.
    tapGestureRecognizer_->setEnabled(false);
    // Disabling a recogniser cancels the gesture it is tracking; switching it on again at once
    // leaves it ready for the next tap.
    tapGestureRecognizer_->setEnabled(true);
}

void MapViewController::pan(UIGestureRecognizer* recognizer) {
    auto* panRecognizer = static_cast<UIPanGestureRecognizer*>(recognizer);
    input_->pan(recognizer->state(), panRecognizer->translationInView(mapView_),
                panRecognizer->velocityInView(view()), panRecognizer->velocityInView(mapView_));
    // Resetting makes each call deliver a step and not the whole way: a finger that has moved 10
    // and then 25 points in all reports 10 and then 15.
    panRecognizer->setTranslation({0, 0}, mapView_);
}

void MapViewController::doubleTouchPan(UIGestureRecognizer* recognizer) {
    auto* panRecognizer = static_cast<UIPanGestureRecognizer*>(recognizer);
    // Only the vertical part of a two-finger drag is used, measured in the screen's own view and
    // not in the map view.
    input_->doubleTouchPan(recognizer->state(), panRecognizer->translationInView(view()).y());
    panRecognizer->setTranslation({0, 0}, view());
}

void MapViewController::pinch(UIGestureRecognizer* recognizer) {
    auto* pinchRecognizer = static_cast<UIPinchGestureRecognizer*>(recognizer);
    input_->pinch(recognizer->state(), pinchRecognizer->scale(), recognizer->numberOfTouches());
    // Back to 1, so that each call delivers a factor relative to the last: spread to 1.2 and then
    // to 1.5 in all, the fingers report 1.2 and then 1.25.
    pinchRecognizer->setScale(1);
}

void MapViewController::singleTap(UIGestureRecognizer* recognizer) {
    if (recognizer->state() != UIGestureRecognizerState::ended)
        return;
    debugLog("singleTap");
    // The position must be set before the record is asked for, since infoOfSelectedImage has no
    // argument and goes by the view's state. The same call in prepare then finds the image for the
    // viewer.
    mapView_->selectedPosition = recognizer->locationInView(mapView_);
    if (mapView_->infoOfSelectedImage()) {
        debugLog("singleTap: opening the viewer");
        performSegue(imageViewSegue, this);
    }
}

void MapViewController::longPress(UIGestureRecognizer* recognizer) {
    // A long press passes through several states; acting on the first alone resets the view once
    // per press, while the finger is still down.
    if (recognizer->state() == UIGestureRecognizerState::began)
        mapView_->resetView(true, false, true);
}

void MapViewController::prepare(UIStoryboardSegue& segue, QObject* sender) {
    UIViewController::prepare(segue, sender);
    // Segues to other screens pass through here too; those destinations fail the cast and are left
    // as they are.
    auto* viewer = dynamic_cast<ImageViewerEntry*>(segue.destination());
    if (!viewer)
        return;
    const auto record = mapView_->infoOfSelectedImage();
    if (!record)
        return;
    debugLog("prepare: the viewer opens the selected image");
    // A record without an asset still lets the viewer open, only without an initial asset.
    if (const auto asset = record->asset())
        viewer->setInitialAsset(*asset);
}

}  // namespace vorla
