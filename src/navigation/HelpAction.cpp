#include "navigation/HelpAction.h"

#include "model/Settings.h"
#include "navigation/MapScreenServices.h"
#include "platform/ui/UINavigationController.h"

namespace vorla {

void helpAction(UIViewController& screen) {
    UINavigationController* navigation = screen.navigationController();
    if (!navigation)
        return;
    const std::vector<UIViewController*> stack = navigation->viewControllers();
    if (stack.empty())
        return;
    // Only the map at the bottom has the tutorial; a stack presented on its
    // own is left alone.
    auto* map = dynamic_cast<MapScreenServices*>(stack.front());
    if (!map)
        return;
    // A user who leaves the tutorial before its end sees it again at the
    // next start.
    Settings::userHasSeenUsage.write(false);
    Settings::userHasSeenIntro.write(true);
    map->showTutorialAtPan();
    navigation->popToViewController(stack.front(), true);
}

}  // namespace vorla
