#pragma once
// The image container as a view of the view tree: it fills the viewer's
// content area, holds the five image views as its subviews and reads the raw
// touches that reach it (a mouse press, a touch screen's fingers, a touchpad
// pinch's two synthesised touches). Everything it does is ImgContainerCore's;
// this class gives the core its frame, the media time, the view tree's
// animations and stacking, and new ImgViews.
//
// The constants are computed from the main screen's scale when the view is
// made. Main thread only.

#include "imageviews/ImgContainerCore.h"

#include "platform/ui/UIView.h"

namespace vorla {

class ImgContainerView : public UIView, public ImgContainerCore {
  public:
    explicit ImgContainerView(const QRectF& frame = QRectF());
    ~ImgContainerView() override;

    QRectF containerFrame() const override { return frame(); }
    QRectF containerBounds() const override { return bounds(); }
    QPointF containerCenter() const override { return center(); }
    QSizeF mainScreenSize() const override;
    double mediaTime() const override;
    void animate(double duration, double delay, ContainerAnimationCurve curve,
                 std::function<void()> animations,
                 std::function<void(bool finished)> completion) override;
    void bringViewToFront(ImgViewProtocol& view) override;
    void sendViewToBack(ImgViewProtocol& view) override;
    ImgViewProtocol* addImgView(const QRectF& frame) override;

    // The view tree's calls, handed to the core.
    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    // Cancelled touches are not the container's: they go on up the chain.

  private:
    std::vector<ContainerTouch> containerTouches(UIEvent* event) const;
};

// The view behind an image view of the container.
UIView* viewOf(ImgViewProtocol& view);

}  // namespace vorla
