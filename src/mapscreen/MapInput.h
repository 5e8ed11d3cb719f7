#pragma once
// The map's input: turns a drag and its glide, a two-finger tilt, a pinch,
// the wheel (as the event adapter reports it) and the zoom and tilt keys into
// the map view's offset, zoom and tilt, and asks the screen for a
// normalisation when a movement has covered more than a few cells or ended.
// Every zoom goes through the map view's zoom floor (MapView::setFlooredZoom).
// It keeps the glide (its timer and velocity) and the pinch's last zoom centre
// and touch count.
//
// The screen decides whether input is taken at all (the message box, a
// blocked normalisation); MapInput acts on what it is handed.
//
// Threading: main thread only.

#include "platform/ui/AppEvent.h"
#include "platform/ui/UIGestureRecognizer.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>

#include <functional>
#include <optional>

namespace vorla {

class MapView;

// The glide's path from a release at `velocity` (points per second): how far
// the map has moved `seconds` after the release, and how long it moves. The
// velocity holds for each interval of MapInput::inertiaInterval and decays by
// MapInput::inertiaDecay after it, as long as it exceeds
// MapInput::inertiaStopSpeed along an axis; at whole intervals the travel is
// the sum of one step per interval. A non-finite velocity does not move.
QPointF glideTravel(QPointF velocity, double seconds);
double glideDuration(QPointF velocity);

class MapInput {
  public:
    // What the input asks of its screen.
    struct Screen {
        // A normalisation of the window (the screen's normalizeMapView).
        std::function<void()> normalize;
    };

    // Cells a movement may cover before it asks for a normalisation.
    static constexpr long long minMovementForNormalization = 4;
    static constexpr double zoomStep = 1.2;
    static constexpr double tiltStep = 2;
    // The glide: the velocity holds for inertiaInterval seconds, then
    // decays by inertiaDecay, interval by interval; it starts above
    // inertiaStartSpeed and stops at the first interval whose speed is at
    // most inertiaStopSpeed along both axes (points per second). The map is
    // moved every glideFrameIntervalMs along that path (glideTravel), so a
    // glide shows a frame per display refresh rather than one per interval.
    static constexpr double inertiaInterval = 0.03;
    static constexpr double inertiaStartSpeed = 5 / inertiaInterval;
    static constexpr double inertiaStopSpeed = 2 / inertiaInterval;
    static constexpr double inertiaDecay = 0.8;
    static constexpr int glideFrameIntervalMs = 16;
    static constexpr double tiltPerPoint = 1.0 / 5;

    MapInput(MapView& view, Screen screen);

    // The keys: zoom by zoomStep about the view's centre, tilt by tiltStep.
    void zoomIn();
    void zoomOut();
    void tilt(double degrees);
    // The wheel: flags 0 pans by half the deltas, Control (1) zooms by
    // deltaY / 50 about the pointer's last place, Alt (4) tilts by
    // -deltaY / 4; other flags do nothing.
    void wheel(const AppEvent& event);
    // A one-finger (mouse) drag: `translation` since the last call, in the
    // map view; at its end a glide starts when `velocityInView` exceeds
    // inertiaStartSpeed along an axis, at `velocityInMap`.
    void pan(UIGestureRecognizerState state, QPointF translation, QPointF velocityInView,
             QPointF velocityInMap);
    // A two-finger drag: `dy` points since the last call tilt the map.
    void doubleTouchPan(UIGestureRecognizerState state, double dy);
    // A pinch: `scale` since the last call with `touches` fingers. While it
    // changes, the map point under the zoom centre stays in place (beyond
    // the horizon, where there is none, the map keeps its offset).
    void pinch(UIGestureRecognizerState state, double scale, long long touches);
    // Stops a running glide; whether one ran.
    bool stopGlide();
    bool isGliding() const { return glide_.isActive(); }

  private:
    void glideFrame();
    void startGlide(QPointF velocity);
    void zoomTo(double zoom);
    bool beyondNormalization() const;
    // The pinch's zoom centre on the map, relative to the map view's centre;
    // none beyond the horizon.
    std::optional<QPointF> projectedZoomCentre() const;

    MapView& view_;
    Screen screen_;
    QTimer glide_;
    QElapsedTimer glideClock_;
    QPointF glideVelocity_;     // at the release
    QPointF glideTravelled_;    // the part of the path the map has moved
    double glideDuration_ = 0;  // seconds
    QPointF pinchLastPositionInMap_{0, 0};
    long long pinchLastTouches_ = 0;
};

}  // namespace vorla
