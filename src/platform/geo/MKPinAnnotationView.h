#pragma once
// The map's pin: a 40-point view with a round head on a needle, drawn in
// code, whose needle's tip marks the annotation's place (its centre offset
// lifts the view by half its height).
//
// Main thread only.

#include "platform/geo/MKAnnotationView.h"

#include <QColor>

namespace vorla {

class MKPinAnnotationView : public MKAnnotationView {
  public:
    static constexpr double size = 40;

    MKPinAnnotationView(std::shared_ptr<MKAnnotation> annotation, const QString& reuseIdentifier);

    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    QColor pinTintColor_{235, 64, 52};
};

}  // namespace vorla
