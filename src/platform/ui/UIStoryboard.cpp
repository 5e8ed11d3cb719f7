/*
 * Keeps storyboards by name, each with factories for its screens and a list of segues between
 * them. Screens are registered first; later instantiateViewController makes one by identifier, and
 * performSegue finds the segue that fits the source, asks the source for leave, lets it prepare
 * and then carries out the move. Screens made either way pass through adopt, which ties them to
 * their storyboard. Lookups that find nothing are logged and answered with null or false.
 */
#include "platform/ui/UIStoryboard.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"

#include <algorithm>

namespace vorla {

namespace {

std::map<QString, std::unique_ptr<UIStoryboard>>& boards() {
    // Built on first use. The boards are held by pointer and not removed here, so references
    // handed out by storyboard() stay valid as more names are added.
    static std::map<QString, std::unique_ptr<UIStoryboard>> all;
    return all;
}

}  // namespace

// Makes the board when the name is new, which suits registration; named() only looks up, so a
// mistyped name there yields null and not an empty board.
UIStoryboard& UIStoryboard::storyboard(const QString& name) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    auto& all = boards();
    auto found = all.find(name);
    if (found == all.end())
        found = all.emplace(name, std::unique_ptr<UIStoryboard>(new UIStoryboard(name))).first;
    return *found->second;
}

UIStoryboard* UIStoryboard::named(const QString& name) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    auto& all = boards();
    auto found = all.find(name);
    if (found == all.end()) {
        debugLog(QStringLiteral("UIStoryboard: no storyboard named \"%1\"").arg(name));
        return nullptr;
    }
    return found->second.get();
}

void UIStoryboard::registerViewController(const QString& identifier, Factory factory) {
    // Registering an identifier again replaces its factory.
    controllers_[identifier] = std::move(factory);
}

UIViewController* UIStoryboard::adopt(UIViewController* controller) {
    // Set after the factory has returned, so a controller's constructor cannot yet see its
    // storyboard. A null from the factory is passed on.
    if (controller != nullptr)
        controller->storyboard_ = this;
    return controller;
}

UIViewController* UIStoryboard::instantiateViewController(const QString& identifier) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    auto found = controllers_.find(identifier);
    if (found == controllers_.end() || !found->second) {
        debugLog(
            QStringLiteral("UIStoryboard: \"%1\" has no controller \"%2\"").arg(name_, identifier));
        return nullptr;
    }
    return adopt(found->second());
}

void UIStoryboard::registerSegue(SourceTest isSource, const QString& identifier,
                                 UIStoryboardSegueKind kind, Factory destination) {
    // The empty last member, the unwind action, is what marks a forward segue in performSegue.
    segues_.push_back({std::move(isSource), identifier, kind, std::move(destination), {}});
}

void UIStoryboard::registerUnwindSegue(SourceTest isSource, const QString& identifier,
                                       const QString& action) {
    // The action must not be empty, or performSegue would take this for a forward segue without a
    // destination. The kind is not looked at for an unwind.
    segues_.push_back({std::move(isSource), identifier, UIStoryboardSegueKind::show, {}, action});
}

bool UIStoryboard::performSegue(UIViewController& source, const QString& identifier,
                                QObject* sender) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The first match in order of registration wins. Several screens may share an identifier, told
    // apart by isSource; a segue without that test never matches.
    auto found = std::find_if(segues_.begin(), segues_.end(), [&](const Segue& segue) {
        return segue.identifier == identifier && segue.isSource && segue.isSource(source);
    });
    if (found == segues_.end()) {
        debugLog(QStringLiteral("UIStoryboard: no segue \"%1\" from this screen").arg(identifier));
        return false;
    }
    if (!source.shouldPerformSegue(identifier, sender))
        return false;
    // The rest works on a copy, because the factory, prepare and the unwind action may register
    // segues or clear the board, which would invalidate the iterator.
    Segue segue = *found;
    if (!segue.unwindAction.isEmpty()) {
        UINavigationController* navigation = source.navigationController();
        if (navigation == nullptr) {
            debugLog(QStringLiteral("UIStoryboard: unwind \"%1\" without a stack").arg(identifier));
            return false;
        }
        const auto& stack = navigation->viewControllers();
        auto at = std::find(stack.begin(), stack.end(), &source);
        UIViewController* destination = nullptr;
        // Walks back from the screen below the source, so the nearest one with the action is
        // chosen: from C in A, B, C it asks B, then A. A source that is not on the stack itself
        // starts the search at the top.
        for (auto it = at; it != stack.begin();) {
            --it;
            if ((*it)->hasUnwindAction(segue.unwindAction)) {
                destination = *it;
                break;
            }
        }
        if (destination == nullptr) {
            debugLog(
                QStringLiteral("UIStoryboard: unwind \"%1\" finds no destination").arg(identifier));
            return false;
        }
        UIStoryboardSegue unwind(identifier, &source, destination);
        // The source prepares first, then the destination's action runs, and both come before the
        // pop, while the source is still on the stack.
        source.prepare(unwind, sender);
        destination->performUnwindAction(segue.unwindAction, unwind);
        navigation->popToViewController(destination, true);
        return true;
    }
    UIViewController* destination = segue.destination ? adopt(segue.destination()) : nullptr;
    if (destination == nullptr) {
        debugLog(QStringLiteral("UIStoryboard: segue \"%1\" made no screen").arg(identifier));
        return false;
    }
    UIStoryboardSegue show(identifier, &source, destination);
    // The destination exists by now but is not yet shown, so the source can fill it in through the
    // segue.
    source.prepare(show, sender);
    UINavigationController* navigation = source.navigationController();
    // A push needs a stack other than the source itself; a navigation controller as source, a
    // source without a stack and the other kinds present instead.
    if (segue.kind == UIStoryboardSegueKind::show && navigation != nullptr &&
        navigation != &source) {
        navigation->pushViewController(destination, true);
    } else {
        source.present(destination, true);
    }
    return true;
}

void UIStoryboard::clear() {
    // Empties the board but leaves it under its name, so references to it stay valid and named()
    // still finds it.
    controllers_.clear();
    segues_.clear();
}

}  // namespace vorla
