#pragma once
// The view that marks one annotation on a map view: placed so that its centre
// lies at the annotation's point plus `centerOffset`, and moved with the map.
//
// Callout: when the view `canShowCallout` and becomes selected, a bubble
// above it shows the annotation's title and subtitle, with
// `leftCalloutAccessoryView` (owned by the view once set) at its left; it
// goes when the view is deselected. A click on the view toggles its
// selection through its map view.
//
// Reuse: the map view keeps the views of removed annotations by
// `reuseIdentifier` for MKMapView::dequeueReusableAnnotationView.
//
// Main thread only.

#include "platform/ui/UIView.h"

#include <QPointF>
#include <QString>

#include <memory>

namespace vorla {

class MKAnnotation;
class MapCalloutView;

class MKAnnotationView : public UIView {
  public:
    MKAnnotationView(std::shared_ptr<MKAnnotation> annotation, const QString& reuseIdentifier);
    ~MKAnnotationView() override;

    const std::shared_ptr<MKAnnotation>& annotation() const { return annotation_; }
    void setAnnotation(std::shared_ptr<MKAnnotation> annotation);
    const QString& reuseIdentifier() const { return reuseIdentifier_; }

    QPointF centerOffset() const { return centerOffset_; }
    void setCenterOffset(const QPointF& offset) { centerOffset_ = offset; }

    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool can) { canShowCallout_ = can; }
    UIView* leftCalloutAccessoryView() const { return leftAccessory_; }
    // Takes the view (deleting the previous one).
    void setLeftCalloutAccessoryView(UIView* view);

    bool isSelected() const { return selected_; }
    // The map view calls this; others select through the map view.
    void setSelected(bool selected);
    // The bubble while it shows, else none.
    MapCalloutView* calloutView() const { return callout_; }

    // Called by the view's own tap; toggles the selection in its map view.
    void toggleSelection();

  private:
    void showCallout();
    void hideCallout();

    std::shared_ptr<MKAnnotation> annotation_;
    QString reuseIdentifier_;
    QPointF centerOffset_;
    bool canShowCallout_ = false;
    bool selected_ = false;
    UIView* leftAccessory_ = nullptr;  // a subview of the callout, or kept aside
    std::unique_ptr<UIView> keptAccessory_;
    MapCalloutView* callout_ = nullptr;
};

}  // namespace vorla
