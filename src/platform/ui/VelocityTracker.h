#pragma once
// The speed of a moving point over the last 100 ms of its samples, for pans
// and the back swipe. A sample at the moment the point stops (its touch
// lifts) keeps a finger that rested before lifting from reading as a flick.
//
// Main thread only.

#include <QPointF>

#include <deque>
#include <functional>
#include <utility>

namespace vorla {

class VelocityTracker {
  public:
    void clear() { samples_.clear(); }
    // `point` at media time `time` (seconds, not decreasing).
    void add(double time, const QPointF& point);
    // Points per second, with the samples converted by `convert` first; zero
    // with fewer than two samples, no time between them, or a point that
    // does not convert to a finite one.
    QPointF velocity(const std::function<QPointF(const QPointF&)>& convert = {}) const;

    static constexpr double window = 0.1;

  private:
    std::deque<std::pair<double, QPointF>> samples_;
};

}  // namespace vorla
