#include "navigation/BarStyle.h"

#include "model/AppDelegate.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"

namespace vorla {

void applyBarStyle(UIViewController& screen) {
    UINavigationController* navigation = screen.navigationController();
    if (!navigation)
        return;
    // The map and the viewer may have turned the bar black and transparent;
    // these screens take it back to the standard look. (The bar has no
    // light or dark override of its own yet: it follows the system.)
    UINavigationBar* bar = navigation->navigationBar();
    bar->setTintColor(screen.view()->tintColor());
    bar->setBarStyle(UIBarStyle::defaultStyle);
    navigation->setNavigationBarHidden(false);
    bar->setTransparentBackground(false);
}

void whiteWindow() {
    AppDelegate* delegate = AppDelegate::shared();
    if (delegate && delegate->window)
        delegate->window->setBackgroundColor(Qt::white);
}

}  // namespace vorla
