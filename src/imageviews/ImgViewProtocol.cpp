/*
 * Places views and their progress indicators and starts the full-size load, working through the
 * view interface so that stills and live photos share one path. The placing functions take their
 * geometry from the view and its container and leave the view untouched when there is no
 * container. The load cancels a running request, readies the indicator and hands over to the
 * view's own requestImage.
 */
#include "imageviews/ImgViewProtocol.h"

#include "imageviews/ContainerGeometry.h"
#include "imageviews/ImageViewEnvironment.h"
#include "imageviews/ImageViewRequests.h"
#include "imageviews/ImgContainerCore.h"

#include "platform/system/DebugLog.h"

namespace vorla {

double progressViewSize(bool padIdiom) {
    return padIdiom ? 36 : 22;
}

void placeBesideCenterView(ImgViewProtocol& view, bool fitFrame) {
    ImgContainerCore* container = view.containerView();
    if (view.borderType() == BorderType::none || !view.hasImage() || !container ||
        !container->centerView) {
        return;
    }
    // The ratio is 0 once a photo is removed, and the frame then stays as it is. The fit has to
    // come before setCenter below, which works with the fitted size.
    if (fitFrame && view.imgRatio() > 0)
        view.setFrame(
            ContainerGeometry::fitRatioInto(container->containerFrame(), view.imgRatio()));
    const ImgViewProtocol& center = *container->centerView;
    QRectF centerFrame = center.frame();
    // The centre view's own centre counts, as the views report it.
    centerFrame.moveCenter(center.center());
    view.setCenter(ContainerGeometry::neighbourCenter(view.borderType(), view.frame().size(),
                                                      centerFrame, container->containerFrame()));
}

void placeProgressView(ImgViewProtocol& view, double side) {
    ImgContainerCore* container = view.containerView();
    if (view.isProgressViewHidden() || !container)
        return;
    ImgContainerViewDelegate* viewer = container->delegate();
    if (!viewer || !viewer->isViewerScreen())
        return;
    if (view.borderType() != BorderType::none) {
        view.setProgressViewCenter(
            ContainerGeometry::progressViewCenter(view.bounds(), view.imgRatio(), side));
        return;
    }
    // A desktop window has no unsafe edges: the safe area is the bounds.
    view.setProgressViewCenter(ContainerGeometry::centerProgressViewCenter(
        view.bounds(), view.imgRatio(), side, view.frame().topLeft(), container->containerBounds(),
        viewer->toolBarCurrentHeight() + viewer->toolBarAdditionalHeight()));
}

void loadHighResolution(ImgViewProtocol& view, std::function<void()> completion) {
    const std::optional<PHAsset>& asset = view.asset();
    if (!asset) {
        if (completion)
            completion();
        return;
    }
    const QSizeF pixels(asset->pixelWidth(), asset->pixelHeight());
    // Only an exact match counts: a 4000 x 3000 photo on display at 2000 x 1500 goes on to a new
    // request, while an equal size runs the completion before this function returns.
    if (view.displayedImageSize() == pixels) {
        debugLog("image view: full resolution already on display");
        if (completion)
            completion();
        return;
    }
    if (const std::optional<PHImageRequestID> running = view.imageRequestId()) {
        debugLog(
            QStringLiteral("image view: cancelling request %1 for full resolution").arg(*running));
        ImageViewRequests::shared().cancelImageRequest(*running);
        view.setImageRequestId(std::nullopt);
    }
    // The reset comes first because it unhides the indicator, and placeProgressView does nothing
    // for a hidden one.
    view.resetProgressView();
    placeProgressView(view, progressViewSize(ImageViewEnvironment::isPadIdiom()));
    // The target size is set before the request that loads at it; passing false then skips the
    // local stage of a still.
    view.setImgSize(pixels);
    view.requestImage(*asset, false, std::move(completion));
}

}  // namespace vorla
