/*
 * Keeps a tree of views as graphics items, with two sets of values: the model values, which
 * setters store and layout, conversion and hit testing read, and the presented values, which
 * painting and the item's transform use. An animatable setter checks its value, stores it and
 * hands the old presented value to ViewAnimations; the present methods write the presented side
 * and refresh the item. The subview list, the parent item and Qt's stacking must agree, so changes
 * to the tree go through attach and detachFromSuperview.
 */
#include "platform/ui/UIView.h"

#include "platform/system/DebugLog.h"
#include "platform/system/PlaneGeometry.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/internal/ContentsTiles.h"
#include "platform/ui/internal/LayoutScheduler.h"
#include "platform/ui/internal/RepeatedContents.h"
#include "platform/ui/internal/ViewAnimations.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorla {

namespace {

// The mark of a failed conversion. NaN is unequal even to itself, so a result has to be tested
// with isFinite, not with ==.
QPointF notAPoint() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
}

// Where tintColor ends when neither the view nor a superview has a valid colour of its own.
const QColor systemTint(0, 122, 255);

// Whether the item reaches the viewport through a perspective transform.
bool isProjective(const QGraphicsItem& item) {
    // The scene transform includes those of the ancestors, so a flat view inside a tilted one
    // counts as projective too. An item outside a scene has nothing to repaint and does not count.
    return item.scene() != nullptr && item.sceneTransform().type() == QTransform::TxProject;
}

}  // namespace

// The border sits above the subviews, as the layer's border does; a child item
// of its own with the largest z value draws it there.
class UIView::BorderItem : public QGraphicsItem {
  public:
    // As a child item of the view, the border follows its position, transform and opacity without
    // code of its own.
    explicit BorderItem(UIView& view) : QGraphicsItem(&view), view_(view) {
        setZValue(std::numeric_limits<double>::max());
        // The border lies over the subviews, so it must not take the mouse presses Qt delivers to
        // items.
        setAcceptedMouseButtons(Qt::NoButton);
    }

    // Shares the view's presented bounds, so the view has to call geometryWillChange before it
    // changes them.
    QRectF boundingRect() const override { return view_.presentedBounds_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const CALayer& layer = *view_.layer_;
        double width = layer.borderWidth();
        if (width <= 0 || !layer.borderColor().isValid())
            return;
        // A pen paints half its width on each side of its line, so the line moves in by half a
        // width to keep the border inside the bounds. With bounds of 100 x 50 and a width of 4,
        // the line runs round a 96 x 46 rectangle at (2, 2) and the stroke covers 0 to 4.
        QRectF rect = view_.presentedBounds_.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPen pen(layer.borderColor(), width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // The radius of the stroke's middle line: a corner radius of 10 with a width of 4 gives 8,
        // so that the outer edge curves at 10. A border more than twice as wide as the radius gets
        // square corners.
        double radius = std::max(0.0, layer.cornerRadius() - width / 2);
        if (radius > 0) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->drawRoundedRect(rect, radius, radius);
        } else {
            painter->drawRect(rect);
        }
    }

    // Opens the protected prepareGeometryChange to the view, which must call it while the old
    // bounds are still in place.
    void geometryWillChange() { prepareGeometryChange(); }

  private:
    UIView& view_;
};

// Shares a superview's change of length among the flexible parts of one axis, in proportion to
// their old lengths. For origin 20, length 60 and a superview going from 100 to 180, with length
// and trailing margin flexible: the trailing margin is 20, the flexible total 80 and the change
// 80, so the length grows by 60 to 120 and the margin by 20 to 40.
UIAutoresizedSpan autoresizeSpan(double origin, double length, double oldSuperLength,
                                 double newSuperLength, bool flexibleLeading, bool flexibleLength,
                                 bool flexibleTrailing) {
    double delta = newSuperLength - oldSuperLength;
    int flexibleCount = int(flexibleLeading) + int(flexibleLength) + int(flexibleTrailing);
    // With nothing flexible the origin and length stand, and the trailing margin takes up the
    // change.
    if (delta == 0 || flexibleCount == 0)
        return {origin, length};
    double leading = origin;
    double trailing = oldSuperLength - origin - length;
    double total = (flexibleLeading ? leading : 0) + (flexibleLength ? length : 0) +
                   (flexibleTrailing ? trailing : 0);
    double leadingShare = 0;
    double lengthShare = 0;
    if (total != 0) {
        if (flexibleLeading)
            leadingShare = delta * leading / total;
        if (flexibleLength)
            lengthShare = delta * length / total;
    } else {
        // The flexible parts add up to zero, so there is no proportion to go by and each gets an
        // equal share. A superview growing from 0 to 30 with three flexible parts of length 0
        // gives an origin of 10 and a length of 10.
        double each = delta / flexibleCount;
        if (flexibleLeading)
            leadingShare = each;
        if (flexibleLength)
            lengthShare = each;
    }
    // The trailing share is not returned: it is what the new superview length leaves over.
    return {origin + leadingShare, length + lengthShare};
}

// Places content of a given size in the bounds. Nothing is clipped here: the result may reach
// beyond the bounds when the content is larger or fills them by aspect.
QRectF contentRectForMode(UIViewContentMode mode, const QSizeF& contentSize, const QRectF& bounds) {
    double w = contentSize.width();
    double h = contentSize.height();
    switch (mode) {
        case UIViewContentMode::scaleToFill:
        case UIViewContentMode::redraw:
            return bounds;
        case UIViewContentMode::scaleAspectFit:
        case UIViewContentMode::scaleAspectFill: {
            // Empty content has no aspect ratio, and the divisions below would be by zero.
            if (w <= 0 || h <= 0)
                return bounds;
            double sx = bounds.width() / w;
            double sy = bounds.height() / h;
            // Fit takes the smaller scale so that both sides stay inside, fill the larger so that
            // no gap is left. For 200 x 100 content in a 100 x 100 square, the scales are 0.5 and
            // 1: fit gives 100 x 50 with its top at 25, fill gives 200 x 100 starting at x = -50.
            double s =
                mode == UIViewContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            QSizeF size(w * s, h * s);
            return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
        }
        default:
            break;
    }
    // The other modes keep the content's size. Both axes start centred, and the second switch
    // moves just those the mode names. For 40 x 20 content in a 100 x 100 square, the centre is at
    // (30, 40), bottom gives (30, 80) and bottomRight (60, 80).
    double x = bounds.center().x() - w / 2;
    double y = bounds.center().y() - h / 2;
    switch (mode) {
        case UIViewContentMode::top:
            y = bounds.top();
            break;
        case UIViewContentMode::bottom:
            y = bounds.bottom() - h;
            break;
        case UIViewContentMode::left:
            x = bounds.left();
            break;
        case UIViewContentMode::right:
            x = bounds.right() - w;
            break;
        case UIViewContentMode::topLeft:
            x = bounds.left();
            y = bounds.top();
            break;
        case UIViewContentMode::topRight:
            x = bounds.right() - w;
            y = bounds.top();
            break;
        case UIViewContentMode::bottomLeft:
            x = bounds.left();
            y = bounds.bottom() - h;
            break;
        case UIViewContentMode::bottomRight:
            x = bounds.right() - w;
            y = bounds.bottom() - h;
            break;
        default:
            break;
    }
    return QRectF(x, y, w, h);
}

// Sets the model and presented values directly, without the setters, so a new view starts at its
// frame with no animation. A non-finite frame is logged and leaves the members' initial geometry.
UIView::UIView(const QRectF& frame) : layer_(new CALayer(*this)) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, false);
    if (isFinite(frame)) {
        bounds_ = QRectF(QPointF(0, 0), frame.size());
        center_ = frame.center();
    } else {
        debugLog("UIView: non-finite frame refused at creation");
    }
    presentedBounds_ = bounds_;
    presentedCenter_ = center_;
    applyGeometry();
}

// The animations and the layout scheduler are told first, while the view is still complete. Each
// of the two loops ends only because the object it deletes takes itself off the list; the code
// further down does that for subviews.
UIView::~UIView() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    internal::ViewAnimations::viewWillBeDeleted(*this);
    internal::LayoutScheduler::viewWillBeDeleted(*this);
    // Subviews go first, each detaching itself, so that none reaches back
    // into this view once its members are gone.
    while (!subviews_.empty())
        delete subviews_.back();
    // The recognisers go while the view is whole (each takes itself off the
    // list).
    while (!gestureRecognizers_.empty())
        delete gestureRecognizers_.back();
    // Deleted by hand, because the base class would delete its child items only after the members
    // the border reads are gone.
    delete borderItem_;
    borderItem_ = nullptr;
    // A view deleted while in a tree leaves its superview's list without the notifications and the
    // new layout that detachFromSuperview brings.
    if (superview_ != nullptr) {
        auto& siblings = superview_->subviews_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        superview_ = nullptr;
    }
    if (viewport_ != nullptr)
        viewport_->rootViewWillBeDeleted(*this);
}

// Geometry -----------------------------------------------------------------

QTransform UIView::localToSuperview() const {
    // Qt applies the left factor first: the middle of the bounds goes to the origin, the transform
    // acts there, and the result is moved to the center. With bounds (0, 0, 100, 50), center (200,
    // 100) and no transform, the point (0, 0) becomes (-50, -25) and then (150, 75). It reads the
    // model values, so conversions and hit tests during an animation go by the values last set,
    // not by those shown.
    QPointF middle = bounds_.center();
    return QTransform::fromTranslate(-middle.x(), -middle.y()) *
           CATransform3DToQTransform(transform_) *
           QTransform::fromTranslate(center_.x(), center_.y());
}

// The frame is derived, not stored. Under a transform it is the upright box round the mapped
// bounds: a 100 x 50 view turned by 90 degrees has a 50 x 100 frame about the same center.
QRectF UIView::frame() const {
    if (CATransform3DIsIdentity(transform_))
        return QRectF(center_ - QPointF(bounds_.width() / 2, bounds_.height() / 2), bounds_.size());
    return localToSuperview().mapRect(bounds_);
}

void UIView::setFrame(const QRectF& frame) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!isFinite(frame)) {
        debugLog("UIView: non-finite frame refused");
        return;
    }
    // Through the virtual setters, so that subclasses see both parts.
    setCenter(frame.center());
    // Keeps the origin of the bounds, which shifts the subviews, and changes the size alone. The
    // size goes to the bounds as given, so on a transformed view frame() may read back something
    // else.
    setBounds(QRectF(bounds_.topLeft(), frame.size()));
}

void UIView::setBounds(const QRectF& bounds) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!isFinite(bounds)) {
        debugLog("UIView: non-finite bounds refused");
        return;
    }
    if (bounds == bounds_)
        return;
    QSizeF oldSize = bounds_.size();
    // The animation's start is what is shown now, not the old model value, so a change in the
    // middle of an animation goes on from there without a jump. It is taken before
    // propertyChanged, which may alter the presented value.
    QRectF from = presentedBounds_;
    bounds_ = bounds;
    internal::ViewAnimations::propertyChanged(*this, internal::AnimatedProperty::bounds, from);
    // A change of origin alone moves the subviews as a whole and needs no layout. A new size first
    // resizes the subviews by their masks, for which the old size is needed, and then asks for
    // layout here and in the superview.
    if (bounds.size() != oldSize) {
        autoresizeSubviews(oldSize);
        setNeedsLayout();
        if (superview_ != nullptr)
            superview_->setNeedsLayout();
    }
}

// Subviews are placed in this view's own bounds, so a move asks for no layout, unlike a change of
// size.
void UIView::setCenter(const QPointF& center) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!isFinite(center)) {
        debugLog("UIView: non-finite center refused");
        return;
    }
    if (center == center_)
        return;
    QPointF from = presentedCenter_;
    center_ = center;
    internal::ViewAnimations::propertyChanged(*this, internal::AnimatedProperty::center, from);
}

// Gives the item the same product as localToSuperview, but from the presented values. The three
// present methods for geometry end here, because the transform depends on bounds, center and
// transform together.
void UIView::applyGeometry() {
    // Asked before the transform changes: a view going from tilted to flat must have its old area
    // repainted as well.
    bool wasProjective = isProjective(*this);
    QPointF middle = presentedBounds_.center();
    setTransform(QTransform::fromTranslate(-middle.x(), -middle.y()) *
                 CATransform3DToQTransform(presentedTransform_) *
                 QTransform::fromTranslate(presentedCenter_.x(), presentedCenter_.y()));
    // The area the view left and the one it now covers: see repaintArea.
    if (QGraphicsScene* owner = scene(); owner != nullptr && (wasProjective || isProjective(*this)))
        owner->update();
}

void UIView::repaintArea(const QRectF& rect) {
    // Qt maps the bounds of an item under a perspective transform whose far
    // side crosses the eye plane (a tilted map) to a device rectangle beyond
    // the int range, and then drops the update as lying outside the viewport.
    // Such a view has the whole scene repainted instead.
    if (QGraphicsScene* owner = scene(); owner != nullptr && isProjective(*this)) {
        owner->update();
        return;
    }
    update(rect);
}

void UIView::presentBounds(const QRectF& bounds) {
    if (bounds != presentedBounds_) {
        // Before the change, so that the scene repaints the old area too.
        prepareGeometryChange();
        // The border item has the same bounding rectangle, so Qt must hear of its change
        // separately, and also before the new value is stored.
        if (borderItem_ != nullptr)
            borderItem_->geometryWillChange();
        presentedBounds_ = bounds;
    }
    // The transform turns about the middle of the presented bounds, so new bounds need a new
    // transform even if the center stays.
    applyGeometry();
}

void UIView::presentCenter(const QPointF& center) {
    presentedCenter_ = center;
    applyGeometry();
}

void UIView::presentTransform(const CATransform3D& transform) {
    presentedTransform_ = transform;
    applyGeometry();
}

// The presented alpha has no member of its own: it is the item's opacity, which setAlpha and
// presentationAlpha read back. Qt multiplies it with the opacity of the parent items.
void UIView::presentAlpha(double alpha) {
    setOpacity(alpha);
}

void UIView::presentBackgroundColor(const QColor& color) {
    presentedBackgroundColor_ = color;
    repaintArea();
}

// The border item is made at the first width above zero and then kept until the view goes; with a
// width back at zero its paint simply draws nothing.
void UIView::updateBorderItem() {
    if (borderItem_ == nullptr && layer_->borderWidth() > 0)
        borderItem_ = new BorderItem(*this);
    if (borderItem_ != nullptr)
        borderItem_->update();
    repaintArea();
}

void UIView::setAlpha(double alpha) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!std::isfinite(alpha)) {
        debugLog("UIView: non-finite alpha refused");
        return;
    }
    // Clamped before the comparison, so setting 1.5 on an opaque view counts as no change and
    // starts no animation.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_)
        return;
    double from = opacity();
    alpha_ = alpha;
    internal::ViewAnimations::propertyChanged(*this, internal::AnimatedProperty::alpha, from);
}

double UIView::presentationAlpha() const {
    return opacity();
}

// Takes effect at once, with no animation. Qt hides the child items along with their parent, so
// the subviews' own flags stay as they are.
void UIView::setHidden(bool hidden) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    setVisible(!hidden);
}

void UIView::setBackgroundColor(const QColor& color) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (color == backgroundColor_)
        return;
    // Read before the change, as the colour an animation starts from. An invalid colour is allowed
    // and means no background: paint skips it.
    QColor from = presentedBackgroundColor_;
    backgroundColor_ = color;
    internal::ViewAnimations::propertyChanged(*this, internal::AnimatedProperty::backgroundColor,
                                              from);
}

// The nearest valid colour on the way up wins, so an invalid tint colour means that the view
// inherits.
QColor UIView::tintColor() const {
    for (const UIView* view = this; view != nullptr; view = view->superview_)
        if (view->tintColor_.isValid())
            return view->tintColor_;
    return systemTint;
}

void UIView::setTintColor(const QColor& color) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (color == tintColor_)
        return;
    tintColor_ = color;
    propagateTintChange();
}

// Tells this view and those below that inherit from it. A subview with a colour of its own ends
// the walk, as nothing changes for it or for the views inheriting from it.
void UIView::propagateTintChange() {
    tintColorDidChange();
    repaintArea();
    // Goes over the live list, so an override of tintColorDidChange must not add or remove
    // siblings of its view.
    for (UIView* view : subviews_)
        if (!view->tintColor_.isValid())
            view->propagateTintChange();
}

void UIView::setClipsToBounds(bool clips) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (clips == clipsToBounds_)
        return;
    clipsToBounds_ = clips;
    applyClipping();
}

void UIView::applyClipping() {
    // A mask clips even when clipsToBounds is off. One flag limits the view's own painting and the
    // other its subviews, both to the outline from shape(), so this must run again when either
    // condition changes.
    bool clips = clipsToBounds_ || layer_->mask().has_value();
    prepareGeometryChange();
    setFlag(QGraphicsItem::ItemClipsToShape, clips);
    setFlag(QGraphicsItem::ItemClipsChildrenToShape, clips);
    repaintArea();
}

void UIView::setContentMode(UIViewContentMode mode) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (mode == contentMode_)
        return;
    contentMode_ = mode;
    repaintArea();
}

// Tree ---------------------------------------------------------------------

void UIView::attach(UIView* view, std::size_t index) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The walk up from this view starts at the view itself. Putting an ancestor below its own
    // descendant would close the tree into a ring, and the loops that climb by superview_ would
    // not end.
    if (view == nullptr || view == this || isDescendantOfView(view)) {
        debugLog("UIView: a view cannot become a subview of itself or its descendant");
        return;
    }
    // Already a subview: it only changes place, with no callbacks and no layout. The index counts
    // the list without the view: in A, B, C, moving A to index 1 first leaves B, C and then gives
    // B, A, C.
    if (view->superview_ == this) {
        auto& list = subviews_;
        list.erase(std::remove(list.begin(), list.end(), view), list.end());
        index = std::min(index, list.size());
        list.insert(list.begin() + std::ptrdiff_t(index), view);
        applyStacking();
        return;
    }
    // Calls the detaching step alone, so the view hears didMoveToSuperview once, for its new
    // superview, and not for the moment between the two.
    if (view->superview_ != nullptr)
        view->detachFromSuperview();
    // Another viewport's root view (a child controller's) leaves it.
    if (view->viewport_ != nullptr)
        view->viewport_->releaseRootView(*view);
    // An index past the end means the front, the end of the list.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    view->superview_ = this;
    // Must come before applyStacking, since stackBefore works only between items with the same
    // parent. It also brings the view into this view's scene.
    view->setParentItem(this);
    applyStacking();
    // A view that inherits its tint may have a different one under the new superview.
    if (!view->tintColor_.isValid())
        view->propagateTintChange();
    // The callbacks run once the list, superview_ and the item tree agree, so an override may use
    // the tree.
    didAddSubview(view);
    view->didMoveToSuperview();
    setNeedsLayout();
    view->setNeedsLayout();
    // A child controller's view entering its parent's shown tree appears.
    if (view->viewController_ != nullptr)
        view->viewController_->rootViewMoved();
}

void UIView::addSubview(UIView* view) {
    attach(view, subviews_.size());
}

void UIView::insertSubview(UIView* view, std::size_t index) {
    attach(view, index);
}

// Works out the index as attach counts it, in the list without the view. In A, B, C, putting A
// above C starts from 3, and as A stands before C it drops to 2; attach takes A out and gives B,
// C, A. A sibling that is not a subview here puts the view at the front.
void UIView::insertSubviewAbove(UIView* view, UIView* sibling) {
    auto found = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (found == subviews_.end()) {
        addSubview(view);
        return;
    }
    std::size_t index = std::size_t(found - subviews_.begin()) + 1;
    if (view != nullptr && view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own < found)
            --index;
    }
    attach(view, index);
}

// As for insertion above, but at the sibling's own place: in A, B, C, putting A below C turns
// index 2 into 1 and gives B, A, C. With an unknown sibling the view goes to the back.
void UIView::insertSubviewBelow(UIView* view, UIView* sibling) {
    auto found = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (found == subviews_.end()) {
        insertSubview(view, 0);
        return;
    }
    std::size_t index = std::size_t(found - subviews_.begin());
    if (view != nullptr && view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own < found)
            --index;
    }
    attach(view, index);
}

// Does nothing for a view that is not a subview here. The size is one more than the list holds
// once the view is taken out, and attach brings the index down to the end.
void UIView::bringSubviewToFront(UIView* view) {
    if (view != nullptr && view->superview_ == this)
        attach(view, subviews_.size());
}

void UIView::sendSubviewToBack(UIView* view) {
    if (view != nullptr && view->superview_ == this)
        attach(view, 0);
}

// Indices out of range, or two equal ones, change nothing. The subviews stay the same, so no
// callbacks run.
void UIView::exchangeSubviews(std::size_t first, std::size_t second) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (first >= subviews_.size() || second >= subviews_.size() || first == second)
        return;
    std::swap(subviews_[first], subviews_[second]);
    applyStacking();
}

// Needs a superview: both callers check for one first. The superview is told while the view is
// still on its list. The view itself is not told here; that is left to the caller.
void UIView::detachFromSuperview() {
    UIView* parent = superview_;
    parent->willRemoveSubview(this);
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    superview_ = nullptr;
    setParentItem(nullptr);
    // Without a parent item the view would stay in the scene as a top-level item and still be
    // shown, so it is taken out of the scene too.
    if (QGraphicsScene* owner = scene())
        owner->removeItem(this);
    parent->setNeedsLayout();
}

// The view is not deleted. It has left the superview's list, so the superview's destructor no
// longer deletes it either.
void UIView::removeFromSuperview() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (superview_ == nullptr)
        return;
    detachFromSuperview();
    // An inherited tint falls back to the system tint once the superviews are gone.
    if (!tintColor_.isValid())
        propagateTintChange();
    didMoveToSuperview();
    if (viewController_ != nullptr)
        viewController_->rootViewMoved();
}

// A view counts as its own descendant, which attach relies on. A null view gives false, as the
// loop ends before comparing with null.
bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* v = this; v != nullptr; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

// Searches depth first, this view before its subviews and the back subview before the front one;
// of several views with the tag, the first in that order is returned.
UIView* UIView::viewWithTag(int tag) {
    if (tag_ == tag)
        return this;
    for (UIView* view : subviews_)
        if (UIView* found = view->viewWithTag(tag))
            return found;
    return nullptr;
}

void UIView::applyStacking() {
    // Equal z values keep the sibling order; QGraphicsItem orders them by
    // insertion, which `stackBefore` rearranges. Going from the front, each
    // view is put before the one that follows it.
    for (UIView* view : subviews_)
        view->setZValue(view->layer_->zPosition());
    // Runs from the last pair down to the first: with A, B, C, B is put before C and then A before
    // B. With no subviews or one, the condition fails at once, so the unsigned index is not used
    // after it wraps.
    for (std::size_t i = subviews_.size(); i-- > 1;)
        subviews_[i - 1]->stackBefore(subviews_[i]);
}

// Layout -------------------------------------------------------------------

void UIView::autoresizeSubviews(const QSizeF& oldSize) {
    if (!autoresizesSubviews_)
        return;
    QSizeF newSize = bounds_.size();
    // Goes over a copy, because setFrame calls virtual setters and an override may change the list
    // of subviews.
    for (UIView* view : std::vector(subviews_)) {
        unsigned mask = view->autoresizingMask_;
        if (mask == UIViewAutoresizing::none)
            continue;
        QRectF f = view->frame();
        using namespace UIViewAutoresizing;
        // Each bit test turns into a bool; left and top margins count as leading, right and bottom
        // ones as trailing.
        UIAutoresizedSpan x = autoresizeSpan(f.x(), f.width(), oldSize.width(), newSize.width(),
                                             mask & flexibleLeftMargin, mask & flexibleWidth,
                                             mask & flexibleRightMargin);
        UIAutoresizedSpan y = autoresizeSpan(f.y(), f.height(), oldSize.height(), newSize.height(),
                                             mask & flexibleTopMargin, mask & flexibleHeight,
                                             mask & flexibleBottomMargin);
        QRectF resized(x.origin, y.origin, x.length, y.length);
        // An unchanged frame is not set again, which spares the overridable setters a call without
        // effect.
        if (resized != f)
            view->setFrame(resized);
    }
}

void UIView::setNeedsLayout() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    needsLayout_ = true;
    internal::LayoutScheduler::viewNeedsLayout(*this);
}

void UIView::layoutIfNeeded() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    internal::LayoutScheduler::layoutIfNeeded(*this);
}

// By default a view fits the size it has, so sizeToFit changes something only where a subclass
// gives another answer.
QSizeF UIView::sizeThatFits(const QSizeF&) const {
    return bounds_.size();
}

// Holds the frame's top left corner, so the center moves. A frame of (10, 10, 100, 20) that fits
// 60 x 20 has its center go from (60, 20) to (40, 20).
void UIView::sizeToFit() {
    QRectF f = frame();
    setFrame(QRectF(f.topLeft(), sizeThatFits(f.size())));
}

// Drawing ------------------------------------------------------------------

void UIView::draw(QPainter&, const QRectF&) {}

void UIView::setNeedsDisplay() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    repaintArea();
}

QRectF UIView::boundingRect() const {
    // Qt culls an item whose bounds, mapped to the viewport, give no device
    // rectangle. A view tilted so far that its far side lies behind the eye
    // (a large tilted map) maps there to coordinates past the int range; the
    // rectangle Qt rounds them to is then empty, and the whole view, in
    // front of the eye as most of it is, went undrawn for as long as the pan
    // kept it so. The part behind the eye (and the part so near the eye
    // plane that it lies far off any screen) is left out of the bounds.
    if (scene() == nullptr)
        return presentedBounds_;
    // The scene transform tells which part of the bounds lies behind the eye; a view outside a
    // scene has none and returned its plain bounds above.
    return boundsInFrontOfEye(presentedBounds_, sceneTransform());
}

// The outline Qt clips to under the flags set in applyClipping: the bounds, rounded if there is a
// corner radius, the mask's path, or where both apply, what they have in common.
QPainterPath UIView::shape() const {
    QPainterPath path;
    double radius = layer_->cornerRadius();
    if (clipsToBounds_) {
        if (radius > 0) {
            path.addRoundedRect(presentedBounds_, radius, radius);
        } else {
            path.addRect(presentedBounds_);
        }
    }
    if (const auto& mask = layer_->mask()) {
        // The mask's path starts from its own frame, so it is shifted into the view's coordinates.
        // The fill rule is set before the intersection, which depends on it.
        QPainterPath maskPath = mask->path.translated(mask->frame.topLeft());
        maskPath.setFillRule(mask->fillRule);
        path = clipsToBounds_ ? path.intersected(maskPath) : maskPath;
    }
    // Only a view without clipping and mask falls back to its bounds. A clipped view whose mask
    // lies outside the bounds keeps an empty outline and so shows nothing, not everything.
    if (path.isEmpty() && !clipsToBounds_ && !layer_->mask())
        path.addRect(presentedBounds_);
    return path;
}

// Paints background, contents and then draw(), each over the one before. Subviews and border
// follow as child items of their own.
void UIView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF& rect = presentedBounds_;
    if (presentedBackgroundColor_.isValid() && presentedBackgroundColor_.alpha() > 0) {
        double radius = layer_->cornerRadius();
        if (radius > 0) {
            QPainterPath path;
            path.addRoundedRect(rect, radius, radius);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->fillPath(path, presentedBackgroundColor_);
            // Turned off again so that the contents and draw() start alike with and without
            // rounded corners.
            painter->setRenderHint(QPainter::Antialiasing, false);
        } else {
            painter->fillRect(rect, presentedBackgroundColor_);
        }
    }
    const QImage& contents = layer_->contents();
    if (!contents.isNull()) {
        if (const auto& repeat = layer_->contentsRepeat()) {
            // A repeat of empty size draws no contents, but draw() below still runs.
            if (!repeat->size.isEmpty()) {
                // The repeat's size is in pixels, as a whole picture of its copies would be; the
                // image's pixel ratio turns it into points. 200 x 100 pixels at a ratio of 2 are
                // laid out as 100 x 50.
                const QSizeF size = QSizeF(repeat->size) / contents.devicePixelRatio();
                drawContents(*painter, contents, &*repeat,
                             contentRectForMode(contentMode_, size, rect));
            }
        } else {
            QRectF target =
                contentRectForMode(contentMode_, contents.deviceIndependentSize(), rect);
            drawContentsImage(*painter, contents, target);
        }
    }
    draw(*painter, rect);
}

void UIView::drawContentsImage(QPainter& painter, const QImage& image, const QRectF& target) const {
    drawContents(painter, image, nullptr, target);
}

// Draws the image or its repeat in one of two ways: copied onto whole device pixels where it
// appears at its own size, or scaled with the layer's filter. An empty target draws nothing.
void UIView::drawContents(QPainter& painter, const QImage& image,
                          const CALayerContentsRepeat* repeat, const QRectF& target) const {
    if (image.isNull() || target.isEmpty())
        return;
    // A repeat is drawn as the image of all its copies would be.
    const QSize pixels = repeat != nullptr ? repeat->size : image.size();
    const auto drawImage = [&](const QRectF& into) {
        if (repeat != nullptr) {
            internal::RepeatedContents::draw(painter, image, *repeat, into);
        } else {
            internal::ContentsTiles::draw(painter, image, into);
        }
    };
    const QTransform device = painter.deviceTransform();
    // An image shown at its own size (a thumbnail in a cell, say) that lies
    // between device pixels, as an aspect-filled one centred in its view
    // often does, would be filtered pixel by pixel in every frame; on whole
    // device pixels it is copied. Half a pixel of shift is not seen.
    if (device.type() <= QTransform::TxScale) {
        // Transform types up to TxScale only move and scale, so the target is still an upright
        // rectangle on the device. A rotated or tilted one cannot be put on whole pixels and takes
        // the filtered way.
        const QRectF onDevice = device.mapRect(target);
        // The tolerance lets through rounding errors in the transform. A 100 pixel wide image in a
        // target 50 wide at x = 10.3, at scale 2, covers 100 device pixels from 20.6: it matches
        // and moves to 21.
        if (std::abs(onDevice.width() - pixels.width()) < 0.01 &&
            std::abs(onDevice.height() - pixels.height()) < 0.01) {
            const QRectF snapped(std::round(onDevice.x()), std::round(onDevice.y()), pixels.width(),
                                 pixels.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            // The painter still applies its transform, so the snapped rectangle is mapped back
            // first: device x = 21 at scale 2 becomes 10.5.
            drawImage(device.inverted().mapRect(snapped));
            return;
        }
    }
    // Magnified or minified, judged by how many device pixels one image pixel
    // covers along x.
    double deviceWidth = std::hypot(device.m11(), device.m12()) * target.width();
    bool magnified = deviceWidth > pixels.width();
    CALayerContentsFilter filter =
        magnified ? layer_->magnificationFilter() : layer_->minificationFilter();
    // Set in both cases, since the painter may come with either setting. Filters other than
    // nearest are drawn smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          filter != CALayerContentsFilter::nearest);
    drawImage(target);
}

// Coordinates ----------------------------------------------------------------

namespace {

// The chain from the top of the tree down to `view`, top first.
std::vector<const UIView*> chainFromTop(const UIView* view) {
    // The view itself is part of the chain, so for a view that is not null it has at least one
    // entry and its front may be read.
    std::vector<const UIView*> chain;
    for (const UIView* v = view; v != nullptr; v = v->superview())
        chain.push_back(v);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

}  // namespace

// Climbs from this view to the top of its tree and then goes down to the other view, so the two
// need not be related beyond sharing a top. A null view stops after the climb, in the viewport's
// coordinates.
QPointF UIView::convertPointToView(const QPointF& point, const UIView* view) const {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (view == this)
        return point;
    // Up to the coordinates of the top view's superview (the viewport's).
    QPointF p = point;
    const UIView* top = this;
    for (const UIView* v = this; v != nullptr; v = v->superview_) {
        p = mapProjectivePoint(v->localToSuperview(), p);
        // Under a perspective transform a point may have no image. The conversion ends at the
        // first such step, as later ones could not repair it.
        if (!isFinite(p))
            return notAPoint();
        top = v;
    }
    if (view == nullptr)
        return p;
    std::vector<const UIView*> chain = chainFromTop(view);
    // Views in different trees have no coordinates in common, so the point has no counterpart.
    if (chain.front() != top)
        return notAPoint();
    // Undoes the transforms from the top down, the reverse of the order in which the climb applied
    // them.
    for (const UIView* v : chain) {
        p = unmapProjectivePoint(v->localToSuperview(), p);
        if (!isFinite(p))
            return notAPoint();
    }
    return p;
}

QPointF UIView::convertPointFromView(const QPointF& point, const UIView* view) const {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Between two views this is the opposite conversion with the roles exchanged. Only a null
    // view, the viewport's coordinates, needs the walk down below.
    if (view != nullptr)
        return view->convertPointToView(point, this);
    QPointF p = point;
    for (const UIView* v : chainFromTop(this)) {
        p = unmapProjectivePoint(v->localToSuperview(), p);
        if (!isFinite(p))
            return notAPoint();
    }
    return p;
}

// Maps the four corners and returns the upright box round them, so a rotated rectangle comes back
// larger: 100 x 50 turned by 45 degrees gives a box about 106 on each side.
QRectF UIView::convertRectToView(const QRectF& rect, const UIView* view) const {
    QPointF corners[4] = {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()};
    // The limits start inside out, so the first corner sets all four.
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const QPointF& corner : corners) {
        QPointF p = convertPointToView(corner, view);
        // One corner without an image makes the whole rectangle unusable; it returns a NaN origin
        // and no size, which the caller can test with isFinite.
        if (!isFinite(p))
            return QRectF(notAPoint(), QSizeF(0, 0));
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF UIView::convertRectFromView(const QRectF& rect, const UIView* view) const {
    if (view != nullptr)
        return view->convertRectToView(rect, this);
    // Repeats the corner walk of convertRectToView, because for the viewport's coordinates there
    // is no view to call that method on.
    QPointF corners[4] = {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()};
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const QPointF& corner : corners) {
        QPointF p = convertPointFromView(corner, nullptr);
        if (!isFinite(p))
            return QRectF(notAPoint(), QSizeF(0, 0));
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Hit testing ----------------------------------------------------------------

bool UIView::pointInside(const QPointF& point, UIEvent*) const {
    // Points on the edges count as inside, while bounds without width or height contain nothing.
    // Corner radius and mask play no part.
    return bounds_.contains(point);
}

bool UIView::scrollWheel(const QWheelEvent&) {
    return false;
}

bool UIView::contextMenuRequested(const QPointF&, const QPoint&) {
    return false;
}

// Finds the front view under a point given in this view's coordinates. A view that is hidden,
// nearly transparent or closed to interaction takes its whole subtree out; an alpha of exactly
// 0.01 can still be hit.
UIView* UIView::hitTest(const QPointF& point, UIEvent* event) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_)
        return nullptr;
    // The view's own test comes first, so a subview that reaches beyond these bounds is not hit
    // there, even where it is drawn.
    if (!isFinite(point) || !pointInside(point, event))
        return nullptr;
    // Front to back: by layer z, then by reverse order.
    std::vector<UIView*> order(subviews_.rbegin(), subviews_.rend());
    // The sort must be stable to keep the reversed sibling order among equal z positions. With A
    // and B at 0 and C at -1, the reversed list C, B, A becomes B, A, C, which matches the drawing
    // order from front to back.
    std::stable_sort(order.begin(), order.end(), [](const UIView* a, const UIView* b) {
        return a->layer_->zPosition() > b->layer_->zPosition();
    });
    for (UIView* view : order) {
        QPointF local = unmapProjectivePoint(view->localToSuperview(), point);
        // A subview whose perspective gives it no point at this place is passed over, and the ones
        // behind it are still tried.
        if (!isFinite(local))
            continue;
        if (UIView* hit = view->hitTest(local, event))
            return hit;
    }
    return this;
}

// Window and responder chain ---------------------------------------------------

UIViewport* UIView::viewport() const {
    // The viewport is looked up from the top of the tree, so a view moved elsewhere needs no
    // update of its own.
    const UIView* top = this;
    while (top->superview_ != nullptr)
        top = top->superview_;
    return top->viewport_;
}

UIWindow* UIView::window() const {
    VORLA_UI_ASSERT_MAIN_THREAD();
    UIViewport* host = viewport();
    // Views in a hidden viewport count as having no window. The cast below also gives null when
    // the viewport's top-level widget is not a UIWindow.
    if (host == nullptr || !host->isVisible())
        return nullptr;
    return dynamic_cast<UIWindow*>(host->window());
}

// A view's controller comes before its superview in the chain.
UIResponder* UIView::nextResponder() const {
    if (viewController_ != nullptr)
        return viewController_;
    return superview_;
}

// Walks up to the nearest view that decides. On one view its own style override is looked at
// before its controller, and the controller then answers for everything above. An override
// replaces the style alone; idiom and scale remain the desktop's.
UITraitCollection UIView::traitCollection() const {
    for (const UIView* view = this; view != nullptr; view = view->superview_) {
        if (view->overrideStyle_ != UIUserInterfaceStyle::unspecified) {
            UITraitCollection traits = UITraitCollection::current();
            traits.userInterfaceStyle = view->overrideStyle_;
            return traits;
        }
        if (view->viewController_ != nullptr)
            return view->viewController_->traitCollection();
    }
    return UITraitCollection::current();
}

void UIView::setOverrideUserInterfaceStyle(UIUserInterfaceStyle style) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    overrideStyle_ = style;
    setNeedsDisplay();
}

// Gesture recognisers -----------------------------------------------------------

void UIView::addGestureRecognizer(UIGestureRecognizer* recognizer) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (recognizer == nullptr)
        return;
    // Adding it twice would put it on the list twice, and the destructor counts on one entry for
    // each recogniser.
    if (recognizer->view_ == this)
        return;
    // A recogniser serves one view at a time. It leaves the old one first, since the removal
    // clears the view and parent that are set next.
    if (recognizer->view_ != nullptr)
        recognizer->view_->removeGestureRecognizer(recognizer);
    recognizer->view_ = this;
    recognizer->setParent(this);
    gestureRecognizers_.push_back(recognizer);
}

void UIView::removeGestureRecognizer(UIGestureRecognizer* recognizer) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // A recogniser of another view, or null, is not found and is left alone.
    auto found = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (found == gestureRecognizers_.end())
        return;
    gestureRecognizers_.erase(found);
    recognizer->setEnabled(false);
    recognizer->setEnabled(true);
    recognizer->view_ = nullptr;
    // Without a parent the recogniser is no longer deleted with this view; it is the caller's to
    // delete or to add elsewhere.
    recognizer->setParent(nullptr);
}

// First responder -------------------------------------------------------------

bool UIView::becomeFirstResponder() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    UIViewport* host = viewport();
    // The viewport holds the one first responder of its tree, so a view outside a viewport cannot
    // become it.
    if (host == nullptr || !canBecomeFirstResponder())
        return false;
    if (host->firstResponder_ == this)
        return true;
    // The present first responder may refuse to resign, and then keeps its place. One that has
    // since left this viewport is not asked and is simply replaced.
    if (UIView* current = host->firstResponder_;
        current != nullptr && current->viewport() == host && !current->resignFirstResponder())
        return false;
    host->firstResponder_ = this;
    return true;
}

// Clears the viewport's pointer only if it names this view, so that resigning does not push out
// another one. This version does not refuse; an override can return false to keep the focus.
bool UIView::resignFirstResponder() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    UIViewport* host = viewport();
    if (host != nullptr && host->firstResponder_ == this)
        host->firstResponder_ = nullptr;
    return true;
}

// Looks up the viewport afresh, so a view taken out of the tree does not count as first responder,
// even if the viewport's pointer still names it.
bool UIView::isFirstResponder() const {
    UIViewport* host = viewport();
    return host != nullptr && host->firstResponder_ == this;
}

}  // namespace vorla
