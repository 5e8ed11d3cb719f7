#pragma once
// What the map view marks: a place with an optional title and subtitle (the
// callout's two lines). The map view keeps its annotations as shared
// pointers and asks them for their coordinate whenever it lays out.
//
// MKPointAnnotation: the plain annotation with settable values.
//
// Main thread only.

#include "platform/geo/CLLocationCoordinate2D.h"

#include <QString>

#include <optional>

namespace vorla {

class MKAnnotation {
  public:
    virtual ~MKAnnotation() = default;
    virtual CLLocationCoordinate2D coordinate() const = 0;
    virtual std::optional<QString> title() const { return std::nullopt; }
    virtual std::optional<QString> subtitle() const { return std::nullopt; }
};

class MKPointAnnotation : public MKAnnotation {
  public:
    CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(const CLLocationCoordinate2D& coordinate) { coordinate_ = coordinate; }
    std::optional<QString> title() const override { return title_; }
    void setTitle(std::optional<QString> title) { title_ = std::move(title); }
    std::optional<QString> subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<QString> subtitle) { subtitle_ = std::move(subtitle); }

  private:
    CLLocationCoordinate2D coordinate_;
    std::optional<QString> title_;
    std::optional<QString> subtitle_;
};

}  // namespace vorla
