#pragma once
// The moving parts of a scroll view's offset that run on their own: an eased
// glide to a target (wheel notches, keys, animated offsets; a new target
// starts from where the glide is), a fling that decelerates by
// `flingDecayPerMs` per millisecond, and a spring back from past an edge (a
// fling that reaches an edge runs on into the spring). Each axis moves on its
// own. It runs on the animation clock of the view animations, so a test's
// animation driver steps it.
//
// The free functions are the arithmetic: the rubber band that content shows
// when dragged past an edge, and where a fling ends.
//
// Main thread only.

#include <QAbstractAnimation>
#include <QPointF>
#include <QRectF>

#include <functional>

namespace vorla::internal {

inline constexpr double flingDecayPerMs = 0.998;
// Points per second below which a fling has stopped.
inline constexpr double flingStopSpeed = 10;

// How far content dragged `overshoot` points past an edge shows past it in a
// view `dimension` long: the same sign, ever less, never `dimension`.
double rubberBand(double overshoot, double dimension);
// The overshoot that shows as `shown` (the inverse of rubberBand).
double rubberBandInverse(double shown, double dimension);
// Where a fling starting at `velocity` points per second has moved when it
// stops (no edges).
double flingDistance(double velocity);

class ScrollMotion : public QAbstractAnimation {
  public:
    using Apply = std::function<void(const QPointF& offset)>;
    using Finished = std::function<void()>;

    ScrollMotion(Apply apply, Finished finished);

    // Glides from `from` to `to` over `durationMs`, easing out.
    void glide(const QPointF& from, const QPointF& to, double durationMs);
    // From `from` at `velocity` (points per second), inside `limits` (the
    // offsets allowed; past one of them it springs back).
    void fling(const QPointF& from, const QPointF& velocity, const QRectF& limits);
    // Springs back into `limits` from `from`, starting at `velocity`.
    void springBack(const QPointF& from, const QPointF& velocity, const QRectF& limits);
    // Ends every motion where it is, without the finished call.
    void halt();

    bool isMoving() const { return state() == QAbstractAnimation::Running; }
    // Where a glide is heading (the offset itself when it is not gliding).
    QPointF glideTarget(const QPointF& offset) const;

    int duration() const override { return -1; }

  protected:
    void updateCurrentTime(int currentTime) override;

  private:
    enum class Mode { idle, glide, fling, spring };
    struct Axis {
        Mode mode = Mode::idle;
        double start = 0;
        double target = 0;     // glide: the target; spring: the edge
        double velocity = 0;   // points per millisecond at t0
        double overshoot = 0;  // spring: the distance past the edge at t0
        double t0 = 0;
        double duration = 0;
        double low = 0;
        double high = 0;
        double position = 0;
    };
    double now() const;
    void run();
    // Advances one axis to time t; true while it still moves.
    bool step(Axis& axis, double t);
    static void startSpring(Axis& axis, double edge, double overshoot, double velocity, double t);

    Apply apply_;
    Finished finished_;
    Axis x_;
    Axis y_;
};

}  // namespace vorla::internal
