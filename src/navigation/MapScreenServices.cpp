/*
 * Finds the map screen on a navigation stack by asking the controllers in order whether they
 * implement its interface.
 */
#include "navigation/MapScreenServices.h"

#include "platform/ui/UINavigationController.h"

namespace vorla {

MapScreenServices* findMapScreenServices(const std::vector<UIViewController*>& controllers) {
    for (UIViewController* controller : controllers) {
        // The cast crosses between unrelated bases at run time; a null entry yields null and is
        // passed over.
        if (auto* services = dynamic_cast<MapScreenServices*>(controller))
            return services;
    }
    return nullptr;
}

MapScreenServices* findMapScreenServices(const UIViewController& screen) {
    const UINavigationController* navigation = screen.navigationController();
    if (!navigation)
        return nullptr;
    return findMapScreenServices(navigation->viewControllers());
}

}  // namespace vorla
