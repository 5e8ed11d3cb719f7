#pragma once
// A view of the custom-drawn screens: a rectangle of the retained view tree that
// a UIViewport shows (a QGraphicsScene item). Geometry is in points (doubles).
//
// Geometry:
// - `bounds`: the view's own coordinate system; its origin is the point shown
//   at the view's top-left corner, so moving it scrolls the content and the
//   subviews.
// - `center`: where the middle of the bounds lies in the superview's
//   coordinates. The layer's anchor is always the middle.
// - `frame`: the bounds' rectangle in the superview, derived from centre,
//   bounds size and layer transform (the bounding box when transformed).
//   Setting it sets centre and bounds size.
// - the layer's transform (`layer()->setTransform`) maps the bounds about their
//   middle into the superview: a point p of the view shows in the superview at
//   center + T(p - middle of bounds), with perspective (see CATransform3D.h).
// - non-finite geometry is refused and logged; the old value stays.
// `setFrame`, `setCenter` and `layoutSubviews` are virtual: subclasses may
// follow every assignment, autoresizing's included.
//
// Values are model values: an animation (UIView::animate) sets them at once
// and only what is drawn moves towards them.
//
// Tree: a view owns its subviews (deleting it deletes them). Subviews are kept
// back to front; siblings are drawn by their layer's zPosition, then by this
// order. `removeFromSuperview` hands the view to the caller, who then owns it.
//
// Layout: a change of the bounds' size resizes the subviews by their
// autoresizing masks (when `autoresizesSubviews`) at once and asks for layout;
// `layoutSubviews` runs for every view that asked (`setNeedsLayout`), top
// down, before the next paint or at the next turn of the main event loop, and
// at once for `layoutIfNeeded`.
//
// Autoresizing: each axis has a flexible leading margin, size and trailing
// margin. When the superview's size changes by d, the flexible parts share d
// in proportion to their current lengths (equally when all of them are 0).
// So 63 (all flexible) scales frame and margins with the superview; 45 (all
// margins) keeps the size and moves the view proportionally.
//
// Drawing, in this order: background colour (rounded by the corner radius),
// the layer's contents by the content mode, `draw(painter, rect)`, then the
// subviews, then the layer's border. `setNeedsDisplay` asks for a repaint.
//
// Hit testing (`hitTest`) goes front to back through the subviews, converting
// the point through every transform; hidden views, views with alpha below
// 0.01 and views with interaction disabled are skipped with their subviews, and
// so is every view whose `pointInside` refuses the point. A point that has no
// preimage in a tilted view (above its horizon) hits nothing there.
//
// Conversions (`convertPoint...`) go through every layer transform on the way;
// a point that lies behind the eye on the way, or has no preimage, converts to
// NaN: check with std::isfinite before use.
//
// Animations (`UIView::animate`): the block's changes of frame, bounds,
// centre, alpha, background colour and layer transform are model values at
// once (reads return the targets); what is drawn moves from the current
// presentation to them over `duration` seconds after `delay`, on the curve of
// the options (default ease-in-out). The completion runs exactly once, queued
// on the main queue: with true when the animation ran to its end (or at once
// for a duration of 0), with false when the view's animations were removed
// (`layer()->removeAllAnimations()`: the presentation jumps to the model). A
// new animation of a property that is animating starts from its presentation;
// the old animation's completion still runs, with true, at its own end.
//
// `window()` is none unless the view is in the tree of a shown viewport (a
// controller's view tree on screen).
//
// Main thread only (asserted in test builds): create, change, read and delete
// views on the main thread; other threads hand over with
// DispatchQueue::main().async.

#include "platform/ui/CALayer.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UITraitCollection.h"

#include <QColor>
#include <QGraphicsObject>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QWheelEvent;

namespace vorla {

class UIGestureRecognizer;
class UIViewController;
class UIViewport;
class UIWindow;

namespace internal {
class LayoutScheduler;
class ViewAnimations;
}  // namespace internal

enum class UIViewContentMode {
    scaleToFill = 0,
    scaleAspectFit = 1,
    scaleAspectFill = 2,
    redraw = 3,
    center = 4,
    top = 5,
    bottom = 6,
    left = 7,
    right = 8,
    topLeft = 9,
    topRight = 10,
    bottomLeft = 11,
    bottomRight = 12,
};

// Animation options (combine with |): one curve, plus flags.
namespace UIViewAnimationOptions {
inline constexpr unsigned allowUserInteraction = 1u << 1;
inline constexpr unsigned beginFromCurrentState = 1u << 2;
inline constexpr unsigned curveEaseInOut = 0u << 16;
inline constexpr unsigned curveEaseIn = 1u << 16;
inline constexpr unsigned curveEaseOut = 2u << 16;
inline constexpr unsigned curveLinear = 3u << 16;
}  // namespace UIViewAnimationOptions

// Autoresizing mask bits (combine with |).
namespace UIViewAutoresizing {
inline constexpr unsigned none = 0;
inline constexpr unsigned flexibleLeftMargin = 1;
inline constexpr unsigned flexibleWidth = 2;
inline constexpr unsigned flexibleRightMargin = 4;
inline constexpr unsigned flexibleTopMargin = 8;
inline constexpr unsigned flexibleHeight = 16;
inline constexpr unsigned flexibleBottomMargin = 32;
}  // namespace UIViewAutoresizing

// The autoresizing rule on one axis: the new leading edge and length of a
// subview at `origin` with `length` when its superview's length changes from
// `oldSuperLength` to `newSuperLength`.
struct UIAutoresizedSpan {
    double origin;
    double length;
};
UIAutoresizedSpan autoresizeSpan(double origin, double length, double oldSuperLength,
                                 double newSuperLength, bool flexibleLeading, bool flexibleLength,
                                 bool flexibleTrailing);

// The rectangle in which contents of `contentSize` show inside `bounds` under
// `mode` (for `redraw`, as `scaleToFill`).
QRectF contentRectForMode(UIViewContentMode mode, const QSizeF& contentSize, const QRectF& bounds);

class UIView : public QGraphicsObject, public UIResponder {
  public:
    using AnimationBlock = std::function<void()>;
    using AnimationCompletion = std::function<void(bool finished)>;

    explicit UIView(const QRectF& frame = QRectF());
    ~UIView() override;

    static void animate(double duration, double delay, unsigned options,
                        const AnimationBlock& animations, AnimationCompletion completion = {});
    static void animate(double duration, const AnimationBlock& animations,
                        AnimationCompletion completion = {});
    // Runs `block` with animations off: its changes show at once.
    static void performWithoutAnimation(const AnimationBlock& block);

    // What is drawn now (during an animation, the interpolated values).
    QRectF presentationBounds() const { return presentedBounds_; }
    QPointF presentationCenter() const { return presentedCenter_; }
    double presentationAlpha() const;
    CATransform3D presentationTransform() const { return presentedTransform_; }

    CALayer* layer() const { return layer_.get(); }

    // Geometry (model values).
    QRectF frame() const;
    virtual void setFrame(const QRectF& frame);
    QRectF bounds() const { return bounds_; }
    virtual void setBounds(const QRectF& bounds);
    QPointF center() const { return center_; }
    virtual void setCenter(const QPointF& center);

    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    // An invalid colour is clear (no background).
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    // The view's tint colour, else its superview's, else the system tint.
    QColor tintColor() const;
    void setTintColor(const QColor& color);
    virtual void tintColorDidChange() {}

    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    // Whether the view's own touch calls get more than the first touch of a
    // sequence (off by default, as on the platform). Recognisers see all.
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool resizes) { autoresizesSubviews_ = resizes; }

    // The tree.
    UIView* superview() const { return superview_; }
    // Back to front.
    const std::vector<UIView*>& subviews() const { return subviews_; }
    // Takes ownership; a view in another superview moves here, at the front.
    void addSubview(UIView* view);
    void insertSubview(UIView* view, std::size_t index);
    void insertSubviewAbove(UIView* view, UIView* sibling);
    void insertSubviewBelow(UIView* view, UIView* sibling);
    void bringSubviewToFront(UIView* view);
    void sendSubviewToBack(UIView* view);
    void exchangeSubviews(std::size_t first, std::size_t second);
    // The caller owns the view afterwards.
    void removeFromSuperview();
    bool isDescendantOfView(const UIView* view) const;
    UIView* viewWithTag(int tag);
    virtual void didAddSubview(UIView*) {}
    virtual void willRemoveSubview(UIView*) {}
    virtual void didMoveToSuperview() {}

    // Layout.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    virtual QSizeF sizeThatFits(const QSizeF& size) const;
    void sizeToFit();
    // (-1, -1) when the view has no size of its own.
    virtual QSizeF intrinsicContentSize() const { return {-1, -1}; }

    // Drawing.
    virtual void draw(QPainter& painter, const QRectF& rect);
    void setNeedsDisplay();

    // Coordinates. A null view means the viewport (the window's coordinates).
    QPointF convertPointToView(const QPointF& point, const UIView* view) const;
    QPointF convertPointFromView(const QPointF& point, const UIView* view) const;
    // The bounding box of the converted corners; an empty rectangle at NaN when
    // a corner does not convert.
    QRectF convertRectToView(const QRectF& rect, const UIView* view) const;
    QRectF convertRectFromView(const QRectF& rect, const UIView* view) const;

    // Hit testing (see above); `point` in this view's coordinates.
    virtual UIView* hitTest(const QPointF& point, UIEvent* event);
    virtual bool pointInside(const QPointF& point, UIEvent* event) const;

    // The wheel: the viewport offers each wheel event (but Ctrl+wheel) to the
    // views under the pointer, innermost first, until one takes it (answers
    // true). A view takes it only when it can still move that way. Default:
    // not taken.
    virtual bool scrollWheel(const QWheelEvent& event);
    // A context menu asked for at `point` (this view's coordinates), at
    // `globalPosition` on the screen: offered innermost first like the wheel;
    // a view that shows a menu answers true. Default: false.
    virtual bool contextMenuRequested(const QPointF& point, const QPoint& globalPosition);

    UIWindow* window() const;
    // The viewport whose tree holds this view, shown or not; none when the
    // view is in no viewport's tree.
    UIViewport* viewport() const;

    // Gesture recognisers: the view owns the ones added to it; removing one
    // hands it back to the caller.
    void addGestureRecognizer(UIGestureRecognizer* recognizer);
    void removeGestureRecognizer(UIGestureRecognizer* recognizer);
    const std::vector<UIGestureRecognizer*>& gestureRecognizers() const {
        return gestureRecognizers_;
    }

    // The interface style: the view's own override (0 unspecified: inherit,
    // 2 dark), else its superview's, else its controller's, else the
    // desktop's.
    UITraitCollection traitCollection() const;
    UIUserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
    void setOverrideUserInterfaceStyle(UIUserInterfaceStyle style);

    // First responder (see UIResponder): the viewport of the view's tree keeps
    // which view it is; a view outside every viewport's tree cannot become it.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;
    // The controller whose root view this is, if any.
    UIViewController* viewController() const { return viewController_; }
    UIResponder* nextResponder() const override;

    // QGraphicsItem. The bounding rectangle is the presented bounds less what
    // a perspective puts behind the eye (boundsInFrontOfEye), so that a view
    // tilted past the horizon is still drawn.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  protected:
    // Draws the layer's contents (an image) into `target`, with the layer's
    // filters; subclasses that draw images of their own use it too.
    void drawContentsImage(QPainter& painter, const QImage& image, const QRectF& target) const;

  private:
    // The image, or its repeat when `repeat` is set, into `target`.
    void drawContents(QPainter& painter, const QImage& image, const CALayerContentsRepeat* repeat,
                      const QRectF& target) const;
    friend class CALayer;
    friend class UIViewController;
    friend class UIViewport;
    friend class UIGestureRecognizer;
    friend class internal::LayoutScheduler;
    friend class internal::ViewAnimations;
    class BorderItem;

    void applyGeometry();
    // Asks the viewport to repaint `rect` of the view (all of it when null).
    void repaintArea(const QRectF& rect = QRectF());
    void presentBounds(const QRectF& bounds);
    void presentCenter(const QPointF& center);
    void presentTransform(const CATransform3D& transform);
    void presentAlpha(double alpha);
    void presentBackgroundColor(const QColor& color);
    void applyStacking();
    void applyClipping();
    void updateBorderItem();
    void autoresizeSubviews(const QSizeF& oldSize);
    void attach(UIView* view, std::size_t index);
    void detachFromSuperview();
    QTransform localToSuperview() const;
    void propagateTintChange();

    std::unique_ptr<CALayer> layer_;
    QRectF bounds_;
    QPointF center_;
    CATransform3D transform_ = CATransform3DIdentity;
    double alpha_ = 1;
    bool hidden_ = false;
    QColor backgroundColor_;
    QColor tintColor_;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool clipsToBounds_ = false;
    UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
    int tag_ = 0;
    unsigned autoresizingMask_ = UIViewAutoresizing::none;
    bool autoresizesSubviews_ = true;

    UIView* superview_ = nullptr;
    std::vector<UIView*> subviews_;
    std::vector<UIGestureRecognizer*> gestureRecognizers_;
    UIViewController* viewController_ = nullptr;
    UIViewport* viewport_ = nullptr;  // set on the viewport's root view only
    UIUserInterfaceStyle overrideStyle_ = UIUserInterfaceStyle::unspecified;
    BorderItem* borderItem_ = nullptr;

    bool needsLayout_ = false;
    bool descendantNeedsLayout_ = false;

    // What is drawn: the model values, or an animation's interpolation (the
    // alpha drawn is the item's opacity).
    QRectF presentedBounds_;
    QPointF presentedCenter_;
    CATransform3D presentedTransform_ = CATransform3DIdentity;
    QColor presentedBackgroundColor_;
};

}  // namespace vorla
