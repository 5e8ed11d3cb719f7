/*
 * Computes a scroll offset over time, with each axis in its own mode: idle, glide, fling or
 * spring. glide(), fling() and springBack() fill in both axes, stamped with the clock's present
 * time, and run() starts or stops the clock. Each tick then steps both axes from closed formulas
 * of the time since their stamp, so the path does not depend on the frame rate, and hands the
 * joint offset to apply_. Once both axes are idle the clock stops and finished_ is called.
 */
#include "platform/ui/internal/ScrollMotion.h"

#include <algorithm>
#include <cmath>

namespace vorla::internal {

namespace {

// How stiff the rubber band is: the share of a drag past the edge that shows
// at first.
constexpr double bandStiffness = 0.55;
// The spring's time constant (ms): critically damped, so content that comes
// back from past an edge settles without swinging through.
constexpr double springTime = 70;

// A cubic that starts fast and ends with no speed: halfway through the time, u = 0.5, it has
// covered 0.875 of the way.
double easeOut(double u) {
    double rest = 1 - u;
    return 1 - rest * rest * rest;
}

// Negative, as the decay is below 1 (about -0.002); the formulas that divide by it rely on that
// sign.
double logDecay() {
    return std::log(flingDecayPerMs);
}

}  // namespace

// In a view 400 long, a drag of 100 past the edge gives 100 * 0.55 / 400 = 0.1375, and (1 - 1 /
// 1.1375) * 400 shows about 48.
double rubberBand(double overshoot, double dimension) {
    if (dimension <= 0 || !std::isfinite(overshoot))
        return 0;
    double magnitude = std::abs(overshoot);
    double shown = (1 - 1 / (magnitude * bandStiffness / dimension + 1)) * dimension;
    return std::copysign(shown, overshoot);
}

double rubberBandInverse(double shown, double dimension) {
    if (dimension <= 0 || !std::isfinite(shown))
        return 0;
    // Capped below 1, where the formula would divide by zero.
    double fraction = std::min(std::abs(shown) / dimension, 0.999);
    double overshoot = (1 / (1 - fraction) - 1) * dimension / bandStiffness;
    return std::copysign(overshoot, shown);
}

// At 1000 points per second the speed is 1 and the stop speed 0.01 per millisecond, so the fling
// covers (0.01 - 1) / -0.002, about 495 points.
double flingDistance(double velocity) {
    double speed = std::abs(velocity) / 1000;  // points per millisecond
    double stop = flingStopSpeed / 1000;
    if (speed <= stop)
        return 0;
    // v(t) = v0 r^t, so the distance is v0 (r^t - 1) / ln r up to the t at
    // which the speed falls below the stop speed.
    double travelled = (stop - speed) / logDecay();
    return std::copysign(travelled, velocity);
}

ScrollMotion::ScrollMotion(Apply apply, Finished finished)
    : apply_(std::move(apply)), finished_(std::move(finished)) {}

// A stopped clock starts again from 0, so a motion begun then is stamped 0; one begun while it
// runs is stamped with the running time.
double ScrollMotion::now() const {
    return state() == QAbstractAnimation::Running ? currentTime() : 0;
}

QPointF ScrollMotion::glideTarget(const QPointF& offset) const {
    if (!isMoving())
        return offset;
    return {x_.mode == Mode::glide ? x_.target : offset.x(),
            y_.mode == Mode::glide ? y_.target : offset.y()};
}

void ScrollMotion::glide(const QPointF& from, const QPointF& to, double durationMs) {
    double t = now();
    auto set = [&](Axis& axis, double start, double target) {
        // An axis with nowhere to go stays idle but still needs its position, since each tick
        // applies both axes.
        axis = Axis{};
        axis.position = start;
        if (start == target)
            return;
        axis.mode = Mode::glide;
        axis.start = start;
        axis.target = target;
        axis.t0 = t;
        // At least 1 ms, as step() divides by it.
        axis.duration = std::max(durationMs, 1.0);
    };
    set(x_, from.x(), to.x());
    set(y_, from.y(), to.y());
    run();
}

void ScrollMotion::fling(const QPointF& from, const QPointF& velocity, const QRectF& limits) {
    double t = now();
    auto set = [&](Axis& axis, double start, double speed, double low, double high) {
        axis = Axis{};
        axis.position = start;
        axis.low = low;
        axis.high = high;
        if (start < low) {
            startSpring(axis, low, start - low, speed / 1000, t);
        } else if (start > high) {
            startSpring(axis, high, start - high, speed / 1000, t);
        } else if (std::abs(speed) > flingStopSpeed) {
            axis.mode = Mode::fling;
            axis.start = start;
            axis.velocity = speed / 1000;
            axis.t0 = t;
        }
    };
    set(x_, from.x(), velocity.x(), limits.left(), limits.right());
    set(y_, from.y(), velocity.y(), limits.top(), limits.bottom());
    run();
}

void ScrollMotion::springBack(const QPointF& from, const QPointF& velocity, const QRectF& limits) {
    // Zero speed leaves an axis inside its limits idle. Setting the spring's velocity afterwards
    // is in time: at its first moment a spring sits at its overshoot whatever the velocity.
    fling(from, QPointF(0, 0), limits);
    // A spring that starts with the finger's speed carries on a little before
    // it turns; an axis inside its limits stays where it is.
    if (x_.mode == Mode::spring)
        x_.velocity = velocity.x() / 1000;
    if (y_.mode == Mode::spring)
        y_.velocity = velocity.y() / 1000;
}

// The cleared axes have position 0, which must not reach apply_, so the clock stops with them.
void ScrollMotion::halt() {
    x_ = Axis{};
    y_ = Axis{};
    if (isMoving())
        stop();
}

void ScrollMotion::run() {
    // Both axes idle means nothing to animate; the clock stops without calling finished_.
    if (x_.mode == Mode::idle && y_.mode == Mode::idle) {
        if (isMoving())
            stop();
        return;
    }
    if (!isMoving())
        start();
}

void ScrollMotion::startSpring(Axis& axis, double edge, double overshoot, double velocity,
                               double t) {
    axis.mode = Mode::spring;
    axis.target = edge;
    axis.overshoot = overshoot;
    axis.velocity = velocity;
    axis.t0 = t;
}

bool ScrollMotion::step(Axis& axis, double t) {
    double tau = std::max(0.0, t - axis.t0);
    switch (axis.mode) {
        case Mode::idle:
            return false;
        case Mode::glide: {
            double u = std::min(1.0, tau / axis.duration);
            axis.position = axis.start + (axis.target - axis.start) * easeOut(u);
            if (u >= 1) {
                axis.position = axis.target;
                axis.mode = Mode::idle;
                return false;
            }
            return true;
        }
        case Mode::fling: {
            double decay = std::pow(flingDecayPerMs, tau);
            double speed = axis.velocity * decay;
            if (std::abs(speed) * 1000 < flingStopSpeed) {
                // The resting place comes from the formula, not from the tick that noticed the
                // end, and is clamped because it may lie past an edge.
                axis.position = axis.start + flingDistance(axis.velocity * 1000);
                axis.position = std::clamp(axis.position, axis.low, axis.high);
                axis.mode = Mode::idle;
                return false;
            }
            axis.position = axis.start + axis.velocity * (decay - 1) / logDecay();
            // The spring takes over the present distance past the edge and the present speed, so
            // neither jumps.
            if (axis.position < axis.low)
                startSpring(axis, axis.low, axis.position - axis.low, speed, t);
            else if (axis.position > axis.high)
                startSpring(axis, axis.high, axis.position - axis.high, speed, t);
            return true;
        }
        case Mode::spring: {
            double x0 = axis.overshoot;
            // With an overshoot of 100 and no speed, 70 ms leaves 200 / e, about 74, and 140 ms
            // about 41.
            double x = (x0 + (axis.velocity + x0 / springTime) * tau) * std::exp(-tau / springTime);
            axis.position = axis.target + x;
            // The wait of one springTime lets a spring that starts very near the edge with speed
            // carry on first; without it, it would end at once.
            if (tau > 10 * springTime || (tau > springTime && std::abs(x) < 0.25)) {
                axis.position = axis.target;
                axis.mode = Mode::idle;
                return false;
            }
            return true;
        }
    }
    return false;
}

void ScrollMotion::updateCurrentTime(int currentTime) {
    double t = currentTime;
    // Both are stepped before the test below; joining the calls with || would skip y while x
    // moves.
    bool movingX = step(x_, t);
    bool movingY = step(y_, t);
    if (apply_)
        apply_(QPointF(x_.position, y_.position));
    if (!movingX && !movingY) {
        // Stopped before finished_ is called, so that a motion started from there gets a fresh
        // clock and is not stopped here.
        stop();
        if (finished_)
            finished_();
    }
}

}  // namespace vorla::internal
