/*
 * Computes how each kind of screen wants the shared navigation bar and then applies that look to
 * the real bar. The look functions only build values from their arguments and touch no interface
 * object, so looks can be compared or adjusted before use. applyBarStyle() resolves the tint,
 * writes the differences and sets the bar's visibility; the window colour travels separately
 * through applyWindowColour().
 */
#include "navigation/BarStyle.h"

#include "model/AppDelegate.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

namespace vorla {

namespace {

constexpr auto never = UINavigationItemLargeTitleDisplayMode::never;
constexpr auto always = UINavigationItemLargeTitleDisplayMode::always;

UIUserInterfaceStyle darkUnlessDesktopIs(bool dark, bool darkStyle) {
    // On a dark desktop the bar is dark anyway; an override there would
    // outlive a change back to a light desktop.
    return dark && !darkStyle ? UIUserInterfaceStyle::dark : UIUserInterfaceStyle::unspecified;
}

// Climbs from the screen through its parents, so a screen nested in a container counts as top when
// the container is. Without a top controller the answer is false.
bool isTopOf(const UINavigationController& navigation, const UIViewController& screen) {
    const UIViewController* top = navigation.topViewController();
    for (const UIViewController* c = &screen; c != nullptr; c = c->parentViewController())
        if (c == top)
            return true;
    return false;
}

}  // namespace

BarLook standardBarLook(std::optional<UINavigationItemLargeTitleDisplayMode> largeTitle) {
    BarLook look;
    if (largeTitle) {
        look.prefersLargeTitles = true;
        look.largeTitleDisplayMode = *largeTitle;
    }
    return look;
}

BarLook mapBarLook() {
    BarLook look = standardBarLook(never);
    look.hidden = true;
    return look;
}

BarLook gridBarLook(bool darkGrid, bool darkStyle) {
    BarLook look = standardBarLook(always);
    look.overrideStyle = darkUnlessDesktopIs(darkGrid, darkStyle);
    // Otherwise the tint stays invalid, which tintOn() later replaces with the view's own.
    if (darkGrid || darkStyle)
        look.tint = Qt::white;
    return look;
}

BarLook viewerBarLook(long long mode, bool darkStyle, bool barsHidden) {
    BarLook look = standardBarLook(never);
    // Only mode 1 asks for the override. Mode 2 leaves the bar to the desktop's style, although
    // viewerWindowColour() gives it a black window.
    look.overrideStyle = darkUnlessDesktopIs(mode == 1, darkStyle);
    if (mode == 1 || darkStyle)
        look.tint = Qt::white;
    look.hidden = barsHidden;
    return look;
}

QColor viewerWindowColour(long long mode) {
    return mode != 0 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor tintOn(const BarLook& look, UIViewController& screen) {
    return look.tint.isValid() ? look.tint : screen.view()->tintColor();
}

void applyBarStyle(UIViewController& screen, const BarLook& look, bool animated) {
    // Done before the top check because the item belongs to this screen alone; the bar below is
    // shared.
    if (look.largeTitleDisplayMode)
        screen.navigationItem().setLargeTitleDisplayMode(*look.largeTitleDisplayMode);
    UINavigationController* navigation = screen.navigationController();
    if (!navigation || !isTopOf(*navigation, screen))
        return;
    UINavigationBar* bar = navigation->navigationBar();
    // Each change of style or tint builds the bar's items anew: only what
    // differs is set.
    if (bar->overrideUserInterfaceStyle() != look.overrideStyle)
        bar->setOverrideUserInterfaceStyle(look.overrideStyle);
    // The resolved colour is compared, not look.tint, since an invalid tint stands for the view's
    // colour and would differ from the bar's each time.
    if (const QColor tint = tintOn(look, screen); bar->tintColor() != tint)
        bar->setTintColor(tint);
    if (bar->barStyle() != UIBarStyle::defaultStyle)
        bar->setBarStyle(UIBarStyle::defaultStyle);
    bar->setTransparentBackground(false);
    // An absent preference skips the comparison and keeps whatever the bar already has.
    if (look.prefersLargeTitles && bar->prefersLargeTitles() != *look.prefersLargeTitles)
        bar->setPrefersLargeTitles(*look.prefersLargeTitles);
    navigation->setNavigationBarHidden(look.hidden, animated);
}

void applyWindowColour(const AppDelegate* delegate, const QColor& colour) {
    if (delegate && delegate->window)
        delegate->window->setBackgroundColor(colour);
}

void whiteWindow(const AppDelegate* delegate) {
    applyWindowColour(delegate, Qt::white);
}

}  // namespace vorla
