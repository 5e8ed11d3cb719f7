#pragma once
// The application's root navigation controller, with the map screen at the
// bottom of its stack.
//
// - Help: it takes "showHelp:" itself, does nothing with it and disables the
//   Help menu command, so the command is enabled exactly on screens that
//   have their own help action (they take it first along the responder
//   chain).
// - Back button: the pop is queued on the main queue and the bar keeps its
//   item until that pop removes the top screen, so the bar's question returns
//   before the pop's animation starts; a press while a transition runs waits
//   for it. When the bar holds more items than the stack has controllers, a
//   pop is already under way and the bar may follow at once. Pops made in
//   code are not asked and not delayed.
//
// Main thread only.

#include "platform/ui/UINavigationController.h"

namespace vorla {

class NavigationController : public UINavigationController {
  public:
    explicit NavigationController(UIViewController* root = nullptr);

    void validateCommand(UICommand& command) override;
    bool navigationBarShouldPopItem(UINavigationBar& bar, UINavigationItem& item) override;
};

}  // namespace vorla
