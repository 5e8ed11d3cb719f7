#pragma once
// The frame of the viewer's centre image: zoom by a factor around a point
// (the keys, the buttons, Ctrl+wheel), a pan by the wheel, the fit again,
// and the page's resizes, after which a whole image is fitted anew and a
// zoomed one keeps its offset from the middle. Each change goes through
// the container's own limits (fittedCenterFrame); an animated one runs
// 0.3 s with the container's animationRunning set, and then loads the full
// resolution when the zoom grew past its threshold.
//
// The container belongs to the page's view tree and outlives this object;
// completions hold both weakly. Main thread only.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

namespace vorla {

class ImgContainerView;

class ViewerZoom : public QObject {
  public:
    explicit ViewerZoom(ImgContainerView* container, QObject* parent = nullptr);

    void setCenterFrameAnimated(bool animated, const QRectF& frame);
    void zoom(bool animated, double factor, const QPointF& point);
    // Zoom around the centre image's middle, animated.
    void zoomAroundImageCenter(double factor);
    // Fitted to the container again, animated.
    void resetZoom();
    // The wheel notification's user info: flags 0 pans by the deltas, 1
    // zooms by deltaY around the pointer; other or missing values nothing.
    void scrollWheel(const QVariantMap& userInfo);

    // A resize of the page begins: whether the image lies within the
    // container decides how it follows; its offset from the middle.
    QPointF resizeBegins();
    // The body of the resize: the container at `pageCentre`, the image
    // fitted anew or moved by its offset (dx, dy).
    void recenterContainer(const QPointF& pageCentre, double dx, double dy);
    void resizeEnded() { refitWholeImage_ = true; }
    // After each layout of the page: its first size, and any size that no
    // resize handled, fits the image (a zoomed one within the new limits).
    void pageLaidOut();

  private:
    QPointer<ImgContainerView> container_;
    QSizeF laidOutContainerSize_;
    bool refitWholeImage_ = true;
};

}  // namespace vorla
