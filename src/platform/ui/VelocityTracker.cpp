/*
 * Keeps a short queue of timed points and averages the speed between its oldest and newest
 * entries.
 */
#include "platform/ui/VelocityTracker.h"

#include <cmath>

namespace vorla {

void VelocityTracker::add(double time, const QPointF& point) {
    samples_.emplace_back(time, point);
    // Keep one sample at or beyond the window's start, so that the window is
    // full.
    while (samples_.size() > 2 && time - samples_[1].first >= window)
        samples_.pop_front();
}

QPointF VelocityTracker::velocity(const std::function<QPointF(const QPointF&)>& convert) const {
    if (samples_.size() < 2)
        return {0, 0};
    const auto& [lastTime, lastPoint] = samples_.back();
    const auto& [firstTime, firstPoint] = samples_.front();
    double dt = lastTime - firstTime;
    if (dt <= 0)
        return {0, 0};
    QPointF a = convert ? convert(firstPoint) : firstPoint;
    QPointF b = convert ? convert(lastPoint) : lastPoint;
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
        !std::isfinite(b.y()))
        return {0, 0};
    return (b - a) / dt;
}

}  // namespace vorla
