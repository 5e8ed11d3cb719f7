/*
 * Ties a marker's selection to its callout bubble and passes the accessory view between two
 * holders. A tap goes to the map view, which deselects the other markers and calls setSelected
 * back here; that opens or closes the bubble. While the bubble is open the accessory is its
 * subview, otherwise keptAccessory_ owns it.
 */
#include "platform/geo/MKAnnotationView.h"

#include "platform/geo/MKAnnotation.h"
#include "platform/geo/MKMapView.h"
#include "platform/geo/MapCalloutView.h"
#include "platform/ui/UITapGestureRecognizer.h"

namespace vorla {

MKAnnotationView::MKAnnotationView(std::shared_ptr<MKAnnotation> annotation,
                                   const QString& reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(reuseIdentifier) {
    addGestureRecognizer(new UITapGestureRecognizer([this](UIGestureRecognizer* tap) {
        if (tap->state() == UIGestureRecognizerState::ended)
            toggleSelection();
    }));
}

MKAnnotationView::~MKAnnotationView() = default;

void MKAnnotationView::setAnnotation(std::shared_ptr<MKAnnotation> annotation) {
    // An open bubble shows the old annotation's texts, so it is closed before the change.
    if (selected_)
        setSelected(false);
    annotation_ = std::move(annotation);
}

void MKAnnotationView::setLeftCalloutAccessoryView(UIView* view) {
    if (leftAccessory_ && leftAccessory_ != view) {
        // keptAccessory_ holds the old view only while no bubble shows it; otherwise the view is
        // taken out of the bubble and deleted by hand.
        if (keptAccessory_.get() == leftAccessory_) {
            keptAccessory_.reset();
        } else {
            leftAccessory_->removeFromSuperview();
            delete leftAccessory_;
        }
    }
    leftAccessory_ = view;
    if (!view)
        return;
    if (callout_) {
        callout_->addSubview(view);
        callout_->layOut(view);
    } else {
        if (view->superview())
            view->removeFromSuperview();
        keptAccessory_.reset(view);
    }
}

void MKAnnotationView::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    if (selected_ && canShowCallout_)
        showCallout();
    else
        hideCallout();
}

void MKAnnotationView::toggleSelection() {
    auto* map = dynamic_cast<MKMapView*>(superview());
    if (!map || !annotation_)
        return;
    if (selected_)
        map->deselectAnnotation(annotation_, true);
    else
        map->selectAnnotation(annotation_, true);
}

void MKAnnotationView::showCallout() {
    if (callout_ || !annotation_)
        return;
    callout_ = new MapCalloutView(annotation_->title().value_or(QString()),
                                  annotation_->subtitle().value_or(QString()));
    if (leftAccessory_) {
        // Released, not reset: the accessory must live on as the bubble's subview.
        keptAccessory_.release();
        callout_->addSubview(leftAccessory_);
    }
    callout_->layOut(leftAccessory_);
    // Above the view, its pointer at the view's top middle.
    QRectF own = bounds();
    QRectF bubble = callout_->bounds();
    // For bounds 32 wide from (0, 0) and a bubble 40 high, the centre is (16, -22), so the bubble
    // ends 2 points above the view.
    callout_->setCenter(QPointF(own.center().x(), own.top() - 2 - bubble.height() / 2));
    addSubview(callout_);
}

void MKAnnotationView::hideCallout() {
    if (!callout_)
        return;
    // Taken out before the bubble is deleted, so that it can be shown again at the next selection.
    if (leftAccessory_) {
        leftAccessory_->removeFromSuperview();
        keptAccessory_.reset(leftAccessory_);
    }
    callout_->removeFromSuperview();
    delete callout_;
    callout_ = nullptr;
}

}  // namespace vorla
