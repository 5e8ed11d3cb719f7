#pragma once
// The geographic map's mark of the viewed image: its capture place with the
// viewer's title and date texts as the callout's two lines. Made only with
// all three. Main thread only.

#include "platform/geo/MKAnnotation.h"

namespace vorla {

class ImageAnnotation : public MKAnnotation {
  public:
    ImageAnnotation(std::optional<QString> title, std::optional<QString> subtitle,
                    const CLLocationCoordinate2D& coordinate)
        : title_(std::move(title)), subtitle_(std::move(subtitle)), coordinate_(coordinate) {}

    CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    std::optional<QString> title() const override { return title_; }
    std::optional<QString> subtitle() const override { return subtitle_; }

  private:
    std::optional<QString> title_;
    std::optional<QString> subtitle_;
    CLLocationCoordinate2D coordinate_;
};

}  // namespace vorla
