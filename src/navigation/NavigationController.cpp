#include "navigation/NavigationController.h"

#include "navigation/HelpAction.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/UIKeyCommand.h"
#include "platform/ui/UINavigationBar.h"

#include <QPointer>

namespace vorla {

NavigationController::NavigationController(UIViewController* root) : UINavigationController(root) {
    // Answering the action here ends the responder chain for screens without
    // help of their own; validateCommand then disables the command.
    registerAction(showHelpAction, [](QObject*) {});
}

void NavigationController::validateCommand(UICommand& command) {
    if (command.action() == showHelpAction) {
        command.setAttributes(UIMenuElementAttributes::disabled);
        return;
    }
    UINavigationController::validateCommand(command);
}

bool NavigationController::navigationBarShouldPopItem(UINavigationBar& bar, UINavigationItem&) {
    // More items than controllers: a pop started in code has already taken
    // the top controller, and the bar only follows it. Today's bar takes its
    // items from the stack as the stack changes, so a press does not meet
    // this; were the bar ever to lag, its own pop on true would have to
    // remove just the item.
    if (bar.items().size() > viewControllers().size())
        return true;
    // The pop is asked for after the bar's question has returned; the
    // controller may be gone by then (the window closed).
    QPointer<NavigationController> self(this);
    DispatchQueue::main().async([self] {
        if (self)
            self->popViewController(true);
    });
    return false;
}

}  // namespace vorla
