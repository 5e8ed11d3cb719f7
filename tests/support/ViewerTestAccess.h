#pragma once
// The viewer screen's outlets and collaborators, for its tests and
// benchmarks: the controller and its bars let this seam (a friend) read them
// instead of a public getter for each. Valid once the viewer's view has
// loaded.

#include "viewer/ImageViewController.h"
#include "viewer/LivePhotoBadge.h"
#include "viewer/ViewerBars.h"

namespace vorla {

class ImgContainerView;
class PlayButtonView;
class UIActivityIndicatorView;
class UIVisualEffectView;
class ViewerExport;
class ViewerLibraryEditing;
class ViewerOverlays;

struct ViewerTestAccess {
    static const ViewerBars& bars(const ImageViewController& viewer) { return *viewer.bars_; }
    // The bars' views, of a screen's bars or of bars made on their own.
    static const ViewerBars::Views& views(const ViewerBars& bars) { return bars.views_; }
    static ImgContainerView* containerView(const ImageViewController& viewer) {
        return viewer.containerView_;
    }
    static UIActivityIndicatorView* activityIndicator(const ImageViewController& viewer) {
        return viewer.activityIndicator_;
    }
    static PlayButtonView* playButtonView(const ImageViewController& viewer) {
        return viewer.playButtonView_;
    }
    static UIVisualEffectView* livePhotoBadgeView(const ImageViewController& viewer) {
        return viewer.livePhotoBadgeView_;
    }
    static ViewerExport* viewerExport(const ImageViewController& viewer) { return viewer.export_; }
    static ViewerLibraryEditing* libraryEditing(ImageViewController& viewer) {
        return viewer.libraryEditing();
    }
};

namespace test {

// Shorthands of the seam for a viewer pointer.
inline const ViewerBars::Views& barsOf(const ImageViewController* viewer) {
    return ViewerTestAccess::views(ViewerTestAccess::bars(*viewer));
}
inline ImgContainerView* containerOf(const ImageViewController* viewer) {
    return ViewerTestAccess::containerView(*viewer);
}
inline ViewerOverlays* overlaysOf(const ImageViewController* viewer) {
    return barsOf(viewer).overlays;
}

}  // namespace test
}  // namespace vorla
