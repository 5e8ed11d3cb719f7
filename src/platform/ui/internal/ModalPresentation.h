#pragma once
// Shows a presented controller's page over its presenter: full screen styles
// cover the presenter's window (the presenter disappears), sheets and
// "over current context" lie above it (the presenter stays).
//
// Animated (and the presenter on screen), the page slides up from the bottom
// edge over `duration` (a sheet's dimming fades in along) and slides down
// again on dismissal, on the view animations' clock and curve; not animated,
// it shows or goes at once. The will-appear / will-disappear calls come at the
// start, the did- calls at the end, in the platform's order; the completion
// runs once, after them, on a later turn of the main event loop. A present or
// dismiss asked of a presenter while one of its transitions runs waits for it.
// When the page goes, the keyboard focus goes back to the presenter's widget
// that had it when the page came (if that widget is still shown).
//
// Main thread only.

#include <functional>

namespace vorla {
class UIViewController;
}

namespace vorla::internal {

class ModalPresentation {
  public:
    static constexpr double duration = 0.3;

    static void present(UIViewController& presenter, UIViewController& presented, bool animated,
                        std::function<void()> completion);
    static void dismiss(UIViewController& presenter, UIViewController& presented, bool animated,
                        std::function<void()> completion);
    // Whether `presenter` is presenting or dismissing right now; a request
    // made then is kept and made when the transition ends.
    static bool isTransitioning(const UIViewController& presenter);
    static void whenTransitionEnds(UIViewController& presenter, std::function<void()> request);

  private:
    static void runTransition(UIViewController& presenter, bool animated,
                              std::function<void(double)> step, std::function<void()> end,
                              std::function<void()> completion);
    static void runWaiting(UIViewController* presenter);
};

}  // namespace vorla::internal
