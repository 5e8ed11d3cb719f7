#include "platform/ui/UIViewController.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIApplication.h"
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

std::vector<UIViewController*>& loaded() {
    static std::vector<UIViewController*> list;
    return list;
}

}  // namespace

void UIViewControllerTransitionCoordinator::animateAlongsideTransition(Block alongside,
                                                                       Block completion) {
    alongside_.push_back(std::move(alongside));
    completions_.push_back(std::move(completion));
}

UIViewController::UIViewController() {
    VORLA_UI_ASSERT_MAIN_THREAD();
}

UIViewController::~UIViewController() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    auto& list = loaded();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Child controllers (the stack, the presented one, popped ones waiting to
    // go) first: their pages lie inside this controller's page.
    std::vector<QPointer<UIViewController>> children;
    for (QObject* child : QObject::children())
        if (auto* controller = dynamic_cast<UIViewController*>(child))
            children.emplace_back(controller);
    for (const auto& child : children)
        delete child.data();
    if (view_ != nullptr)
        view_->viewController_ = nullptr;
    // A root view outside any viewport (a widget screen's) is the
    // controller's own; a viewport's goes with the page.
    UIView* own = viewport_ == nullptr ? view_.data() : nullptr;
    delete page_.data();
    delete own;
    view_ = nullptr;
}

void UIViewController::ensurePage() {
    if (page_ == nullptr)
        page_ = new internal::ControllerPage(*this);
}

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

void UIViewController::setContentWidget(QWidget* widget) {
    ensurePage();
    viewport_ = nullptr;
    page_->setContent(widget);
    if (view_ == nullptr)
        view_ = new UIView(QRectF(QPointF(0, 0), QSizeF(page_->size())));
}

void UIViewController::setView(UIView* view) {
    ensurePage();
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
    UITraitCollection before = traitCollection();
    overrideStyle_ = style;
    if (isViewLoaded() && traitCollection() != before)
        traitCollectionDidChange(before);
}

void UIViewController::viewWillTransitionToSize(const QSizeF&,
                                                UIViewControllerTransitionCoordinator&) {}

std::vector<UIViewController*> UIViewController::loadedControllers() {
    return loaded();
}

void UIViewController::desktopStyleChanged(const UITraitCollection& before) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    std::vector<QPointer<UIViewController>> controllers;
    for (UIViewController* controller : loaded())
        controllers.emplace_back(controller);
    for (const auto& controller : controllers) {
        if (controller == nullptr)
            continue;
        bool overridden = false;
        for (const UIViewController* c = controller; c != nullptr && !overridden;
             c = c->parent_ != nullptr ? c->parent_ : c->presenting_.data())
            overridden = c->overrideStyle_ != UIUserInterfaceStyle::unspecified;
        if (overridden)
            continue;
        controller->traitCollectionDidChange(before);
        if (controller != nullptr && controller->view_ != nullptr)
            controller->view_->setNeedsDisplay();
    }
}

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (appearing) {
        if (appearState_ == AppearState::appearing || appearState_ == AppearState::shown)
            return;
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
}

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
        QPointer<UIViewController> waiting(controller);
        internal::ModalPresentation::whenTransitionEnds(
            *this, [this, waiting, animated, completion = std::move(completion)]() mutable {
                if (waiting != nullptr)
                    present(waiting, animated, std::move(completion));
            });
        return;
    }
    if (presented_ != nullptr) {
        debugLog("UIViewController: already presenting; the new presentation is dropped");
        delete controller;
        return;
    }
    controller->setParent(this);
    presented_ = controller;
    controller->presenting_ = this;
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
    if (presenter == nullptr || presenter->presented_ == nullptr) {
        if (completion)
            completion();
        return;
    }
    internal::ModalPresentation::dismiss(*presenter, *presenter->presented_, animated,
                                         std::move(completion));
}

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
    UIStoryboard* board = storyboard_ != nullptr ? storyboard_ : UIStoryboard::named("Main");
    if (board == nullptr) {
        debugLog(
            QStringLiteral("UIViewController: no storyboard for segue \"%1\"").arg(identifier));
        return;
    }
    board->performSegue(*this, identifier, sender);
}

void UIViewController::registerUnwindAction(const QString& action,
                                            std::function<void(UIStoryboardSegue&)> body) {
    unwindActions_.emplace_back(action, std::move(body));
}

bool UIViewController::hasUnwindAction(const QString& action) const {
    return std::any_of(unwindActions_.begin(), unwindActions_.end(),
                       [&](const auto& entry) { return entry.first == action; });
}

void UIViewController::performUnwindAction(const QString& action, UIStoryboardSegue& segue) {
    for (const auto& [name, body] : unwindActions_) {
        if (name == action && body) {
            auto copy = body;
            copy(segue);
            return;
        }
    }
}

}  // namespace vorla
