#pragma once
// The layer of a view (`UIView::layer()`): what the view draws besides its own
// drawing and how it is placed in its superview. Each view has exactly one
// layer, owned by the view; its geometry (bounds, centre as position, anchor in
// the middle) and its opacity are the view's.
//
// - transform: the 4 x 4 layer transform about the layer's centre (see
//   CATransform3D.h); the view's sublayers are flattened into its plane.
// - zPosition: stacks siblings (higher in front); equal values keep the order
//   of the subviews. It does not move the layer in depth.
// - contents: an image drawn into the bounds by the view's content mode
//   (stretched by default), filtered linearly or by nearest neighbour when
//   magnified or minified. The image is shared, never copied; give it as
//   premultiplied ARGB32 or RGB32 so drawing needs no conversion.
// - repeated contents: the contents may stand for a larger image that repeats
//   them (see CALayerContentsRepeat); it is drawn as that image would be, by
//   the same content mode, filters and transform, without being made, so a
//   picture of many copies costs the memory of one.
// - border (width, colour): drawn inside the bounds, above the contents, the
//   view's drawing and the subviews; corner radius rounds the background and
//   the border, and with `masksToBounds` clips contents and subviews too.
// - mask: a shape (path with a fill rule, in the layer's coordinates offset by
//   the mask's frame origin); only what lies inside it is shown, subviews
//   included.
//
// Main thread only (asserted in test builds).

#include "platform/ui/CATransform3D.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRectF>
#include <QSize>

#include <optional>

namespace vorla {

class UIView;

enum class CALayerContentsFilter { linear, nearest, trilinear };

// An image of `size` pixels whose pixel (x, y) is the contents' pixel
// ((x + phase.x) mod width, (y + phase.y) mod height); phase in [0, width) x
// [0, height).
struct CALayerContentsRepeat {
    QSize size;
    QPoint phase;
    bool operator==(const CALayerContentsRepeat&) const = default;
};

// A shape layer used as a mask (or drawn by a view that keeps one).
struct CAShapeLayer {
    QPainterPath path;
    Qt::FillRule fillRule = Qt::WindingFill;  // kCAFillRuleNonZero; Qt::OddEvenFill: even-odd
    QColor fillColor = Qt::black;
    QRectF frame;
};

class CALayer {
  public:
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    UIView& view() const { return view_; }

    // Model value; an animation shows its presentation while it runs.
    CATransform3D transform() const;
    // A non-finite matrix is refused (logged).
    void setTransform(const CATransform3D& transform);

    double zPosition() const { return zPosition_; }
    void setZPosition(double z);

    const QImage& contents() const { return contents_; }
    // Shows the image itself (no repeat).
    void setContents(const QImage& image);
    // Shows `repeat.size` pixels of the image repeated from `repeat.phase`; a
    // phase outside the image is taken modulo its size. An empty size shows
    // nothing.
    void setRepeatedContents(const QImage& image, CALayerContentsRepeat repeat);
    const std::optional<CALayerContentsRepeat>& contentsRepeat() const { return repeat_; }
    CALayerContentsFilter magnificationFilter() const { return magnificationFilter_; }
    void setMagnificationFilter(CALayerContentsFilter filter);
    CALayerContentsFilter minificationFilter() const { return minificationFilter_; }
    void setMinificationFilter(CALayerContentsFilter filter);

    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    bool masksToBounds() const;
    void setMasksToBounds(bool masks);

    const std::optional<CAShapeLayer>& mask() const { return mask_; }
    void setMask(std::optional<CAShapeLayer> mask);

    // The view's bounds and centre (position).
    QRectF bounds() const;
    QPointF position() const;

    // Ends every animation of the view at once: the presentation jumps to the
    // model values and each animation's completion runs with false.
    void removeAllAnimations();

  private:
    friend class UIView;
    explicit CALayer(UIView& view) : view_(view) {}

    UIView& view_;
    double zPosition_ = 0;
    QImage contents_;
    std::optional<CALayerContentsRepeat> repeat_;
    CALayerContentsFilter magnificationFilter_ = CALayerContentsFilter::linear;
    CALayerContentsFilter minificationFilter_ = CALayerContentsFilter::linear;
    double borderWidth_ = 0;
    QColor borderColor_ = Qt::black;
    double cornerRadius_ = 0;
    std::optional<CAShapeLayer> mask_;
};

}  // namespace vorla
