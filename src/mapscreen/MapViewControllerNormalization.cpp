// The screen's side of the normalisation (MapNormalization.h): the requests,
// and the input that a normalisation far behind the pan blocks and frees.
#include "mapscreen/MapViewController.h"

#include "mapview/MapView.h"
#include "model/MapViewSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>

namespace vorla {

// Before makeNormalization() has run there is nothing to ask, so the request is dropped, not kept
// for later.
void MapViewController::normalizeMapView(bool redraw, bool reapplyTransform) {
    if (normalization_)
        normalization_->request(redraw, reapplyTransform);
}

// Switches the three gesture recognisers and the two input flags together, all to the opposite of
// `blocked`. A recogniser that does not exist yet is skipped, so it does not pick up the block
// when it is made later.
void MapViewController::setInputBlocked(bool blocked) {
    for (UIGestureRecognizer* recognizer :
         {static_cast<UIGestureRecognizer*>(panGestureRecognizer_),
          static_cast<UIGestureRecognizer*>(doublePanGestureRecognizer_),
          static_cast<UIGestureRecognizer*>(pinchGestureRecognizer_)}) {
        if (recognizer)
            recognizer->setEnabled(!blocked);
    }
    keyBoardCommandsEnabled_.store(!blocked);
    mouseEnabled_.store(!blocked);
}

// Dereferences mapView_, so the map view must exist first. The callbacks capture `this` and read
// the screen's state when they are called, not now.
void MapViewController::makeNormalization() {
    normalization_ = std::make_unique<MapNormalization>(
        *mapView_, mapWindow_,
        MapNormalization::Screen{[this] { return viewMapSizeForScreen(); },
                                 [this] { return QSizeF(screenWidth(), screenHeight()); },
                                 [this](MapWindow::Edit& window) { fillViewMap(window); },
                                 [this](bool blocked) { setInputBlocked(blocked); },
                                 [this] { return isMessageBoxHidden(); },
                                 [this] {
                                     // Tested at each call, because the indicator may not exist at
                                     // that time.
                                     if (activityIndicator_)
                                         activityIndicator_->startAnimating();
                                 }});
}

// Zero also stands for a normalisation that has not been made.
std::size_t MapViewController::pendingNormalizations() const {
    return normalization_ ? normalization_->pending() : 0;
}

// Returns at once when no normalisation has been made.
void MapViewController::waitForNormalizingQueue() {
    if (normalization_)
        normalization_->waitUntilRun();
}

}  // namespace vorla
