#pragma once
// The map screen's parts as its tests and benchmark look at them: its
// library processing, the views over the map, the recognisers, the input
// flags, the glide and the normalisations still queued. No screen of the
// program asks these; the screen lets only this seam see them.
//
// Main thread, as the screen's views (library() from any thread).

#include "library/LibraryProcessor.h"
#include "mapscreen/MapFilterButton.h"
#include "mapscreen/MapGestures.h"
#include "mapscreen/MapNormalization.h"
#include "mapscreen/MapViewController.h"

namespace vorla::test {

class MapScreenTestSeam {
  public:
    explicit MapScreenTestSeam(const MapViewController& screen) : screen_(screen) {}

    LibraryProcessor& library() const { return *screen_.library_; }
    MapInfoView* mapInfoView() const { return screen_.mapInfoView_; }
    UsageOverlayView* usageOverlayView() const { return screen_.usageOverlayView_; }
    UIView* launchView() const { return screen_.launchView_; }
    UIVisualEffectView* filterButtonEffectView() const {
        return screen_.filterButton_ ? screen_.filterButton_->effectView() : nullptr;
    }
    UIButton* filterButtonTransparent() const {
        return screen_.filterButton_ ? screen_.filterButton_->transparentButton() : nullptr;
    }
    UIActivityIndicatorView* activityIndicator() const { return screen_.activityIndicator_; }
    bool keyBoardCommandsEnabled() const { return screen_.gestures_->keyBoardCommandsEnabled(); }
    bool mouseEnabled() const { return screen_.gestures_->mouseEnabled(); }
    bool isInertiaRunning() const { return screen_.gestures_ && screen_.gestures_->isGliding(); }
    UIPanGestureRecognizer* panGestureRecognizer() const {
        return screen_.gestures_->panGestureRecognizer();
    }
    UIPinchGestureRecognizer* pinchGestureRecognizer() const {
        return screen_.gestures_->pinchGestureRecognizer();
    }
    UITapGestureRecognizer* tapGestureRecognizer() const {
        return screen_.gestures_->tapGestureRecognizer();
    }
    // The normalisations queued and not known to be finished.
    std::size_t pendingNormalizations() const {
        return screen_.normalization_ ? screen_.normalization_->pending() : 0;
    }

  private:
    const MapViewController& screen_;
};

inline MapScreenTestSeam seam(const MapViewController& screen) {
    return MapScreenTestSeam(screen);
}

}  // namespace vorla::test
