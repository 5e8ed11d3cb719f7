#pragma once
// For the tests of the map's input without a screen: the map screen as a
// map view sees it, and the wheel's events.

#include "mapview/MapViewHost.h"
#include "platform/ui/AppEvent.h"

#include <cstdint>

namespace vorla::test {

// Only the zoom floor matters, which the test may move.
class FloorHost : public MapViewHost {
  public:
    explicit FloorHost(const double& floor) : floor_(floor) {}
    double viewHeight() const override { return 600; }
    GridSize globalMapSize() const override { return {}; }
    Map globalMap() const override { return {}; }
    double minimumZoom(double) const override { return floor_; }
    QPointF viewCenter() const override { return {400, 300}; }
    double screenWidth() const override { return 800; }
    double screenHeight() const override { return 600; }
    void stopActivityIndicator() override {}
    void setViewBackgroundColor(const QColor&) override {}
    void normalizeMapView(bool, bool) override {}

  private:
    const double& floor_;
};

// A wheel event as the event adapter posts it.
inline AppEvent wheelEvent(int32_t flags, int32_t dx, int32_t dy) {
    AppEvent event;
    event.type = AppEvent::typeScrollWheel;
    event.flags = flags;
    event.scrollingDeltaX = dx;
    event.scrollingDeltaY = dy;
    return event;
}

}  // namespace vorla::test
