#pragma once
// The widget that shows a view tree: a QGraphicsView over a scene of its own,
// whose root view always fills it. It never scrolls or zooms by itself: it has
// no scroll bars. Pending layout runs before each paint.
//
// Wheel: each wheel event goes to the views under the pointer, innermost
// first, until one takes it (UIView::scrollWheel: scroll views that can still
// move that way, the map view); one that none takes, and every Ctrl+wheel, is
// left to the widgets around the viewport. Every wheel event also reaches the
// screens as an AppEvent from the event adapter.
//
// Keys: the scroll keys go to the scroll view of this viewport's tree used
// last (wheel, drag, press), while it is shown; otherwise they are left to
// the widgets around.
//
// Context menus (right button, menu key) are offered to the views under the
// pointer, innermost first (UIView::contextMenuRequested).
//
// Input: the mouse (left button), touch screens and touchpad pinches become
// touches for the view tree's recognisers and views (see UITouch.h and
// TouchDispatcher); pointer moves without a button drive hover recognisers.
// While the application ignores interaction events, nothing gets through.
// A press (or a single finger) that hits a widget view (UIWidgetView) goes to
// its widget instead, with the moves and the release that follow; hover moves
// reach hosted widgets too, and keys go to the hosted widget that has the
// focus.
//
// First responder: at most one view of the tree is the first responder (the
// text field being edited, see UIResponder). A press on anything that is not
// it (or inside it) asks it to resign first.
//
// Its drawing surface is the raster engine or an OpenGL widget. New viewports
// take `defaultKind()`: the faster of the two as measured (bench/ui), unless
// the environment variable VORLA_VIEWPORT says "raster" or "opengl". Without
// a working OpenGL context the OpenGL kind falls back to raster (logged once).
//
// Main thread only (asserted in test builds).

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QString>

namespace vorla {

class UIScrollView;
class UIView;

class UIViewport : public QGraphicsView {
  public:
    enum class Kind { raster, openGL };

    explicit UIViewport(QWidget* parent = nullptr);
    UIViewport(Kind kind, QWidget* parent = nullptr);
    ~UIViewport() override;

    // Fills the viewport; owned by the viewport's scene.
    UIView* rootView() const { return root_; }
    // Replaces the root view (the old one is deleted; the viewport takes the
    // new one).
    void setRootView(UIView* view);
    Kind kind() const { return kind_; }
    // The scroll view the keys go to (scroll views set themselves when used).
    void setKeyScrollView(UIScrollView* scrollView);
    // See-through: no background of its own (the window colour otherwise),
    // so what lies behind the viewport shows where the views leave it clear.
    void setSeeThrough(bool seeThrough);
    bool isSeeThrough() const { return seeThrough_; }
    // The view that takes the keyboard now, if any.
    UIView* firstResponder() const;

    static Kind defaultKind();
    // Whether an OpenGL context can be made here.
    static bool openGLAvailable();
    // What glGetString(GL_RENDERER) reports for the contexts of OpenGL
    // viewports; empty without OpenGL.
    static QString openGLRenderer();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    friend class UIView;
    void rootViewWillBeDeleted(UIView& view);
    // The root view moves into another tree (a child controller's view into
    // its parent's): an empty root view takes its place here.
    void releaseRootView(UIView& view);
    // Whether a press at `point` goes to a hosted widget; asks the first
    // responder to resign when the press lies outside it.
    bool pressGoesToWidget(const QPointF& point);
    // The view the tree's hit test finds at a point of the viewport.
    UIView* viewAt(const QPointF& point) const;

    Kind kind_;
    QGraphicsScene scene_;
    UIView* root_ = nullptr;
    QPointer<UIScrollView> keyScrollView_;
    QPointer<UIView> firstResponder_;
    // A press went to a hosted widget: its moves and release follow it.
    bool widgetPress_ = false;
    bool seeThrough_ = false;
};

}  // namespace vorla
