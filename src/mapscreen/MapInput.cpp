/*
 * Turns gestures, wheel events and keys into changes of the map view's offset, zoom and tilt, and
 * calls the screen's normalize once a movement has run far enough or ended. A drag moves the map
 * directly; a fast release hands over to a timer-driven glide, which works out its whole path from
 * the release velocity and the elapsed time and moves the map by the part not yet covered. A pinch
 * carries state from one call to the next: the map point under its centre and the number of
 * fingers. Tilting is the one movement that asks for no normalisation.
 */
#include "mapscreen/MapInput.h"

#include "mapview/MapGeometry.h"
#include "mapview/MapView.h"
#include "platform/system/PlaneGeometry.h"

#include <cmath>

namespace vorla {

namespace {

// The axes are tested apart, so a glide lasts while either of them is faster than 2 / 0.03, about
// 66.7 points per second.
bool glides(QPointF velocity) {
    return std::abs(velocity.x()) > MapInput::inertiaStopSpeed ||
           std::abs(velocity.y()) > MapInput::inertiaStopSpeed;
}

}  // namespace

// Walks the decaying velocity interval by interval and cuts the last one short where the time runs
// out. At (200, 0) and 0.05 s, the first interval gives 200 * 0.03 = 6 and the remaining 0.02 s
// give 160 * 0.02 = 3.2, so the travel is 9.2 points.
QPointF glideTravel(QPointF velocity, double seconds) {
    QPointF travel(0, 0);
    if (!isFinite(velocity) || !(seconds > 0))
        return travel;
    // The speed falls by a fifth per interval: a few dozen intervals at most
    // for any finite start.
    for (QPointF v = velocity; glides(v) && seconds > 0; v *= MapInput::inertiaDecay) {
        travel += v * std::min(seconds, MapInput::inertiaInterval);
        seconds -= MapInput::inertiaInterval;
    }
    return travel;
}

// Counts the intervals with the same test and decay as glideTravel; the two must stay in step, or
// a glide would end before or after its path does. From 200 the speeds 200, 160, 128, 102.4 and
// 81.92 count and 65.5 does not: 5 intervals, 0.15 s.
double glideDuration(QPointF velocity) {
    if (!isFinite(velocity))
        return 0;
    int intervals = 0;
    for (QPointF v = velocity; glides(v); v *= MapInput::inertiaDecay)
        ++intervals;
    return intervals * MapInput::inertiaInterval;
}

MapInput::MapInput(MapView& view, Screen screen) : view_(view), screen_(std::move(screen)) {
    glide_.setInterval(glideFrameIntervalMs);
    glide_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&glide_, &QTimer::timeout, [this] { glideFrame(); });
}

// The comparison is strict: a shift of 4 cells is still tolerated, the fifth asks for a
// normalisation.
bool MapInput::beyondNormalization() const {
    const GridPosition shift = view_.cellShift();
    return std::abs(shift.x) > minMovementForNormalization ||
           std::abs(shift.y) > minMovementForNormalization;
}

void MapInput::zoomTo(double zoom) {
    view_.isZooming.store(true);
    view_.setFlooredZoom(zoom);
    view_.isZooming.store(false);
}

void MapInput::zoomIn() {
    view_.setZoomCenterInSuperview({0, 0});
    zoomTo(view_.zoom() * zoomStep);
    screen_.normalize();
}

void MapInput::zoomOut() {
    view_.setZoomCenterInSuperview({0, 0});
    zoomTo(view_.zoom() / zoomStep);
    screen_.normalize();
}

// limitAngle takes no argument and works on the angle the view holds, so it has to follow
// setAngle.
void MapInput::tilt(double degrees) {
    view_.setAngle(view_.angle() + degrees);
    view_.limitAngle();
}

void MapInput::wheel(const AppEvent& event) {
    const long long dx = event.scrollingDeltaX;
    const long long dy = event.scrollingDeltaY;
    // The flags are compared as a whole, so Control and Alt held together match no case and the
    // event is dropped.
    switch (event.flags) {
        case 0:
            view_.moveOffsetBy(QPointF(static_cast<float>(dx), static_cast<float>(dy)) * 0.5);
            screen_.normalize();
            break;
        case AppEvent::flagControl:
            // The zoom centre is where the pointer last was.
            zoomTo(view_.zoom() + static_cast<float>(dy) / 50);
            screen_.normalize();
            break;
        case AppEvent::flagAlt:
            tilt(-0.25 * static_cast<double>(dy));
            break;
        default:
            break;
    }
}

// Only a changed call moves the map; a translation handed in with the end is not applied. The
// release speed is judged in the view's coordinates but the glide runs at the map's, so a glide
// can start with a map velocity too low to move; its first frame then just normalises.
void MapInput::pan(UIGestureRecognizerState state, QPointF translation, QPointF velocityInView,
                   QPointF velocityInMap) {
    if (!isFinite(translation))
        return;
    switch (state) {
        case UIGestureRecognizerState::possible:
        case UIGestureRecognizerState::began:
            break;
        case UIGestureRecognizerState::changed:
            view_.moveOffsetBy(translation);
            if (beyondNormalization())
                screen_.normalize();
            break;
        case UIGestureRecognizerState::ended:
            if (std::abs(velocityInView.x()) > inertiaStartSpeed ||
                std::abs(velocityInView.y()) > inertiaStartSpeed)
                startGlide(velocityInMap);
            else
                screen_.normalize();
            break;
        default:
            // A cancelled or failed drag gets its normalisation but no glide.
            screen_.normalize();
            break;
    }
}

void MapInput::startGlide(QPointF velocity) {
    // Stopped before the velocity is checked, so that an older glide cannot run on after a release
    // with a non-finite velocity.
    glide_.stop();
    if (!isFinite(velocity)) {
        screen_.normalize();
        return;
    }
    glideVelocity_ = velocity;
    // glideFrame subtracts this from the path since the release, so a value left from the previous
    // glide would make the first step jump.
    glideTravelled_ = {0, 0};
    glideDuration_ = glideDuration(velocity);
    glideClock_.start();
    glide_.start();
}

// Leaves the map where the last frame put it and asks for no normalisation; that is left to the
// caller.
bool MapInput::stopGlide() {
    if (!glide_.isActive())
        return false;
    glide_.stop();
    return true;
}

void MapInput::glideFrame() {
    // Where the path is now, by the clock: a late frame catches up rather
    // than slowing the glide.
    const double seconds = static_cast<double>(glideClock_.nsecsElapsed()) / 1e9;
    const bool ended = seconds >= glideDuration_;
    const QPointF travel = glideTravel(glideVelocity_, std::min(seconds, glideDuration_));
    // Moving by the difference between two points of the path keeps rounding and uneven frame
    // times from adding up: the steps sum to the whole travel.
    const QPointF step = travel - glideTravelled_;
    glideTravelled_ = travel;
    if (step != QPointF(0, 0))
        view_.moveOffsetBy(step);
    if (ended) {
        glide_.stop();
        screen_.normalize();
    } else if (beyondNormalization()) {
        screen_.normalize();
    }
}

void MapInput::doubleTouchPan(UIGestureRecognizerState state, double dy) {
    if (state == UIGestureRecognizerState::changed && std::isfinite(dy))
        tilt(-dy * tiltPerPoint);
}

std::optional<QPointF> MapInput::projectedZoomCentre() const {
    return viewToMapPoint(view_.zoomCenterInSuperview(), view_.usedAngle(), view_.zoom(),
                          view_.fixedOffestY());
}

// The order matters: the offset is corrected with the zoom still unchanged, then the zoom is
// applied, then the centre is projected again at the new zoom. The stored point and the next
// call's projection thus differ by the movement of the fingers and not by the scaling. A began
// call changes nothing in the view but records the first point and touch count.
void MapInput::pinch(UIGestureRecognizerState state, double scale, long long touches) {
    switch (state) {
        case UIGestureRecognizerState::ended:
        case UIGestureRecognizerState::cancelled:
        case UIGestureRecognizerState::failed:
            view_.isZooming.store(false);
            screen_.normalize();
            break;
        case UIGestureRecognizerState::changed:
            view_.isZooming.store(true);
            // When a finger is added or lifted the centre jumps without any real movement, so that
            // step only zooms. Otherwise a centre going from map x 10 to 14 adds 4 to the offset.
            if (touches == pinchLastTouches_) {
                // Beyond the horizon there is no map point to follow: the
                // map then keeps its offset for this step.
                if (const auto p = projectedZoomCentre()) {
                    view_.suppressRendering = true;
                    view_.setOffset(view_.offset() + *p - pinchLastPositionInMap_);
                    view_.suppressRendering = false;
                }
            }
            if (std::isfinite(scale) && scale > 0)
                view_.setFlooredZoom(scale * view_.zoom());
            break;
        default:
            break;
    }
    if (const auto p = projectedZoomCentre())
        pinchLastPositionInMap_ = *p;
    pinchLastTouches_ = touches;
}

}  // namespace vorla
