/*
 * Shows a tree of views inside a QGraphicsView and turns Qt's events into what the views
 * understand. The scene holds one root view that is kept at the size of the viewport, so scene and
 * viewport coordinates coincide. Mouse and touch events go either to a hosted Qt widget, through
 * the QGraphicsView handlers, or to the shared TouchDispatcher; the choice is made at the press
 * and kept until the buttons are up. Wheel and context menu events instead climb from the hit view
 * through its superviews until one takes them. Pending layout is run before painting and before
 * those two climbs, so that both work on current frames.
 */
#include "platform/ui/UIViewport.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWidgetView.h"
#include "platform/ui/internal/LayoutScheduler.h"
#include "platform/ui/internal/TouchDispatcher.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTouchEvent>
#include <QWheelEvent>

namespace vorla {

namespace {

// The defaults describe failure, so the probe can return early at any step and still report that
// OpenGL is unavailable.
struct OpenGLProbe {
    bool available = false;
    QString renderer;
};

// Tries OpenGL with a throwaway context on an offscreen surface, so no window is needed. The
// static local makes this happen once per process; later calls get the stored answer, even if the
// graphics setup has changed since.
const OpenGLProbe& probeOpenGL() {
    static const OpenGLProbe probe = [] {
        OpenGLProbe result;
        QOpenGLContext context;
        if (!context.create())
            return result;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface))
            return result;
        // The driver can only be asked while the context is current, so the name is copied into a
        // QString before doneCurrent. A null name leaves the renderer empty but still counts as
        // available.
        const GLubyte* name = context.functions()->glGetString(GL_RENDERER);
        result.renderer =
            name != nullptr ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QString();
        result.available = true;
        context.doneCurrent();
        return result;
    }();
    return probe;
}

// Falls back to raster when OpenGL is wanted but cannot be had. The message is logged for the
// first such viewport only.
UIViewport::Kind resolveKind(UIViewport::Kind wanted) {
    if (wanted == UIViewport::Kind::openGL && !UIViewport::openGLAvailable()) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            debugLog("UIViewport: no OpenGL context can be made; drawing with the raster engine");
        }
        return UIViewport::Kind::raster;
    }
    return wanted;
}

}  // namespace

UIViewport::Kind UIViewport::defaultKind() {
    // Case and surrounding blanks do not matter: " GL " becomes "gl" and picks OpenGL. An unset or
    // unknown value ends in raster.
    QByteArray wanted = qgetenv("VORLA_VIEWPORT").trimmed().toLower();
    if (wanted == "opengl" || wanted == "gl")
        return Kind::openGL;
    if (wanted == "raster")
        return Kind::raster;
    return Kind::raster;
}

bool UIViewport::openGLAvailable() {
    return probeOpenGL().available;
}

QString UIViewport::openGLRenderer() {
    return probeOpenGL().renderer;
}

UIViewport::UIViewport(QWidget* parent) : UIViewport(defaultKind(), parent) {}

// The stored kind is the resolved one, so it can be raster although the caller asked for OpenGL.
UIViewport::UIViewport(Kind kind, QWidget* parent)
    : QGraphicsView(parent), kind_(resolveKind(kind)) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (kind_ == Kind::openGL) {
        // This has to come before the settings below: they are made on the widget that viewport()
        // returns, and replacing that widget later would lose them.
        setViewport(new QOpenGLWidget);
        // The GL surface is redrawn whole; partial updates only cost there.
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    } else {
        setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    }
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Together with the hidden scroll bars and the absent anchors this pins the scene's origin to
    // the top left corner, which the event handlers rely on when they convert positions.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setDragMode(QGraphicsView::NoDrag);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);
    setBackgroundBrush(palette().color(QPalette::Window));
    // The view fills every exposed part with its background brush before the
    // scene: a filled widget background beneath it would be a second fill of
    // every pixel, in every frame.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, true);
    // Items move all the time (pan, zoom, animations); an index would only be
    // rebuilt for every frame.
    scene_.setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(&scene_);
    root_ = new UIView(QRectF(0, 0, width(), height()));
    root_->viewport_ = this;
    scene_.addItem(root_);
    scene_.setSceneRect(QRectF(0, 0, width(), height()));
}

UIViewport::~UIViewport() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The dispatcher is told first, while the views it may be tracking touches for still exist.
    internal::TouchDispatcher::shared().viewportWillBeDeleted(*this);
    // The root view (and its tree) goes before the scene it lies in.
    delete root_;
    root_ = nullptr;
}

// Takes over the view and deletes the previous root with its tree. Null and the current root are
// ignored, so calling it again with the same view is harmless.
void UIViewport::setRootView(UIView* view) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (view == nullptr || view == root_)
        return;
    internal::TouchDispatcher::shared().viewportWillBeDeleted(*this);
    delete root_;
    view->removeFromSuperview();
    root_ = view;
    root_->viewport_ = this;
    scene_.addItem(root_);
    root_->setFrame(QRectF(0, 0, viewport()->width(), viewport()->height()));
}

UIView* UIViewport::firstResponder() const {
    return firstResponder_;
}

void UIViewport::setSeeThrough(bool seeThrough) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    seeThrough_ = seeThrough;
    setBackgroundBrush(seeThrough ? QBrush(Qt::NoBrush)
                                  : QBrush(palette().color(QPalette::Window)));
    setAutoFillBackground(!seeThrough && autoFillBackground());
    // Opaque, the background brush fills every exposed part (see the
    // constructor); see-through, what lies behind shows.
    viewport()->setAutoFillBackground(false);
    // Opaque painting promises Qt that every pixel is painted. Without a background brush that no
    // longer holds, and leaving the attribute set would keep stale pixels where the views are
    // clear.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, !seeThrough);
    viewport()->update();
}

// Gives the root view up without deleting it: removeItem passes ownership to the caller. An empty
// view takes its place, so the viewport still has a root for layout and hit tests. A view that is
// not the root is ignored.
void UIViewport::releaseRootView(UIView& view) {
    if (&view != root_)
        return;
    internal::TouchDispatcher::shared().viewportWillBeDeleted(*this);
    // A first responder inside the departing tree must not be kept, or the next press here would
    // act on a view that belongs elsewhere.
    if (firstResponder_ != nullptr && firstResponder_->isDescendantOfView(&view))
        firstResponder_ = nullptr;
    scene_.removeItem(root_);
    root_->viewport_ = nullptr;
    root_ = new UIView(QRectF(0, 0, viewport()->width(), viewport()->height()));
    root_->viewport_ = this;
    scene_.addItem(root_);
}

// Only forgets the pointer, as the view is already on its way out. From then on root_ is null,
// which is why the event handlers test it.
void UIViewport::rootViewWillBeDeleted(UIView& view) {
    if (&view == root_)
        root_ = nullptr;
}

void UIViewport::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    QRectF area(0, 0, viewport()->width(), viewport()->height());
    scene_.setSceneRect(area);
    if (root_ != nullptr)
        root_->setFrame(area);
}

void UIViewport::paintEvent(QPaintEvent* event) {
    internal::LayoutScheduler::layoutPendingViews();
    QGraphicsView::paintEvent(event);
}

void UIViewport::setKeyScrollView(UIScrollView* scrollView) {
    keyScrollView_ = scrollView;
}

namespace {

// Walks from the view up to its root; one hidden or nearly clear ancestor is enough to say no.
// Each alpha is tested alone, not multiplied: 0.1 inside 0.05 passes, although the product is
// 0.005. Position and clipping are not considered.
bool isShownIn(const UIView& view, const UIViewport& viewport) {
    if (view.viewport() != &viewport)
        return false;
    for (const UIView* v = &view; v != nullptr; v = v->superview()) {
        if (v->isHidden() || v->alpha() < 0.01)
            return false;
    }
    return true;
}

}  // namespace

void UIViewport::wheelEvent(QWheelEvent* event) {
    // Ignored events go on to the widgets around the viewport; Ctrl+wheel
    // belongs to the screens (zoom), whatever lies under the pointer.
    event->ignore();
    if (root_ == nullptr || (event->modifiers() & Qt::ControlModifier))
        return;
    internal::LayoutScheduler::layoutPendingViews();
    QPointF point = root_->convertPointFromView(event->position(), nullptr);
    // Starts at the deepest view under the pointer. A view that returns false, such as an inner
    // one that has no use for the wheel, passes the event to its superview.
    for (UIView* view = root_->hitTest(point, nullptr); view != nullptr; view = view->superview()) {
        if (view->scrollWheel(*event)) {
            event->accept();
            return;
        }
    }
}

void UIViewport::contextMenuEvent(QContextMenuEvent* event) {
    event->ignore();
    if (root_ == nullptr)
        return;
    internal::LayoutScheduler::layoutPendingViews();
    QPointF point = root_->convertPointFromView(QPointF(event->pos()), nullptr);
    for (UIView* view = root_->hitTest(point, nullptr); view != nullptr; view = view->superview()) {
        // Converted anew at each step, because every view expects the position in its own
        // coordinates.
        QPointF local = view->convertPointFromView(QPointF(event->pos()), nullptr);
        if (view->contextMenuRequested(local, event->globalPos())) {
            event->accept();
            return;
        }
    }
}

void UIViewport::keyPressEvent(QKeyEvent* event) {
    // Keys belong to a hosted widget that has the focus (a text field's line
    // edit); otherwise they go on to the window's shortcuts.
    if (scene_.focusItem() != nullptr) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    event->ignore();
    // The event stays ignored unless the chosen scroll view is shown here and really uses the key,
    // so other keys still reach the window.
    UIScrollView* target = keyScrollView_.data();
    if (target != nullptr && isShownIn(*target, *this) && target->scrollKey(*event))
        event->accept();
}

void UIViewport::keyReleaseEvent(QKeyEvent* event) {
    if (scene_.focusItem() != nullptr) {
        QGraphicsView::keyReleaseEvent(event);
        return;
    }
    event->ignore();
}

UIView* UIViewport::viewAt(const QPointF& point) const {
    if (root_ == nullptr)
        return nullptr;
    return root_->hitTest(root_->convertPointFromView(point, nullptr), nullptr);
}

// More than a question: it also ends editing elsewhere. A press outside the first responder's
// subtree makes it resign, while one inside leaves it alone. Call it only for real presses; viewAt
// answers without side effects.
bool UIViewport::pressGoesToWidget(const QPointF& point) {
    if (root_ == nullptr)
        return false;
    UIView* hit = viewAt(point);
    if (firstResponder_ != nullptr && (hit == nullptr || !hit->isDescendantOfView(firstResponder_)))
        firstResponder_->resignFirstResponder();
    bool widget = dynamic_cast<UIWidgetView*>(hit) != nullptr;
    // A press beside every hosted widget takes the keyboard focus from them.
    if (!widget && scene_.focusItem() != nullptr)
        scene_.setFocusItem(nullptr);
    return widget;
}

// Left empty so that QGraphicsView cannot shift the contents, for example to bring a focused item
// into sight. Scrolling is the business of the views.
void UIViewport::scrollContentsBy(int, int) {}

// The mouse with its left button is one touch; the other buttons are not
// touches.
void UIViewport::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Once set, the flag skips the hit test, so a second button pressed during a widget press goes
    // to Qt too, wherever the pointer is by then.
    if (!widgetPress_ && pressGoesToWidget(event->position()))
        widgetPress_ = true;
    if (widgetPress_) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    internal::TouchDispatcher::shared().mousePressed(*this, event->position());
}

void UIViewport::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!widgetPress_ && pressGoesToWidget(event->position()))
        widgetPress_ = true;
    if (widgetPress_) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    // The desktop calls the second press of a double click a double click;
    // for the touches it is a press, counted by their tap count.
    mousePressEvent(event);
}

void UIViewport::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (widgetPress_) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        internal::TouchDispatcher::shared().mouseMoved(*this, event->position());
    } else {
        // Without the left button no touch is under way, so a move is only hovering, even with
        // another button held.
        internal::TouchDispatcher::shared().pointerHovered(*this, event->position());
        // Hosted widgets see the pointer too (hover highlights, tool tips).
        QGraphicsView::mouseMoveEvent(event);
        // QGraphicsView may have ignored the event when no item wanted it, so it is accepted
        // again.
        event->accept();
    }
}

void UIViewport::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (widgetPress_) {
        // buttons() no longer contains the button just released. With left and right down,
        // releasing left leaves right, so the widget keeps the mouse; releasing right then clears
        // the flag. This event itself still goes to the widget.
        if (event->buttons() == Qt::NoButton)
            widgetPress_ = false;
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    internal::TouchDispatcher::shared().mouseReleased(*this, event->position());
}

void UIViewport::leaveEvent(QEvent* event) {
    internal::TouchDispatcher::shared().pointerLeft(*this);
    QGraphicsView::leaveEvent(event);
}

bool UIViewport::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin: {
            // A finger that lands on a hosted widget is left to Qt, which
            // then hands the widget the mouse presses it makes of it.
            auto* touch = static_cast<QTouchEvent*>(event);
            // Only a touch that begins with a single finger is left to the widget. Ignoring it
            // makes Qt synthesize mouse events, which reach mousePressEvent and are routed there;
            // two fingers landing together go to the dispatcher even over a widget.
            if (touch->pointCount() == 1 &&
                dynamic_cast<UIWidgetView*>(viewAt(touch->point(0).position())) != nullptr) {
                event->ignore();
                return false;
            }
            internal::TouchDispatcher::shared().touchEvent(*this, *touch);
            event->accept();
            return true;
        }
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            internal::TouchDispatcher::shared().touchEvent(*this,
                                                           *static_cast<QTouchEvent*>(event));
            event->accept();
            return true;
        case QEvent::NativeGesture: {
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            bool taken = internal::TouchDispatcher::shared().nativeGesture(*this, *gesture,
                                                                           gesture->position());
            // A gesture that the dispatcher does not take stays unaccepted, so Qt can offer it to
            // the parent widgets.
            event->setAccepted(taken);
            return taken;
        }
        default:
            // Paint, mouse, wheel and context menu events pass through here, and the base class
            // calls the handlers above for them.
            return QGraphicsView::viewportEvent(event);
    }
}

}  // namespace vorla
