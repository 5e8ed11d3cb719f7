#pragma once
// The map screen as a map view sees it, for the tests of the map's input
// without a screen: only its zoom floor matters, which the test may move.

#include "mapview/MapViewHost.h"

namespace vorla::test {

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

}  // namespace vorla::test
