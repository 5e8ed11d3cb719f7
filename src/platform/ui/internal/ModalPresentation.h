#pragma once
// Shows a presented controller's page over its presenter: full screen styles
// cover the presenter's window (the presenter disappears), sheets and
// "over current context" lie above it (the presenter stays). Appearance calls
// in the platform's order; the completion runs after them, on the next turn
// of the main event loop.
//
// Main thread only.

#include <functional>

namespace vorla {
class UIViewController;
}

namespace vorla::internal {

class ModalPresentation {
  public:
    static void present(UIViewController& presenter, UIViewController& presented, bool animated,
                        std::function<void()> completion);
    static void dismiss(UIViewController& presenter, UIViewController& presented, bool animated,
                        std::function<void()> completion);
};

}  // namespace vorla::internal
