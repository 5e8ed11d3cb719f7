/*
 * Collects the top views of trees that asked for layout in one shared list and lays them out
 * together in a queued call on the main event loop. A request flags the ancestors of its view, and
 * the tree walk follows those flags down, so branches without pending layout are skipped. Views
 * are held through QPointer and checked again before use, because layout code can delete or move
 * them.
 */
#include "platform/ui/internal/LayoutScheduler.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace vorla::internal {

namespace {

struct Pending {
    std::vector<QPointer<UIView>> roots;
    bool queued = false;
};

Pending& pending() {
    static Pending state;
    return state;
}

UIView* topOf(UIView* view) {
    while (view->superview() != nullptr)
        view = view->superview();
    return view;
}

}  // namespace

void LayoutScheduler::viewNeedsLayout(UIView& view) {
    for (UIView* v = view.superview_; v != nullptr; v = v->superview_)
        v->descendantNeedsLayout_ = true;
    UIView* top = topOf(&view);
    Pending& state = pending();
    // A tree is listed once, however many of its views ask.
    if (std::find(state.roots.begin(), state.roots.end(), top) == state.roots.end())
        state.roots.emplace_back(top);
    // Without an application object nothing is posted and `queued` stays false, so a later request
    // can still post the call.
    if (!state.queued && QCoreApplication::instance() != nullptr) {
        state.queued = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { layoutPendingViews(); }, Qt::QueuedConnection);
    }
}

// One view and then, top down, every subview that needs layout or holds one
// that does.
void LayoutScheduler::layoutTree(UIView& view) {
    if (view.needsLayout_) {
        // Cleared before the layout runs, so that a request made during it is kept instead of
        // being wiped afterwards.
        view.needsLayout_ = false;
        // A root view's controller hears of the pass around it.
        QPointer<UIViewController> controller = view.viewController_;
        if (controller != nullptr)
            controller->viewWillLayoutSubviews();
        view.layoutSubviews();
        if (controller != nullptr)
            controller->viewDidLayoutSubviews();
    }
    view.descendantNeedsLayout_ = false;
    // A copy, since a child's layout may change the subview list during the loop; a child deleted
    // or moved elsewhere meanwhile is skipped.
    std::vector<QPointer<UIView>> children(view.subviews().begin(), view.subviews().end());
    for (const QPointer<UIView>& child : children) {
        if (child == nullptr || child->superview() != &view)
            continue;
        if (child->needsLayout_ || child->descendantNeedsLayout_)
            layoutTree(*child);
    }
}

// Starts at the highest view of the unbroken run of superviews that need layout, as their layout
// may resize this one. With A > B > C, B flagged and A not, a call for C starts at B.
void LayoutScheduler::layoutIfNeeded(UIView& view) {
    UIView* start = &view;
    while (start->superview_ != nullptr && start->superview_->needsLayout_)
        start = start->superview_;
    layoutTree(*start);
}

void LayoutScheduler::layoutPendingViews() {
    Pending& state = pending();
    // Reset first, so that a request made during the rounds posts a new call; that call takes up
    // whatever the cap leaves over.
    state.queued = false;
    // Layout may ask for more layout; a few rounds settle any sane tree, and
    // the cap keeps a view that always asks again from hanging the loop.
    for (int round = 0; round < 16 && !state.roots.empty(); ++round) {
        std::vector<QPointer<UIView>> roots;
        roots.swap(state.roots);
        for (const QPointer<UIView>& root : roots) {
            if (root == nullptr)
                continue;
            // The listed view may have been put into another tree since it was added.
            UIView* top = topOf(root);
            if (!top->needsLayout_ && !top->descendantNeedsLayout_)
                continue;
            layoutTree(*top);
        }
    }
    if (!state.roots.empty())
        debugLog("UIView: layout keeps asking for layout; left for later");
}

void LayoutScheduler::viewWillBeDeleted(UIView& view) {
    auto& roots = pending().roots;
    roots.erase(std::remove(roots.begin(), roots.end(), &view), roots.end());
}

}  // namespace vorla::internal
