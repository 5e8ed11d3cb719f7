/*
 * Builds a controller's page and root view on first demand and takes the controller through
 * appearing, shown, disappearing and hidden. Two links tie controllers together: parent_ for
 * containment and presenting_ for modal presentation; style lookup and the responder chain follow
 * parent_ first, then presenting_. Appearance changes start at one controller and go down to the
 * children whose views lie in its tree, each begin being matched by a later end. Presentations and
 * dismissals asked for during a running transition wait for its end.
 */
#include "platform/ui/UIViewController.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/internal/ControllerPage.h"
#include "platform/ui/internal/ModalPresentation.h"

#include <algorithm>

namespace vorla {

namespace {

// The controllers whose view has loaded, in loading order. The entries are plain pointers, so the
// destructor must take each controller out again.
std::vector<UIViewController*>& loaded() {
    static std::vector<UIViewController*> list;
    return list;
}

}  // namespace

// Nothing runs here: each call appends one entry to both lists, an empty block included.
void UIViewControllerTransitionCoordinator::animateAlongsideTransition(Block alongside,
                                                                       Block completion) {
    alongside_.push_back(std::move(alongside));
    completions_.push_back(std::move(completion));
}

UIViewController::UIViewController() {
    VORLA_UI_ASSERT_MAIN_THREAD();
}

// The order matters: links to this controller are cut first, then child controllers go, then the
// page, and last a root view that nothing else owns.
UIViewController::~UIViewController() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    auto& list = loaded();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Unlinked by hand and not through removeFromParent, whose appearance calls and didMove have
    // no place in a destructor.
    if (parent_ != nullptr) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Emptied before the children are deleted: each child's destructor erases itself from this
    // list, which must not happen to entries still being relied on here.
    children_.clear();
    // Child controllers (the stack, the presented one, popped ones waiting to
    // go) first: their pages lie inside this controller's page.
    std::vector<QPointer<UIViewController>> children;
    // Collected first because deleting a child changes QObject's own list. The QPointers turn null
    // if one deletion takes another controller with it, and deleting null does nothing.
    for (QObject* child : QObject::children())
        if (auto* controller = dynamic_cast<UIViewController*>(child))
            children.emplace_back(controller);
    for (const auto& child : children)
        delete child.data();
    // The view may outlive the controller, for instance inside a parent's tree, so its back
    // pointer is cleared.
    if (view_ != nullptr)
        view_->viewController_ = nullptr;
    // A root view in no tree (a widget screen's, or a child's taken out of
    // its parent's tree) is the controller's own; a viewport's goes with the
    // page, and one inside a parent's tree with that tree.
    UIView* own = view_ != nullptr && view_->superview() == nullptr && view_->viewport_ == nullptr
                      ? view_.data()
                      : nullptr;
    delete page_.data();
    delete own;
    view_ = nullptr;
}

void UIViewController::ensurePage() {
    if (page_ == nullptr)
        page_ = new internal::ControllerPage(*this);
}

// Loading comes first so that the page already has its content when a caller embeds it.
QWidget* UIViewController::pageWidget() {
    loadViewIfNeeded();
    return page_;
}

UIViewport* UIViewController::viewport() const {
    return viewport_;
}

UIView* UIViewController::view() {
    loadViewIfNeeded();
    return view_;
}

// Runs the load once. While loadView runs, `loading_` makes a nested call return at once, so an
// override that asks for `view()` gets the current value, possibly null, instead of recursing.
void UIViewController::loadViewIfNeeded() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (view_ != nullptr || loading_)
        return;
    loading_ = true;
    ensurePage();
    loadView();
    if (view_ == nullptr) {
        // A loadView that made nothing: a plain view-tree page.
        UIViewController::loadView();
    }
    loading_ = false;
    // From here on the view is set and registered, so viewDidLoad may call `view()` freely without
    // starting another load.
    view_->viewController_ = this;
    loaded().push_back(this);
    viewDidLoad();
}

void UIViewController::loadView() {
    ensurePage();
    auto* viewport = new UIViewport;
    viewport_ = viewport;
    page_->setContent(viewport);
    view_ = viewport->rootView();
    view_->setBackgroundColor(Qt::white);
}

// Shows a plain widget instead of a view tree. A view outside every tree stands for the root view,
// so loadViewIfNeeded finds one and does not fall back to a viewport; the destructor deletes it.
// On a page of 320 by 480 its frame is (0, 0, 320, 480).
void UIViewController::setContentWidget(QWidget* widget) {
    ensurePage();
    viewport_ = nullptr;
    page_->setContent(widget);
    if (view_ == nullptr)
        view_ = new UIView(QRectF(QPointF(0, 0), QSizeF(page_->size())));
}

void UIViewController::setView(UIView* view) {
    ensurePage();
    // No viewport exists yet, or setContentWidget dropped it: a new one becomes the page's content
    // to hold the view.
    if (viewport_ == nullptr) {
        auto* viewport = new UIViewport;
        viewport_ = viewport;
        page_->setContent(viewport);
    }
    viewport_->setRootView(view);
    view_ = view;
}

void UIViewController::setTitle(const QString& title) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    title_ = title;
    navigationItem().setTitle(title);
}

UINavigationItem& UIViewController::navigationItem() {
    if (navigationItem_ == nullptr) {
        navigationItem_ = std::make_unique<UINavigationItem>();
        navigationItem_->setTitle(title_);
    }
    return *navigationItem_;
}

// The nearest navigation controller above this one. Only when there is none does a navigation
// controller answer with itself, which is why callers compare the result with `this` before using
// it.
UINavigationController* UIViewController::navigationController() const {
    for (UIViewController* c = parent_; c != nullptr; c = c->parent_)
        if (auto* navigation = dynamic_cast<UINavigationController*>(c))
            return navigation;
    if (auto* self = dynamic_cast<const UINavigationController*>(this))
        return const_cast<UINavigationController*>(self);
    return nullptr;
}

UIResponder* UIViewController::nextResponder() const {
    if (parent_ != nullptr)
        return parent_;
    if (presenting_ != nullptr)
        return presenting_.data();
    return &UIApplication::shared();
}

// The nearest override on the way up wins and replaces only the interface style; the rest stays
// the desktop's. An unspecified child in a dark parent is dark, whatever the controllers further
// up say.
UITraitCollection UIViewController::traitCollection() const {
    UITraitCollection traits = UITraitCollection::current();
    for (const UIViewController* c = this; c != nullptr;
         c = c->parent_ != nullptr ? c->parent_ : c->presenting_.data()) {
        if (c->overrideStyle_ != UIUserInterfaceStyle::unspecified) {
            traits.userInterfaceStyle = c->overrideStyle_;
            break;
        }
    }
    return traits;
}

void UIViewController::setOverrideUserInterfaceStyle(UIUserInterfaceStyle style) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (style == overrideStyle_)
        return;
    // Taken before the assignment, to compare effective traits: setting dark below a parent that
    // is already dark changes nothing, and no callback runs.
    UITraitCollection before = traitCollection();
    overrideStyle_ = style;
    if (isViewLoaded() && traitCollection() != before)
        traitCollectionDidChange(before);
}

void UIViewController::viewWillTransitionToSize(const QSizeF&,
                                                UIViewControllerTransitionCoordinator&) {}

// Returned by value, so controllers that load or go meanwhile do not disturb a caller's loop.
std::vector<UIViewController*> UIViewController::loadedControllers() {
    return loaded();
}

void UIViewController::desktopStyleChanged(const UITraitCollection& before) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // A guarded snapshot, since a callback may load or delete controllers and so change the list
    // being walked.
    std::vector<QPointer<UIViewController>> controllers;
    for (UIViewController* controller : loaded())
        controllers.emplace_back(controller);
    for (const auto& controller : controllers) {
        if (controller == nullptr)
            continue;
        // An override on the controller or anywhere above it hides the desktop's style, so its
        // traits have not changed.
        bool overridden = false;
        for (const UIViewController* c = controller; c != nullptr && !overridden;
             c = c->parent_ != nullptr ? c->parent_ : c->presenting_.data())
            overridden = c->overrideStyle_ != UIUserInterfaceStyle::unspecified;
        if (overridden)
            continue;
        controller->traitCollectionDidChange(before);
        // Checked again because the callback just made may have deleted the controller.
        if (controller != nullptr && controller->view_ != nullptr)
            controller->view_->setNeedsDisplay();
    }
}

// Containment ---------------------------------------------------------------------

void UIViewController::addChild(UIViewController* child) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (child == nullptr || child == this || child->parent_ == this)
        return;
    // Refuses a cycle, which would make every walk up parent_ endless.
    for (UIViewController* c = this; c != nullptr; c = c->parent_)
        if (c == child) {
            debugLog("UIViewController: a controller cannot become a child of its descendant");
            return;
        }
    // The old parent is left completely, with the disappearance callbacks if the child was
    // showing, before the new link is made.
    if (child->parent_ != nullptr)
        child->removeFromParent();
    child->willMove(this);
    // The QObject parent makes this controller delete the child with itself; parent_ serves
    // lookups. didMove is not called here, and appearance waits for rootViewMoved or this
    // controller's next transition.
    child->setParent(this);
    child->parent_ = this;
    if (child->storyboard_ == nullptr)
        child->storyboard_ = storyboard_;
    children_.push_back(child);
}

void UIViewController::removeFromParent() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    UIViewController* parent = parent_;
    if (parent == nullptr)
        return;
    auto& siblings = parent->children_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    // The stack of a navigation controller is its own business.
    if (it == siblings.end())
        return;
    // Taken off the list before the callbacks: rootViewMoved ignores a controller its parent does
    // not list, so moving the view during them starts no second transition.
    siblings.erase(it);
    // A view still in the parent's tree leaves with the containment.
    if (isShown() || isAppearing()) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
    parent_ = nullptr;
    // Without a QObject parent the controller no longer dies with its old parent; the caller has
    // to keep or delete it.
    setParent(nullptr);
    didMove(nullptr);
}

void UIViewController::willMove(UIViewController*) {}

void UIViewController::didMove(UIViewController*) {}

// Containment alone is not enough for appearance: the child's view must lie below the parent's. A
// child sharing the parent's own view does not count, and unloaded views are not loaded to find
// out.
bool UIViewController::isInParentTree() const {
    return parent_ != nullptr && view_ != nullptr && parent_->view_ != nullptr &&
           view_ != parent_->view_ && view_->isDescendantOfView(parent_->view_);
}

std::vector<UIViewController*> UIViewController::containedChildren() const {
    std::vector<UIViewController*> result;
    for (UIViewController* child : children_)
        if (child->isInParentTree())
            result.push_back(child);
    return result;
}

void UIViewController::rootViewMoved() {
    if (parent_ == nullptr || std::find(parent_->children_.begin(), parent_->children_.end(),
                                        this) == parent_->children_.end())
        return;
    // Compares where the view is now with the appearance state. A view added under a shown parent
    // goes from hidden through appearing to shown within this call; one taken out goes to hidden
    // the same way. Other combinations need nothing.
    bool inTree = isInParentTree();
    bool parentShown = parent_->isShown() || parent_->isAppearing();
    if (inTree && parentShown && appearState_ == AppearState::hidden) {
        beginAppearanceTransition(true, false);
        // A parent still appearing ends its children's appearance with its
        // own.
        if (parent_->isShown())
            endAppearanceTransition();
    } else if (!inTree &&
               (appearState_ == AppearState::shown || appearState_ == AppearState::appearing)) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

void UIViewController::setEdgesForExtendedLayout(unsigned edges) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (edges == extendedEdges_)
        return;
    extendedEdges_ = edges;
    // A navigation controller may get itself back here; only an enclosing one has to lay out its
    // pages again.
    if (UINavigationController* navigation = navigationController();
        navigation != this && navigation != nullptr)
        navigation->layoutPages();
}

void UIViewController::setToolbarItems(std::vector<UIBarButtonItem*> items, bool) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    toolbarItems_ = std::move(items);
    // Items without a parent are adopted and deleted with the controller; others keep their owner.
    // No entry may be null. Items replaced by a later call stay children until then.
    for (UIBarButtonItem* item : toolbarItems_)
        if (item->parent() == nullptr)
            item->setParent(this);
    if (UINavigationController* navigation = navigationController();
        navigation != this && navigation != nullptr)
        navigation->updateBar();
}

// Starts a transition; asking again for the direction already taken or reached does nothing. A
// transition may turn round midway: from disappearing, a call with `appearing` leads to
// viewWillAppear without a viewDidDisappear in between.
void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (appearing) {
        if (appearState_ == AppearState::appearing || appearState_ == AppearState::shown)
            return;
        // Loaded before the state changes, so viewDidLoad comes before viewWillAppear.
        loadViewIfNeeded();
        appearState_ = AppearState::appearing;
        appearAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearState_ == AppearState::disappearing || appearState_ == AppearState::hidden)
            return;
        appearState_ = AppearState::disappearing;
        appearAnimated_ = animated;
        viewWillDisappear(animated);
    }
    if (auto* navigation = dynamic_cast<UINavigationController*>(this))
        navigation->forwardAppearance(appearing, animated, true);
    // Read after the controller's own callback, so children whose views it has just added take
    // part. One that rootViewMoved has already started returns early.
    for (UIViewController* child : containedChildren())
        child->beginAppearanceTransition(appearing, animated);
}

// Finishes what beginAppearanceTransition started, with the `animated` value remembered there. The
// state is settled before the callback, and without a running transition nothing happens.
void UIViewController::endAppearanceTransition() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (appearState_ == AppearState::appearing) {
        appearState_ = AppearState::shown;
        viewDidAppear(appearAnimated_);
    } else if (appearState_ == AppearState::disappearing) {
        appearState_ = AppearState::hidden;
        viewDidDisappear(appearAnimated_);
    } else {
        return;
    }
    if (auto* navigation = dynamic_cast<UINavigationController*>(this))
        navigation->forwardAppearance(appearState_ == AppearState::shown, appearAnimated_, false);
    for (UIViewController* child : containedChildren())
        child->endAppearanceTransition();
}

// Presentation ------------------------------------------------------------------

void UIViewController::present(UIViewController* controller, bool animated,
                               std::function<void()> completion) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (controller == nullptr)
        return;
    if (internal::ModalPresentation::isTransitioning(*this)) {
        // After the running presentation or dismissal; until then the
        // controller is kept as a child.
        controller->setParent(this);
        // The waiting controller may be deleted before the transition ends; its presentation is
        // then skipped, and so is the completion.
        QPointer<UIViewController> waiting(controller);
        internal::ModalPresentation::whenTransitionEnds(
            *this, [this, waiting, animated, completion = std::move(completion)]() mutable {
                if (waiting != nullptr)
                    present(waiting, animated, std::move(completion));
            });
        return;
    }
    // `present` owns the controller it is given even when it refuses: the controller is deleted
    // and the completion does not run.
    if (presented_ != nullptr) {
        debugLog("UIViewController: already presenting; the new presentation is dropped");
        delete controller;
        return;
    }
    // The links are made before either way of presenting starts, so traits and the responder chain
    // already reach the presenter.
    controller->setParent(this);
    presented_ = controller;
    controller->presenting_ = this;
    // The completion is passed as a copy, so it is still intact for the normal presentation when
    // the controller declines.
    if (controller->presentOwnWay(*this, completion)) {
        controller->presentedOwnWay_ = true;
        return;
    }
    internal::ModalPresentation::present(*this, *controller, animated, std::move(completion));
}

void UIViewController::dismiss(bool animated, std::function<void()> completion) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Asked of the presented controller, the presenting one dismisses it.
    UIViewController* presenter = presented_ != nullptr ? this : presenting_.data();
    if (presenter != nullptr && internal::ModalPresentation::isTransitioning(*presenter)) {
        // The request is repeated later and picks its presenter afresh, since the running
        // transition may change the links. If the asked controller is gone by then, the completion
        // still runs.
        QPointer<UIViewController> asked(this);
        internal::ModalPresentation::whenTransitionEnds(
            *presenter, [asked, animated, completion = std::move(completion)]() mutable {
                if (asked != nullptr) {
                    asked->dismiss(animated, std::move(completion));
                } else if (completion) {
                    completion();
                }
            });
        return;
    }
    // Nothing is presented: the completion runs at once, so callers can rely on it to continue.
    if (presenter == nullptr || presenter->presented_ == nullptr) {
        if (completion)
            completion();
        return;
    }
    internal::ModalPresentation::dismiss(*presenter, *presenter->presented_, animated,
                                         std::move(completion));
}

// An override that answers true takes over the whole presentation, the completion included;
// `present` then only marks it.
bool UIViewController::presentOwnWay(UIViewController&, std::function<void()>) {
    return false;
}

// Segues ----------------------------------------------------------------------

bool UIViewController::shouldPerformSegue(const QString&, QObject*) {
    return true;
}

void UIViewController::prepare(UIStoryboardSegue&, QObject*) {}

void UIViewController::performSegue(const QString& identifier, QObject* sender) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The controller's own storyboard, which addChild may have passed down from the parent, comes
    // before the one named "Main".
    UIStoryboard* board = storyboard_ != nullptr ? storyboard_ : UIStoryboard::named("Main");
    if (board == nullptr) {
        debugLog(
            QStringLiteral("UIViewController: no storyboard for segue \"%1\"").arg(identifier));
        return;
    }
    board->performSegue(*this, identifier, sender);
}

// Appends without replacing: of two bodies under one name, the first that is not empty runs.
void UIViewController::registerUnwindAction(const QString& action,
                                            std::function<void(UIStoryboardSegue&)> body) {
    unwindActions_.emplace_back(action, std::move(body));
}

// Matches the name only, so an action registered with an empty body counts here although
// performUnwindAction passes over it.
bool UIViewController::hasUnwindAction(const QString& action) const {
    return std::any_of(unwindActions_.begin(), unwindActions_.end(),
                       [&](const auto& entry) { return entry.first == action; });
}

void UIViewController::performUnwindAction(const QString& action, UIStoryboardSegue& segue) {
    for (const auto& [name, body] : unwindActions_) {
        if (name == action && body) {
            // Runs a copy because the body may register another action; the vector could then
            // reallocate and destroy the function while it runs.
            auto copy = body;
            copy(segue);
            return;
        }
    }
}

}  // namespace vorla
