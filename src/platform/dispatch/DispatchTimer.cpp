#include "DispatchTimer.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorla {

struct DispatchTimer::Impl {
    QTimer timer;
    std::function<void()> block;
};

DispatchTimer::DispatchTimer(double intervalSeconds, bool repeats, std::function<void()> block)
    : impl_(std::make_unique<Impl>()) {
    impl_->block = std::move(block);
    // A zero interval would fire on every pass of the event loop and starve it.
    double ms = std::isnan(intervalSeconds) ? 1.0 : std::round(intervalSeconds * 1000.0);
    ms = std::clamp(ms, 1.0, static_cast<double>(std::numeric_limits<int>::max()));
    impl_->timer.setTimerType(Qt::PreciseTimer);
    impl_->timer.setSingleShot(!repeats);
    impl_->timer.setInterval(static_cast<int>(ms));
    Impl* impl = impl_.get();
    QObject::connect(&impl->timer, &QTimer::timeout, [impl] {
        // The block may invalidate or destroy this timer; a copy keeps the
        // running block alive, and nothing of `impl` is touched after it.
        auto block = impl->block;
        if (block)
            block();
    });
    impl_->timer.start();
}

DispatchTimer::~DispatchTimer() = default;

void DispatchTimer::invalidate() {
    impl_->timer.stop();
}

bool DispatchTimer::isValid() const {
    return impl_->timer.isActive();
}

}  // namespace vorla
