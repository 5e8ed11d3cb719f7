#pragma once
// What the image container tells the viewer and asks of it. The container
// holds its delegate weakly: once the delegate object is gone, every call is
// skipped, as without a delegate. Main thread only.

#include "imageviews/BorderType.h"

#include <memory>

namespace vorla {

class ImgContainerViewDelegate {
  public:
    ImgContainerViewDelegate() = default;
    ImgContainerViewDelegate(const ImgContainerViewDelegate&) = delete;
    ImgContainerViewDelegate& operator=(const ImgContainerViewDelegate&) = delete;
    virtual ~ImgContainerViewDelegate() = default;

    // First in every double-tap zoom.
    virtual void containerViewWillZoom() = 0;
    // A browse has chosen its target, before any image view moves.
    virtual void containerViewWillBrowse() = 0;
    // Last in every browse: left is the previous photo, right the next.
    virtual void containerViewDidBrowse(BorderType borderType) = 0;
    virtual void toggleBars() = 0;
    virtual void hideOverlays() = 0;
    // After the container has invalidated and cleared its slideshow timer.
    virtual void stopSlideshow() = 0;

    virtual bool moreOverlayIsVisible() const = 0;
    virtual bool historyOverlayIsVisible() const = 0;
    // The navigation bar of the delegate's navigation controller; true when
    // there is no navigation controller.
    virtual bool hasNavigationController() const = 0;
    virtual bool isNavigationBarHidden() const = 0;
    // Pops the viewer from its navigation controller, animated.
    virtual void popViewerAnimated() = 0;
    // Toolbar heights in points while shown, 0 while hidden.
    virtual double toolBarCurrentHeight() const = 0;
    virtual double toolBarAdditionalHeight() const = 0;
    // Whether the delegate is the viewer screen (the indicator keeps clear
    // of its toolbars only then).
    virtual bool isViewerScreen() const = 0;

    // The container's weak reference.
    std::weak_ptr<void> liveness() const { return alive_; }

  private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace vorla
