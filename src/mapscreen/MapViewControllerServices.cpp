// What the screens above the map use of it (MapScreenServices), where it is
// not one of the screen's own members already.

#include "mapscreen/MapViewController.h"

#include "mapscreen/UsageOverlayView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIVisualEffectView.h"

namespace vorla {

bool MapViewController::selectedCollectionsChanged() const {
    return selectedCollectionsHasChanged.load();
}

void MapViewController::setSelectedCollectionsChanged(bool changed) {
    selectedCollectionsHasChanged.store(changed);
}

void MapViewController::fetchKeyAsset(const std::shared_ptr<CollectionInfo>& record) {
    library_->fetchKeyAsset(record);
}

void MapViewController::showTutorialAtPan() {
    usageOverlayView_->show(UsageOverlayView::GestureInfo::pan, false);
}

// Before the view loads neither form exists, which shows as hidden.
bool MapViewController::filterButtonsHidden() const {
    const bool transparentHidden =
        !filterButtonTransparent_ || filterButtonTransparent_->isHidden();
    const bool effectHidden = !filterButtonEffectView_ || filterButtonEffectView_->isHidden();
    return transparentHidden && effectHidden;
}

}  // namespace vorla
