#pragma once
// The responder chain: objects that take touches and actions. A view's next
// responder is its view controller when it is the controller's root view,
// otherwise its superview; a controller's is the view's superview, or for a
// root controller its parent controller (such as its navigation controller),
// then the application.
//
// Touches: a view hit by a touch gets its touches through these four calls;
// the defaults pass them on to the next responder, so a controller sees the
// touches that its views do not take. The touch set holds the touches of this
// phase that belong to the responder, in the event's order.
//
// Actions are named by their selector ("zoomIn:", "showHelp:"). A responder
// implements an action by registering a handler; `canPerformAction` says
// whether it would perform it now (default: whether it implements it), and
// `targetForAction` finds the first responder along the chain that implements
// the action and agrees to perform it. `validateCommand` may change a menu
// command's attributes when the command's menu opens.
//
// First responder: the one responder of a view tree that takes the keyboard
// (a text field being edited). `becomeFirstResponder` asks the current one to
// resign first and fails when it refuses or when this responder cannot
// become one (`canBecomeFirstResponder`, false by default); views keep the
// state in their viewport (see UIView).
//
// Main thread only (asserted in test builds).

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace vorla {

class UITouch;
class UIEvent;
class UICommand;

using UITouchSet = std::vector<UITouch*>;

class UIResponder {
  public:
    using ActionHandler = std::function<void(QObject* sender)>;

    UIResponder() = default;
    UIResponder(const UIResponder&) = delete;
    UIResponder& operator=(const UIResponder&) = delete;
    virtual ~UIResponder() = default;

    virtual UIResponder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);

    bool respondsToAction(const QString& action) const;
    virtual bool canPerformAction(const QString& action, QObject* sender) const;
    // The first responder from this one along the chain that implements
    // `action` and whose `canPerformAction` agrees; none when there is none.
    UIResponder* targetForAction(const QString& action, QObject* sender);
    // Runs the handler; false when this responder does not implement it.
    bool performAction(const QString& action, QObject* sender);
    // Sends `action` to `targetForAction`; false when no responder took it.
    bool sendAction(const QString& action, QObject* sender);
    virtual void validateCommand(UICommand& command);

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }

  protected:
    void registerAction(const QString& action, ActionHandler handler);

  private:
    std::map<QString, ActionHandler> actions_;
};

}  // namespace vorla
