#include "platform/ui/UINavigationController.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/MediaTime.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/internal/ControllerPage.h"
#include "platform/ui/internal/TouchDispatcher.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGridLayout>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace internal {

// Where the pages of the stack lie; it places them whenever it is resized.
class NavigationStackArea : public QWidget {
  public:
    explicit NavigationStackArea(std::function<void()> relayout) : relayout_(std::move(relayout)) {}

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        relayout_();
    }

  private:
    std::function<void()> relayout_;
};

// The back swipe's recogniser. The navigation controller follows the pointer
// itself (pages may be widget screens without a view tree) and tells the
// recogniser's targets how the swipe goes; disabling it calls the swipe off.
class InteractivePopRecognizer : public UIGestureRecognizer {
  public:
    using UIGestureRecognizer::UIGestureRecognizer;
    void moveTo(UIGestureRecognizerState state) { setState(state); }
    void finish() { resetToPossible(); }
    bool isActive() const {
        return state() == UIGestureRecognizerState::began ||
               state() == UIGestureRecognizerState::changed;
    }
};

}  // namespace internal

struct UINavigationController::Transition {
    UIViewController* from = nullptr;
    UIViewController* to = nullptr;
    std::vector<UIViewController*> removed;
    // The stack before it, for a pop that is cancelled.
    std::vector<UIViewController*> before;
    bool animated = false;
    // The pages follow the finger.
    bool interactive = false;
    bool forward = true;
    bool callsBegun = false;
    std::unique_ptr<QVariantAnimation> animation;
    double progress = 0;
};

UINavigationController::UINavigationController(UIViewController* root) {
    popGesture_ = new internal::InteractivePopRecognizer([this](UIGestureRecognizer* gesture) {
        // Disabled mid-swipe.
        if (gesture->state() == UIGestureRecognizerState::cancelled &&
            edgeSwipe_ == EdgeSwipe::dragging) {
            edgeSwipe_ = EdgeSwipe::idle;
            releaseInteractivePop(false);
        }
    });
    popGesture_->setParent(this);
    if (root != nullptr) {
        adopt(root);
        stack_.push_back(root);
    }
}

UINavigationController::~UINavigationController() {
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    transition_.reset();
    // The controllers (and their pages) go before the area that holds the
    // pages.
    for (UIViewController* controller : std::vector(stack_))
        delete controller;
    stack_.clear();
}

void UINavigationController::adopt(UIViewController* controller) {
    controller->setParent(this);
    controller->parent_ = this;
    if (controller->storyboard_ == nullptr)
        controller->storyboard_ = storyboard();
}

void UINavigationController::attachPage(UIViewController& controller) {
    if (area_ == nullptr || controller.page_ == nullptr)
        return;
    if (controller.page_->parentWidget() != area_) {
        controller.page_->setParent(area_);
        controller.page_->setVisible(&controller == topViewController());
    }
    controller.page_->setGeometry(pageRect(controller));
}

void UINavigationController::loadView() {
    // The pages' area fills the whole page; the bars lie over it at the top
    // and bottom edges, so that a page may reach under them.
    auto* container = new QWidget;
    auto* layout = new QGridLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new UINavigationBar;
    bar_->setShouldPopHandler([this](UINavigationItem& item) {
        bool pop = navigationBarShouldPopItem(*bar_, item);
        if (pop)
            popViewController(true);
        return pop;
    });
    bar_->setVisible(!barHidden_);
    area_ = new internal::NavigationStackArea([this] { layoutPages(); });
    layout->addWidget(area_, 0, 0);
    layout->addWidget(bar_, 0, 0, Qt::AlignTop);
    toolbar_ = new UIToolbar;
    toolbar_->setVisible(!toolbarHidden_);
    layout->addWidget(toolbar_, 0, 0, Qt::AlignBottom);
    bar_->raise();
    toolbar_->raise();
    // A bar that grows (a large title, a search field) or shows or hides
    // moves the pages beside it.
    bar_->installEventFilter(this);
    toolbar_->installEventFilter(this);
    setContentWidget(container);
    if (qApp != nullptr)
        qApp->installEventFilter(this);
    // Pages of controllers whose view is loaded; the others load when they
    // appear.
    for (UIViewController* controller : stack_)
        if (controller->isViewLoaded())
            attachPage(*controller);
    updateBar();
    layoutPages();
}

UINavigationBar* UINavigationController::navigationBar() {
    loadViewIfNeeded();
    return bar_;
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    barHidden_ = hidden;
    if (bar_ != nullptr)
        bar_->setVisible(!hidden);
    layoutPages();
}

UIToolbar* UINavigationController::toolbar() {
    loadViewIfNeeded();
    return toolbar_;
}

void UINavigationController::setToolbarHidden(bool hidden, bool) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    toolbarHidden_ = hidden;
    if (toolbar_ != nullptr)
        toolbar_->setVisible(!hidden);
    layoutPages();
}

QRect UINavigationController::pageRect(const UIViewController& controller) const {
    if (area_ == nullptr)
        return {};
    QRect rect = area_->rect();
    unsigned edges = controller.edgesForExtendedLayout();
    // The bars' own heights: a bar hidden, or one whose edge the page extends
    // under, takes nothing from the page.
    if (bar_ != nullptr && !barHidden_ && !(edges & UIRectEdge::top))
        rect.setTop(rect.top() + bar_->sizeHint().height());
    if (toolbar_ != nullptr && !toolbarHidden_ && !(edges & UIRectEdge::bottom))
        rect.setBottom(rect.bottom() - toolbar_->sizeHint().height());
    return rect;
}

UIGestureRecognizer* UINavigationController::interactivePopGestureRecognizer() {
    return popGesture_;
}

bool UINavigationController::navigationBarShouldPopItem(UINavigationBar&, UINavigationItem&) {
    return true;
}

void UINavigationController::updateBar() {
    if (bar_ == nullptr)
        return;
    std::vector<UINavigationItem*> items;
    for (UIViewController* controller : stack_)
        items.push_back(&controller->navigationItem());
    bar_->setItems(std::move(items));
    if (toolbar_ != nullptr) {
        UIViewController* top = topViewController();
        toolbar_->setItems(top != nullptr ? top->toolbarItems() : std::vector<UIBarButtonItem*>{});
    }
}

void UINavigationController::layoutPages() {
    if (area_ == nullptr)
        return;
    QRect area = area_->rect();
    for (UIViewController* controller : stack_) {
        QWidget* page = controller->page_;
        if (page == nullptr)
            continue;
        page->setGeometry(pageRect(*controller));
    }
    if (transition_ != nullptr && transition_->animated) {
        // Sliding: the incoming page comes from the right on a push and the
        // outgoing one leaves to the right on a pop.
        int w = area.width();
        double p = transition_->progress;
        auto place = [&](UIViewController* controller, double x) {
            if (controller != nullptr && controller->page_ != nullptr)
                controller->page_->move(int(std::lround(x)), pageRect(*controller).top());
        };
        if (transition_->forward) {
            place(transition_->from, -0.3 * w * p);
            place(transition_->to, w * (1 - p));
        } else {
            place(transition_->from, w * p);
            place(transition_->to, -0.3 * w * (1 - p));
        }
    }
}

void UINavigationController::forwardAppearance(bool appearing, bool animated, bool beginning) {
    // The navigation controller's own appearance reaches its top controller,
    // unless a transition of the stack is telling it already.
    if (transition_ != nullptr)
        return;
    UIViewController* top = topViewController();
    if (top == nullptr)
        return;
    if (beginning) {
        if (appearing) {
            top->loadViewIfNeeded();
            attachPage(*top);
        }
        top->beginAppearanceTransition(appearing, animated);
    } else {
        top->endAppearanceTransition();
    }
}

void UINavigationController::enqueue(std::function<void()> request) {
    if (transition_ != nullptr) {
        pending_.push_back(std::move(request));
        return;
    }
    request();
}

void UINavigationController::runPending() {
    while (transition_ == nullptr && !pending_.empty()) {
        auto request = std::move(pending_.front());
        pending_.pop_front();
        request();
    }
}

void UINavigationController::pushViewController(UIViewController* controller, bool animated) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (controller == nullptr)
        return;
    QPointer<UIViewController> guard(controller);
    adopt(controller);
    enqueue([this, guard, animated] {
        if (guard == nullptr)
            return;
        if (std::find(stack_.begin(), stack_.end(), guard.data()) != stack_.end()) {
            debugLog("UINavigationController: a controller is pushed only once");
            return;
        }
        std::vector<UIViewController*> next = stack_;
        next.push_back(guard);
        transition(std::move(next), animated, true);
    });
}

UIViewController* UINavigationController::popViewController(bool animated) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    UIViewController* popped =
        transition_ == nullptr && stack_.size() > 1 ? stack_.back() : nullptr;
    enqueue([this, animated] {
        if (stack_.size() < 2)
            return;
        std::vector<UIViewController*> next(stack_.begin(), stack_.end() - 1);
        transition(std::move(next), animated, false);
    });
    return popped;
}

std::vector<UIViewController*> UINavigationController::popToViewController(
    UIViewController* controller, bool animated) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    std::vector<UIViewController*> popped;
    auto found = std::find(stack_.begin(), stack_.end(), controller);
    if (found == stack_.end())
        return popped;
    if (transition_ == nullptr)
        popped.assign(found + 1, stack_.end());
    QPointer<UIViewController> guard(controller);
    enqueue([this, guard, animated] {
        auto at = std::find(stack_.begin(), stack_.end(), guard.data());
        if (guard == nullptr || at == stack_.end() || at + 1 == stack_.end())
            return;
        transition(std::vector<UIViewController*>(stack_.begin(), at + 1), animated, false);
    });
    return popped;
}

std::vector<UIViewController*> UINavigationController::popToRootViewController(bool animated) {
    if (stack_.empty())
        return {};
    return popToViewController(stack_.front(), animated);
}

void UINavigationController::setViewControllers(std::vector<UIViewController*> controllers,
                                                bool animated) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    std::vector<QPointer<UIViewController>> guards;
    for (UIViewController* controller : controllers) {
        adopt(controller);
        guards.emplace_back(controller);
    }
    enqueue([this, guards, animated] {
        std::vector<UIViewController*> next;
        for (const auto& guard : guards)
            if (guard != nullptr)
                next.push_back(guard);
        if (next.empty())
            return;
        bool forward = std::find(stack_.begin(), stack_.end(), next.back()) == stack_.end();
        transition(std::move(next), animated, forward);
    });
}

void UINavigationController::transition(std::vector<UIViewController*> next, bool animated,
                                        bool forward) {
    beginTransition(std::move(next), animated, forward);
    if (!transition_->animated) {
        finishTransition();
        return;
    }
    slide(1.0, transitionDuration, QEasingCurve::InOutCubic,
          &UINavigationController::finishTransition);
}

void UINavigationController::beginTransition(std::vector<UIViewController*> next, bool animated,
                                             bool forward) {
    auto t = std::make_unique<Transition>();
    t->from = topViewController();
    t->to = next.back();
    t->before = stack_;
    for (UIViewController* controller : stack_)
        if (std::find(next.begin(), next.end(), controller) == next.end())
            t->removed.push_back(controller);
    // The incoming controller loads first.
    t->to->loadViewIfNeeded();
    stack_ = std::move(next);
    attachPage(*t->to);
    bool shown = isShown() || isAppearing();
    t->animated = animated && shown && area_ != nullptr && t->from != nullptr && t->from != t->to;
    t->forward = forward;
    transition_ = std::move(t);
    Transition& current = *transition_;
    updateBar();
    if (shown && current.from != current.to) {
        current.callsBegun = true;
        if (current.from != nullptr)
            current.from->beginAppearanceTransition(false, current.animated);
        current.to->beginAppearanceTransition(true, current.animated);
    }
    if (current.to->page_ != nullptr) {
        current.to->page_->show();
        current.to->page_->raise();
        if (!current.forward && current.from != nullptr && current.from->page_ != nullptr)
            current.from->page_->raise();
    }
    layoutPages();
    holdFramesForQueuedWork();
}

void UINavigationController::holdFramesForQueuedWork() {
    QWidget* page = pageWidget();
    if (page == nullptr)
        return;
    // The whole window: a part of it held back would show what lies behind.
    // The pages and the bar have changed, and the incoming screen has queued
    // the rest of its set-up on the main queue (the platform runs those
    // blocks before it draws the turn's changes). Qt may draw the window as
    // soon as one of the pages' scenes takes its changes, which comes before
    // them: nothing of the stack is drawn until the blocks queued so far
    // have run.
    QPointer<QWidget> window = page->window();
    if (framesHeld_++ == 0) {
        heldWindow_ = window;
        window->setUpdatesEnabled(false);
    }
    QPointer<UINavigationController> self(this);
    DispatchQueue::main().async([self] {
        if (!self || --self->framesHeld_ != 0)
            return;
        if (QWidget* held = self->heldWindow_) {
            held->setUpdatesEnabled(true);
            // An update request Qt took while the window was held leaves it
            // thinking one is still on its way, and the window would keep its
            // old picture until something else asked for a paint.
            QCoreApplication::postEvent(held, new QEvent(QEvent::UpdateRequest),
                                        Qt::LowEventPriority);
        }
        self->heldWindow_.clear();
    });
}

void UINavigationController::slide(double target, double seconds, QEasingCurve::Type curve,
                                   void (UINavigationController::*done)()) {
    Transition& current = *transition_;
    int ms = int(std::lround(seconds * 1000));
    if (ms <= 0) {
        current.progress = target;
        layoutPages();
        (this->*done)();
        return;
    }
    current.animation = std::make_unique<QVariantAnimation>();
    current.animation->setStartValue(current.progress);
    current.animation->setEndValue(target);
    current.animation->setDuration(ms);
    current.animation->setEasingCurve(curve);
    QObject::connect(current.animation.get(), &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) {
                         if (transition_ == nullptr)
                             return;
                         transition_->progress = value.toDouble();
                         layoutPages();
                     });
    Transition* sliding = &current;
    QObject::connect(current.animation.get(), &QAbstractAnimation::finished, this,
                     [this, sliding, done] {
                         // Not inside the animation's own signal: it is
                         // deleted on the way.
                         QMetaObject::invokeMethod(
                             this,
                             [this, sliding, done] {
                                 if (transition_.get() == sliding)
                                     (this->*done)();
                             },
                             Qt::QueuedConnection);
                     });
    current.animation->start();
}

std::unique_ptr<UINavigationController::Transition> UINavigationController::endTransition(
    UIViewController* visible) {
    std::unique_ptr<Transition> done = std::move(transition_);
    if (done->animation != nullptr) {
        done->animation->stop();
        done->animation.release()->deleteLater();
    }
    for (UIViewController* controller : stack_)
        if (controller->page_ != nullptr)
            controller->page_->setVisible(controller == visible);
    layoutPages();
    return done;
}

void UINavigationController::finishTransition() {
    if (transition_ == nullptr)
        return;
    std::unique_ptr<Transition> done = endTransition(transition_->to);
    if (done->callsBegun) {
        if (done->from != nullptr && done->from != done->to)
            done->from->endAppearanceTransition();
        done->to->endAppearanceTransition();
    }
    for (UIViewController* controller : done->removed) {
        controller->parent_ = nullptr;
        if (controller->page_ != nullptr)
            controller->page_->hide();
        // On the next turn (a queued call rather than deleteLater, which an
        // event loop nested or not yet running would hold back); it stays
        // this controller's child until then, so it goes with it if need be.
        QMetaObject::invokeMethod(
            controller, [controller] { delete controller; }, Qt::QueuedConnection);
    }
    emit topViewControllerChanged();
    UIApplication::shared().responderChainChanged();
    runPending();
}

void UINavigationController::revertTransition() {
    if (transition_ == nullptr)
        return;
    stack_ = transition_->before;
    std::unique_ptr<Transition> undone = endTransition(transition_->from);
    updateBar();
    // As the platform answers a cancelled swipe: the controller below leaves
    // again, then the top one comes back.
    if (undone->callsBegun) {
        undone->to->beginAppearanceTransition(false, true);
        undone->to->endAppearanceTransition();
        undone->from->beginAppearanceTransition(true, true);
        undone->from->endAppearanceTransition();
    }
    runPending();
}

bool UINavigationController::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == bar_ || watched == toolbar_) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        layoutPages();
        return false;
    }
    // The back swipe from the left edge, by the mouse or by a finger: Qt
    // hands the pages' touches to the widget that accepts them (a viewport)
    // and turns those of widgets that do not into mouse presses. An event may
    // come here once for each widget it propagates to.
    auto type = event->type();
    bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                 type == QEvent::MouseButtonRelease;
    bool touch = type == QEvent::TouchBegin || type == QEvent::TouchUpdate ||
                 type == QEvent::TouchEnd || type == QEvent::TouchCancel;
    if (!mouse && !touch)
        return false;
    if (area_ == nullptr || !area_->isVisible())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != area_ && !area_->isAncestorOf(widget)))
        return false;
    auto* pointer = static_cast<QPointerEvent*>(event);
    if (pointer->pointCount() == 0)
        return false;
    bool starting = false;
    bool ending = false;
    bool cancelled = type == QEvent::TouchCancel;
    int id = edgePointId;
    QPointF at;
    if (mouse) {
        auto* press = static_cast<QMouseEvent*>(event);
        starting = type == QEvent::MouseButtonPress && press->button() == Qt::LeftButton;
        // A move without the button: its release went elsewhere.
        ending = (type == QEvent::MouseButtonRelease && press->button() == Qt::LeftButton) ||
                 (type == QEvent::MouseMove && !(press->buttons() & Qt::LeftButton));
        at = area_->mapFromGlobal(press->globalPosition());
    } else {
        // The first finger of a touch sequence; a second one calls the swipe
        // off.
        const QEventPoint* point = &pointer->point(0);
        if (edgeSwipe_ != EdgeSwipe::idle && !edgeByMouse_ && type != QEvent::TouchBegin) {
            point = pointer->pointById(edgeTouch_);
            if (point == nullptr || pointer->pointCount() > 1) {
                bool dragging = edgeSwipe_ == EdgeSwipe::dragging;
                edgeSwipe_ = EdgeSwipe::idle;
                if (dragging)
                    releaseInteractivePop(false);
                return false;
            }
        }
        id = point->id();
        starting = type == QEvent::TouchBegin;
        ending = point->state() == QEventPoint::Released;
        at = area_->mapFromGlobal(point->globalPosition());
    }
    if (starting) {
        if (edgeSwipe_ == EdgeSwipe::dragging) {
            // A new press of the kind that drags: the end of the old one was
            // lost.
            if (mouse == edgeByMouse_) {
                edgeSwipe_ = EdgeSwipe::idle;
                releaseInteractivePop(false);
            }
            return false;
        }
        bool may = at.x() <= UIScreenEdgePanGestureRecognizer::edgeWidth && stack_.size() > 1 &&
                   transition_ == nullptr && popGesture_->isEnabled() && isShown() &&
                   pointer->pointCount() == 1;
        edgeSwipe_ = may ? EdgeSwipe::possible : EdgeSwipe::idle;
        edgeByMouse_ = mouse;
        edgeTouch_ = id;
        edgeStart_ = at;
        edgeVelocity_.clear();
        edgeVelocity_.add(mediaTime(), at);
        return false;
    }
    if (edgeSwipe_ == EdgeSwipe::idle || edgeByMouse_ != mouse || (!mouse && id != edgeTouch_))
        return false;
    edgeVelocity_.add(mediaTime(), at);
    bool dragging = edgeSwipe_ == EdgeSwipe::dragging;
    if (cancelled || ending) {
        edgeSwipe_ = EdgeSwipe::idle;
        if (!dragging)
            return false;
        double speed = edgeVelocity_.velocity().x();
        bool complete = !cancelled && (speed > interactivePopFlickVelocity ||
                                       (transition_ != nullptr && transition_->progress > 0.5 &&
                                        speed >= -interactivePopFlickVelocity));
        releaseInteractivePop(complete);
        return false;
    }
    if (!dragging) {
        QPointF moved = at - edgeStart_;
        if (std::hypot(moved.x(), moved.y()) <= UIPanGestureRecognizer::hysteresis)
            return false;
        // Only a drag to the right is a back swipe.
        if (moved.x() <= std::abs(moved.y()) || transition_ != nullptr ||
            !popGesture_->isEnabled()) {
            edgeSwipe_ = EdgeSwipe::idle;
            return false;
        }
        beginInteractivePop();
        if (edgeSwipe_ != EdgeSwipe::dragging)
            return true;
    }
    followInteractivePop(at);
    // The drag is the swipe's alone; the press and the release still reach
    // the page, whose touches the swipe has cancelled.
    return true;
}

void UINavigationController::beginInteractivePop() {
    internal::TouchDispatcher::shared().cancelAll();
    edgeSwipe_ = EdgeSwipe::dragging;
    beginTransition(std::vector<UIViewController*>(stack_.begin(), stack_.end() - 1), true, false);
    transition_->interactive = true;
    // A will- call may have turned the swipe off.
    if (!popGesture_->isEnabled()) {
        edgeSwipe_ = EdgeSwipe::idle;
        releaseInteractivePop(false);
        return;
    }
    popGesture_->moveTo(UIGestureRecognizerState::began);
}

void UINavigationController::followInteractivePop(const QPointF& at) {
    if (transition_ == nullptr || !transition_->interactive || area_ == nullptr)
        return;
    double width = area_->width();
    transition_->progress = width > 0 ? std::clamp((at.x() - edgeStart_.x()) / width, 0.0, 1.0) : 0;
    layoutPages();
    if (popGesture_->isActive())
        popGesture_->moveTo(UIGestureRecognizerState::changed);
}

void UINavigationController::releaseInteractivePop(bool complete) {
    if (transition_ == nullptr || !transition_->interactive)
        return;
    transition_->interactive = false;
    // Disabling the recogniser tells its targets and resets it itself.
    if (popGesture_->isActive()) {
        popGesture_->moveTo(complete ? UIGestureRecognizerState::ended
                                     : UIGestureRecognizerState::cancelled);
        popGesture_->finish();
    }
    if (transition_ == nullptr)
        return;
    double target = complete ? 1.0 : 0.0;
    // The page goes on at about the pace of an animated pop.
    slide(target, transitionDuration * std::abs(target - transition_->progress),
          QEasingCurve::OutQuad,
          complete ? &UINavigationController::finishTransition
                   : &UINavigationController::revertTransition);
}

}  // namespace vorla
