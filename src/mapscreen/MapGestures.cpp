/*
 * Translates recogniser callbacks into calls on MapInput and the map view. Drag, tilt and pinch
 * pass on the change since the last callback, because each handler resets its recogniser after
 * reading it. Tap, long press and hover bypass MapInput and act on the map view directly. Keys and
 * wheel arrive through public methods that check an atomic flag and the message box first, while
 * `setBlocked` switches both flags together with the three moving recognisers.
 */
#include "mapscreen/MapGestures.h"

#include "mapscreen/MapInput.h"

#include "mapview/MapView.h"
#include "platform/system/DebugLog.h"
#include "platform/system/PlaneGeometry.h"
#include "platform/ui/UIHoverGestureRecognizer.h"
#include "platform/ui/UILongPressGestureRecognizer.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIView.h"

namespace vorla {

// `screen_` is declared before `input_` and so is initialised first. `input_` has to take
// `normalize` from the member, as the parameter has been moved from by then.
MapGestures::MapGestures(UIView& view, MapView& map, Screen screen)
    : view_(view),
      map_(map),
      screen_(std::move(screen)),
      input_(std::make_unique<MapInput>(map, MapInput::Screen{screen_.normalize})) {
    const auto add = [&view](auto* recognizer) {
        view.addGestureRecognizer(recognizer);
        return recognizer;
    };
    using Action = void (MapGestures::*)(UIGestureRecognizer*);
    // Binds a member function to this object, so the recognisers' callbacks are valid only while
    // the gestures exist.
    const auto to = [this](Action action) {
        return [this, action](UIGestureRecognizer* r) { (this->*action)(r); };
    };
    panGestureRecognizer_ = add(new UIPanGestureRecognizer(to(&MapGestures::pan)));
    // The limit of one touch here and the exact two below keep the drag and the tilt apart.
    panGestureRecognizer_->setMaximumNumberOfTouches(1);
    doublePanGestureRecognizer_ = add(new UIPanGestureRecognizer(to(&MapGestures::doubleTouchPan)));
    doublePanGestureRecognizer_->setMinimumNumberOfTouches(2);
    doublePanGestureRecognizer_->setMaximumNumberOfTouches(2);
    pinchGestureRecognizer_ = add(new UIPinchGestureRecognizer(to(&MapGestures::pinch)));
    tapGestureRecognizer_ = add(new UITapGestureRecognizer(to(&MapGestures::singleTap)));
    longPressGestureRecognizer_ =
        add(new UILongPressGestureRecognizer(to(&MapGestures::longPress)));
    longPressGestureRecognizer_->setMinimumPressDuration(longPressDuration);
    hoverGestureRecognizer_ = add(new UIHoverGestureRecognizer(to(&MapGestures::mouseDidMove)));
}

MapGestures::~MapGestures() = default;

bool MapGestures::keysAllowed() const {
    return keyBoardCommandsEnabled_.load() && screen_.isMessageBoxHidden();
}

void MapGestures::zoomIn() {
    if (keysAllowed())
        input_->zoomIn();
}

void MapGestures::zoomOut() {
    if (keysAllowed())
        input_->zoomOut();
}

void MapGestures::increaseTiltAngle() {
    if (keysAllowed())
        input_->tilt(MapInput::tiltStep);
}

void MapGestures::decreaseTiltAngle() {
    if (keysAllowed())
        input_->tilt(-MapInput::tiltStep);
}

void MapGestures::resetZoom() {
    if (keysAllowed())
        map_.resetView(true, false, true);
}

void MapGestures::wheel(const AppEvent& event) {
    if (mouseEnabled_.load() && screen_.isMessageBoxHidden())
        input_->wheel(event);
}

void MapGestures::touchesBegan() {
    if (!input_->stopGlide())
        return;
    screen_.normalize();
    // The touch that stops the glide must not open the image under it.
    tapGestureRecognizer_->setEnabled(false);
    // Switching it off drops the tap in progress; switching it on again at once lets the next
    // touch count as a tap.
    tapGestureRecognizer_->setEnabled(true);
}

void MapGestures::setBlocked(bool blocked) {
    for (UIGestureRecognizer* recognizer :
         {static_cast<UIGestureRecognizer*>(panGestureRecognizer_),
          static_cast<UIGestureRecognizer*>(doublePanGestureRecognizer_),
          static_cast<UIGestureRecognizer*>(pinchGestureRecognizer_)})
        recognizer->setEnabled(!blocked);
    keyBoardCommandsEnabled_.store(!blocked);
    mouseEnabled_.store(!blocked);
}

bool MapGestures::isGliding() const {
    return input_->isGliding();
}

void MapGestures::pan(UIGestureRecognizer* recognizer) {
    auto* panRecognizer = static_cast<UIPanGestureRecognizer*>(recognizer);
    // The translation is measured in the map's coordinates, the velocity in both the view's and
    // the map's.
    input_->pan(recognizer->state(), panRecognizer->translationInView(&map_),
                panRecognizer->velocityInView(&view_), panRecognizer->velocityInView(&map_));
    // Without this reset the translation would be the total since the drag began. For a drag that
    // has reached 10 and then 15 points, the second call passes on 5.
    panRecognizer->setTranslation({0, 0}, &map_);
}

void MapGestures::doubleTouchPan(UIGestureRecognizer* recognizer) {
    auto* panRecognizer = static_cast<UIPanGestureRecognizer*>(recognizer);
    // Only the vertical movement counts for the tilt.
    input_->doubleTouchPan(recognizer->state(), panRecognizer->translationInView(&view_).y());
    panRecognizer->setTranslation({0, 0}, &view_);
}

void MapGestures::pinch(UIGestureRecognizer* recognizer) {
    auto* pinchRecognizer = static_cast<UIPinchGestureRecognizer*>(recognizer);
    input_->pinch(recognizer->state(), pinchRecognizer->scale(), recognizer->numberOfTouches());
    // Makes the next scale relative to this one: fingers spread to 1.2 and then 1.5 times the
    // starting distance give 1.2 and then 1.25.
    pinchRecognizer->setScale(1);
}

void MapGestures::singleTap(UIGestureRecognizer* recognizer) {
    if (recognizer->state() != UIGestureRecognizerState::ended)
        return;
    debugLog("singleTap");
    // Stored before the query below, which takes no position of its own. It stays set when there
    // is no image at that point.
    map_.selectedPosition = recognizer->locationInView(&map_);
    if (map_.infoOfSelectedImage()) {
        debugLog("singleTap: opening the viewer");
        screen_.openSelectedImage();
    }
}

void MapGestures::longPress(UIGestureRecognizer* recognizer) {
    // The recogniser reports further states as the finger moves and lifts; acting on the first
    // alone resets the view once per press.
    if (recognizer->state() == UIGestureRecognizerState::began)
        map_.resetView(true, false, true);
}

void MapGestures::mouseDidMove(UIGestureRecognizer* recognizer) {
    const QPointF p = recognizer->locationInView(&view_);
    if (!isFinite(p))
        return;
    // Positions with neither coordinate above 0 are ignored and leave the zoom centre where it
    // was.
    if (p.x() > 0 || p.y() > 0) {
        const QRectF bounds = view_.bounds();
        // The zoom centre is given relative to the view's middle: in a view of 800 by 600, the
        // pointer at (500, 200) gives (100, -100).
        map_.setZoomCenterInSuperview(p - QPointF(bounds.width() / 2, bounds.height() / 2));
    }
}

}  // namespace vorla
