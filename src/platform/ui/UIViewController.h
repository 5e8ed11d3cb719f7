#pragma once
// A screen. Its page is a widget that a navigation controller, a presenting
// controller or the window shows; its view is the root of the screen's view
// tree, created on first use (`loadView`, then `viewDidLoad`).
//
// - View-tree screens (the default `loadView`): the page holds a UIViewport
//   whose root view is `view()`.
// - Widget screens (forms and lists) override `loadView` and call
//   `setContentWidget`: the page shows that widget; `view()` is then a root
//   view that only follows the page's size (its bounds answer layout
//   questions; it draws nothing).
//
// Life cycle: viewWillAppear / viewDidAppear / viewWillDisappear /
// viewDidDisappear come from whoever shows the page, in the platform's order;
// viewWillLayoutSubviews and viewDidLayoutSubviews around every layout pass of
// the root view; viewWillTransitionToSize when the page is about to take a new
// size (its coordinator's alongside blocks run when the new size is applied,
// its completions after the new layout); didReceiveMemoryWarning for every
// controller whose view is loaded (see UIApplication); traitCollectionDidChange
// when the interface style changes.
//
// Modal presentation: `present` shows another controller's page over this
// one's window area (full screen, or a sheet or the current context, which
// leave this screen visible and do not make it disappear); `dismiss` removes
// the presented controller (asked of either side). Animated, the page slides
// up from the bottom edge and down again (0.3 s); the will- calls come at the
// start, the did- calls at the end, and the completion once, after them. A
// present or dismiss asked while one of this presenter's transitions runs
// waits for its end.
//
// Ownership: a controller is a QObject. A navigation controller owns the
// controllers on its stack and a presenting controller the one it presents;
// popped or dismissed controllers are deleted once their transition is over
// (deleteLater). The window owns its root controller.
//
// Responder chain: a root view's next responder is its controller; a
// controller's is its parent controller (navigation controller or container),
// or for a presented one its presenting controller, else the application.
//
// Containment: `addChild` makes a controller a child of this one (it first
// leaves a container it is in; willMove(toParent) tells it before); the parent
// owns it. Its root view is added to the parent's view tree by the parent
// (addSubview), which then calls `didMove(this)`. While the child's view lies
// in the tree of a shown parent it has the appearance calls: it appears when
// its view enters that tree (or when the parent appears) and disappears when
// the view leaves it (or when the parent disappears). `removeFromParent`
// ends the containment (didMove(nullptr) tells it); the caller owns the child
// afterwards. A child's navigation controller is its parent's.
//
// Transition styles: a presented page slides up (coverVertical, 0) or fades in
// and out (crossDissolve, 2) over 0.3 s; the other styles slide.
// A page presented over the presenter (overFullScreen, overCurrentContext)
// whose root view has no background colour is see-through: the presenter
// shows wherever the page's views leave it clear.
//
// Extended layout: `edgesForExtendedLayout` (none unless set) names the edges
// at which the page lies under the navigation controller's bars instead of
// beside them: with top, the page reaches the top edge and the bar is drawn
// over it, so hiding the bar does not change the page's frame.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIKeyCommand.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UITraitCollection.h"
#include "platform/ui/UIView.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vorla {

class UIBarButtonItem;
class UINavigationController;
class UINavigationItem;
class UIStoryboard;
class UIStoryboardSegue;
class UIView;
class UIViewport;

namespace internal {
class ControllerPage;
class LayoutScheduler;
class ModalPresentation;
}  // namespace internal

enum class UIModalPresentationStyle {
    automatic = -2,
    fullScreen = 0,
    pageSheet = 1,
    formSheet = 2,
    currentContext = 3,
    overFullScreen = 5,
    overCurrentContext = 6,
    popover = 7,
};

enum class UIModalTransitionStyle {
    coverVertical = 0,
    flipHorizontal = 1,
    crossDissolve = 2,
    partialCurl = 3,
};

namespace UIRectEdge {
inline constexpr unsigned none = 0;
inline constexpr unsigned top = 1u << 0;
inline constexpr unsigned left = 1u << 1;
inline constexpr unsigned bottom = 1u << 2;
inline constexpr unsigned right = 1u << 3;
inline constexpr unsigned all = top | left | bottom | right;
}  // namespace UIRectEdge

// What `viewWillTransitionToSize` gets: blocks to run along with the change
// and after it.
class UIViewControllerTransitionCoordinator {
  public:
    using Block = std::function<void()>;
    void animateAlongsideTransition(Block alongside, Block completion);

  private:
    friend class internal::ControllerPage;
    std::vector<Block> alongside_;
    std::vector<Block> completions_;
};

class UIViewController : public QObject, public UIResponder {
  public:
    UIViewController();
    ~UIViewController() override;

    // The view, loaded on first use.
    UIView* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded();
    // The page that shows the controller (loads the view).
    QWidget* pageWidget();
    // The viewport of a view-tree screen; none for widget screens.
    UIViewport* viewport() const;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    UINavigationItem& navigationItem();

    UIViewController* parentViewController() const { return parent_; }
    UINavigationController* navigationController() const;
    UIViewController* presentedViewController() const { return presented_; }
    UIViewController* presentingViewController() const { return presenting_; }

    UIModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalStyle_ = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { transitionStyle_ = style; }

    // Containment (see above).
    void addChild(UIViewController* child);
    void removeFromParent();
    const std::vector<UIViewController*>& childViewControllers() const { return children_; }
    virtual void willMove(UIViewController* parent);
    virtual void didMove(UIViewController* parent);

    // UIRectEdge bits.
    unsigned edgesForExtendedLayout() const { return extendedEdges_; }
    void setEdgesForExtendedLayout(unsigned edges);
    // What the navigation controller's toolbar shows while this controller
    // is on top; items without an owner are taken over.
    const std::vector<UIBarButtonItem*>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<UIBarButtonItem*> items, bool animated = false);
    void present(UIViewController* controller, bool animated,
                 std::function<void()> completion = {});
    void dismiss(bool animated, std::function<void()> completion = {});

    // Segues of the storyboard the controller came from (none: nothing).
    UIStoryboard* storyboard() const { return storyboard_; }
    void performSegue(const QString& identifier, QObject* sender);
    virtual bool shouldPerformSegue(const QString& identifier, QObject* sender);
    virtual void prepare(UIStoryboardSegue& segue, QObject* sender);

    // Unwind actions: the storyboard's unwind segues look for a controller
    // down the stack that has the named action.
    bool hasUnwindAction(const QString& action) const;
    void performUnwindAction(const QString& action, UIStoryboardSegue& segue);

    virtual std::vector<UIKeyCommand> keyCommands() const { return {}; }

    UITraitCollection traitCollection() const;
    UIUserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
    void setOverrideUserInterfaceStyle(UIUserInterfaceStyle style);

    virtual bool prefersStatusBarHidden() const { return false; }

    // Appearance, as the platform reports it.
    bool isAppearing() const { return appearState_ == AppearState::appearing; }
    bool isShown() const { return appearState_ == AppearState::shown; }

    UIResponder* nextResponder() const override;

    // Life cycle.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    virtual void traitCollectionDidChange(const UITraitCollection&) {}
    virtual void viewWillTransitionToSize(const QSizeF& size,
                                          UIViewControllerTransitionCoordinator& coordinator);

    // Every controller whose view is loaded, oldest first.
    static std::vector<UIViewController*> loadedControllers();
    // Tells the loaded controllers without a style override of their own or
    // up their chain that the desktop's traits changed from `before`.
    static void desktopStyleChanged(const UITraitCollection& before);

    // The appearance calls, for containers (navigation, presentation, window);
    // each is sent at most once per transition.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

  protected:
    // For `loadView` overrides: the page shows `widget` (taken over).
    void setContentWidget(QWidget* widget);
    // For `loadView` overrides of view-tree screens: `view` becomes the root
    // view (taken over).
    void setView(UIView* view);
    void registerUnwindAction(const QString& action, std::function<void(UIStoryboardSegue&)> body);

  private:
    friend class UINavigationController;
    friend class UIStoryboard;
    friend class UIView;
    friend class internal::ControllerPage;
    friend class internal::LayoutScheduler;
    friend class internal::ModalPresentation;
    enum class AppearState { hidden, appearing, shown, disappearing };

    void ensurePage();
    // The root view entered or left a tree: a child of a shown parent appears
    // or disappears with it.
    void rootViewMoved();
    // Whether this child's root view lies in its parent's view tree.
    bool isInParentTree() const;
    // The children whose views lie in this controller's tree.
    std::vector<UIViewController*> containedChildren() const;
    // Controllers that show themselves when presented (alerts: a dialog or a
    // menu) instead of a page over the presenter; true when done.
    virtual bool presentOwnWay(UIViewController& presenter, std::function<void()> completion);

    QString title_;
    std::unique_ptr<UINavigationItem> navigationItem_;
    UIViewController* parent_ = nullptr;
    QPointer<UIViewController> presented_;
    QPointer<UIViewController> presenting_;
    UIModalPresentationStyle modalStyle_ = UIModalPresentationStyle::automatic;
    UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyle::coverVertical;
    std::vector<UIViewController*> children_;
    unsigned extendedEdges_ = UIRectEdge::none;
    std::vector<UIBarButtonItem*> toolbarItems_;
    UIStoryboard* storyboard_ = nullptr;
    UIUserInterfaceStyle overrideStyle_ = UIUserInterfaceStyle::unspecified;
    AppearState appearState_ = AppearState::hidden;
    bool appearAnimated_ = false;
    QPointer<internal::ControllerPage> page_;
    QPointer<UIViewport> viewport_;
    QPointer<UIView> view_;
    bool loading_ = false;
    bool presentedOwnWay_ = false;
    // A presentation or dismissal of this presenter is under way; what was
    // asked meanwhile waits.
    bool modalTransitioning_ = false;
    std::deque<std::function<void()>> modalWaiting_;
    std::vector<std::pair<QString, std::function<void(UIStoryboardSegue&)>>> unwindActions_;
};

}  // namespace vorla
