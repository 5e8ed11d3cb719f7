/*
 * Passes touches and named actions along the chain that nextResponder() forms. A touch callback
 * that is not overridden hands its event to the next responder, and the event is dropped at the
 * end of the chain. Actions are looked up in each responder's own table of handlers: sendAction
 * first finds a willing target, then runs the handler there.
 */
#include "platform/ui/UIResponder.h"

#include "platform/ui/MainThread.h"

namespace vorla {

void UIResponder::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (UIResponder* next = nextResponder())
        next->touchesBegan(touches, event);
}

void UIResponder::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (UIResponder* next = nextResponder())
        next->touchesMoved(touches, event);
}

void UIResponder::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (UIResponder* next = nextResponder())
        next->touchesEnded(touches, event);
}

void UIResponder::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (UIResponder* next = nextResponder())
        next->touchesCancelled(touches, event);
}

bool UIResponder::respondsToAction(const QString& action) const {
    return actions_.count(action) != 0;
}

bool UIResponder::canPerformAction(const QString& action, QObject*) const {
    return respondsToAction(action);
}

// A responder that has the action but refuses it does not end the search; the next ones are asked.
UIResponder* UIResponder::targetForAction(const QString& action, QObject* sender) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    for (UIResponder* responder = this; responder != nullptr;
         responder = responder->nextResponder()) {
        if (responder->respondsToAction(action) && responder->canPerformAction(action, sender))
            return responder;
    }
    return nullptr;
}

// Looks only at this responder's handlers and does not ask canPerformAction; sendAction has done
// that through the search.
bool UIResponder::performAction(const QString& action, QObject* sender) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    auto found = actions_.find(action);
    if (found == actions_.end())
        return false;
    // A copy: the handler may replace its own registration.
    ActionHandler handler = found->second;
    handler(sender);
    return true;
}

bool UIResponder::sendAction(const QString& action, QObject* sender) {
    UIResponder* target = targetForAction(action, sender);
    return target != nullptr && target->performAction(action, sender);
}

void UIResponder::validateCommand(UICommand&) {}

// One handler per name: registering again replaces the earlier one.
void UIResponder::registerAction(const QString& action, ActionHandler handler) {
    actions_[action] = std::move(handler);
}

}  // namespace vorla
