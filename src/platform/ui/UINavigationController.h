#pragma once
// A stack of screens with a navigation bar above them.
//
// - push: the new controller loads, then the old top will disappear, the new
//   one will appear, (0.3 s slide when animated), the old one did disappear,
//   the new one did appear.
// - The first frame after a push or pop is drawn once the main-queue blocks
//   queued until then (by the controllers' loading and will-appear calls)
//   have run, as the platform draws a turn's changes at its end: a screen
//   that finishes its set-up in a queued block shows no half-built frame.
// - pop, pop to a controller, pop to the root: only the top and the
//   destination hear of it (will disappear, will appear, did disappear, did
//   appear); the controllers between leave without calls. Popped controllers
//   are returned and deleted once the pop is over (deleteLater).
// - A request made while a transition runs waits for it and then runs in
//   order.
// - The bar's back button asks `navigationBarShouldPopItem`; by default it
//   pops the top controller, animated. Pops made in code are not asked.
// - `interactivePopGestureRecognizer`: the back swipe. A press within 20
//   points of the left edge (the mouse's left button, or a single finger on a
//   touch screen) that moves more than 10 points to the right, more than it
//   moves up or down, begins an interactive pop of the top controller: the
//   touches the pages' views saw are cancelled, the stack loses its top, the
//   top controller will disappear and the one below will appear, and the top
//   page follows the finger with the page below showing from behind it as in
//   the animated pop. On release the pop completes when the page was dragged
//   past half the width or the finger moved right faster than
//   `interactivePopFlickVelocity` (unless it moved left that fast), and is
//   cancelled otherwise; either way the page slides on from where the finger
//   left it, for the share of `transitionDuration` that its remaining way
//   takes of the width. A completed pop ends as an animated one (did
//   disappear, did appear); a cancelled one puts the top controller back on
//   the stack and tells the one below will disappear, did disappear, then the
//   top one will appear, did appear. A second finger, a cancelled touch or
//   disabling the recogniser cancels the pop. It never begins with a single
//   controller on the stack, during another transition, or while disabled.
//   The recogniser's targets see began, changed, ended or cancelled as the
//   finger goes.
// - The toolbar at the bottom (hidden unless `setToolbarHidden(false)`) shows
//   the top controller's `toolbarItems`.
// - Pages lie between the bars, or under a bar at the edges the controller
//   names in `edgesForExtendedLayout` (the bar is drawn over the page there).
// - The controllers on the stack are owned by the navigation controller.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIViewController.h"
#include "platform/ui/VelocityTracker.h"

#include <QEasingCurve>
#include <QPointer>

#include <deque>
#include <functional>
#include <vector>

class QVariantAnimation;

namespace vorla {

class UIGestureRecognizer;
class UINavigationBar;
class UIToolbar;

namespace internal {
class InteractivePopRecognizer;
class NavigationStackArea;
}  // namespace internal

class UINavigationController : public UIViewController {
    Q_OBJECT

  public:
    explicit UINavigationController(UIViewController* root = nullptr);
    ~UINavigationController() override;

    const std::vector<UIViewController*>& viewControllers() const { return stack_; }
    UIViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top controller, or the one it presents.

    void pushViewController(UIViewController* controller, bool animated);
    UIViewController* popViewController(bool animated);
    std::vector<UIViewController*> popToViewController(UIViewController* controller, bool animated);
    std::vector<UIViewController*> popToRootViewController(bool animated);
    // Replaces the stack (no transition calls for controllers that stay).
    void setViewControllers(std::vector<UIViewController*> controllers, bool animated);

    UINavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    UIGestureRecognizer* interactivePopGestureRecognizer();
    UIToolbar* toolbar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);
    // Where `controller`'s page lies in the area of the pages (the whole
    // controller's page less the bars beside it).
    QRect pageRect(const UIViewController& controller) const;

    // True while a push or pop is under way.
    bool isTransitioning() const { return transition_ != nullptr; }

    // Asked when the bar's back button is pressed; true lets the bar's
    // default pop the top controller.
    virtual bool navigationBarShouldPopItem(UINavigationBar& bar, UINavigationItem& item);

    void loadView() override;

    // How long an animated push or pop slides.
    static constexpr double transitionDuration = 0.3;
    // Points per second to the right that complete a back swipe released
    // before half the width.
    static constexpr double interactivePopFlickVelocity = 500;

  signals:
    // After every change of the top controller (its transition finished).
    void topViewControllerChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class UIViewController;
    struct Transition;

    void forwardAppearance(bool appearing, bool animated, bool beginning);
    void enqueue(std::function<void()> request);
    void runPending();
    void transition(std::vector<UIViewController*> newStack, bool animated, bool forward);
    // Draws nothing of the stack until the main-queue blocks queued so far
    // have run.
    void holdFramesForQueuedWork();
    // The new stack is set, the pages are in place and the will- calls made.
    void beginTransition(std::vector<UIViewController*> newStack, bool animated, bool forward);
    // Moves the pages from the transition's progress to `target` in
    // `seconds` (on the animation clock), then runs `done`.
    void slide(double target, double seconds, QEasingCurve::Type curve,
               void (UINavigationController::*done)());
    void finishTransition();
    // Takes the transition away, showing only `visible`'s page.
    std::unique_ptr<Transition> endTransition(UIViewController* visible);
    void layoutPages();
    void updateBar();
    void adopt(UIViewController* controller);
    void attachPage(UIViewController& controller);

    // The back swipe.
    void beginInteractivePop();
    void followInteractivePop(const QPointF& at);
    void releaseInteractivePop(bool complete);
    // A cancelled pop: the stack as before, and the calls that undo it.
    void revertTransition();

    std::vector<UIViewController*> stack_;
    std::deque<std::function<void()>> pending_;
    std::unique_ptr<Transition> transition_;
    // Transitions whose queued set-up has not run yet (holdFramesForQueuedWork).
    int framesHeld_ = 0;
    QPointer<QWidget> heldWindow_;
    QPointer<internal::NavigationStackArea> area_;
    QPointer<UINavigationBar> bar_;
    bool barHidden_ = false;
    QPointer<UIToolbar> toolbar_;
    bool toolbarHidden_ = true;
    internal::InteractivePopRecognizer* popGesture_ = nullptr;
    // The edge swipe being followed: by the mouse, or by the touch point
    // `edgeTouch_`; possible while the press may still become a swipe,
    // dragging once the pop follows it.
    enum class EdgeSwipe { idle, possible, dragging };
    static constexpr int edgePointId = -1;
    EdgeSwipe edgeSwipe_ = EdgeSwipe::idle;
    bool edgeByMouse_ = true;
    int edgeTouch_ = edgePointId;
    QPointF edgeStart_;
    VelocityTracker edgeVelocity_;
};

}  // namespace vorla
