#pragma once
// A stack of screens with a navigation bar above them.
//
// - push: the new controller loads, then the old top will disappear, the new
//   one will appear, (0.3 s slide when animated), the old one did disappear,
//   the new one did appear.
// - pop, pop to a controller, pop to the root: only the top and the
//   destination hear of it (will disappear, will appear, did disappear, did
//   appear); the controllers between leave without calls. Popped controllers
//   are returned and deleted once the pop is over (deleteLater).
// - A request made while a transition runs waits for it and then runs in
//   order.
// - The bar's back button asks `navigationBarShouldPopItem`; by default it
//   pops the top controller, animated. Pops made in code are not asked.
// - `interactivePopGestureRecognizer`: a press within 20 points of the left
//   edge (the mouse's left button, or a single finger on a touch screen)
//   dragged to the right by more than a third of the width pops the top
//   controller, animated, and cancels the touches that the pages' views saw;
//   disabling it turns the edge swipe off.
// - The controllers on the stack are owned by the navigation controller.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIViewController.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <vector>

class QVariantAnimation;

namespace vorla {

class UIGestureRecognizer;
class UINavigationBar;

namespace internal {
class NavigationStackArea;
}

class UINavigationController : public UIViewController {
    Q_OBJECT

  public:
    explicit UINavigationController(UIViewController* root = nullptr);
    ~UINavigationController() override;

    const std::vector<UIViewController*>& viewControllers() const { return stack_; }
    UIViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top controller, or the one it presents.
    UIViewController* visibleViewController() const;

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

    // True while a push or pop is under way.
    bool isTransitioning() const { return transition_ != nullptr; }

    // Asked when the bar's back button is pressed; true lets the bar's
    // default pop the top controller.
    virtual bool navigationBarShouldPopItem(UINavigationBar& bar, UINavigationItem& item);

    void loadView() override;

    // How long an animated push or pop slides.
    static constexpr double transitionDuration = 0.3;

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
    void finishTransition();
    void layoutPages();
    void updateBar();
    void adopt(UIViewController* controller);
    void attachPage(UIViewController& controller);

    std::vector<UIViewController*> stack_;
    std::deque<std::function<void()>> pending_;
    std::unique_ptr<Transition> transition_;
    QPointer<internal::NavigationStackArea> area_;
    QPointer<UINavigationBar> bar_;
    bool barHidden_ = false;
    UIGestureRecognizer* popGesture_ = nullptr;
    // The edge swipe being followed: by the mouse, or by the touch point
    // `edgeTouch_`.
    static constexpr int edgePointId = -1;
    bool edgeTracking_ = false;
    bool edgeByMouse_ = true;
    int edgeTouch_ = edgePointId;
    QPointF edgeStart_;
};

}  // namespace vorla
