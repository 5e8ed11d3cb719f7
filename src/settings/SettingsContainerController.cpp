/*
 * Wraps the settings screen in a container screen and forwards its bar button to it. The child is
 * created with the container, while its view is attached only in viewDidLoad, once it has been
 * told which map screen to act on. Each later step finds the child through settingsScreen() and
 * does nothing when that answers null.
 */
#include "settings/SettingsContainerController.h"

#include "model/CollectionSelection.h"
#include "navigation/HelpAction.h"
#include "navigation/MapScreenServices.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIView.h"
#include "settings/SettingsViewController.h"

namespace vorla {

SettingsContainerController::SettingsContainerController(AppDelegate* appDelegate) {
    setTitle(NSLocalizedString(QStringLiteral("Settings")));
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
    // The embedded screen exists with the container, as the storyboard's
    // embed segue makes it.
    addChild(new SettingsViewController(appDelegate));
}

std::vector<QObject*> SettingsContainerController::childScreens() const {
    std::vector<QObject*> children;
    for (UIViewController* child : childViewControllers())
        children.push_back(child);
    return children;
}

SettingsViewController* SettingsContainerController::settingsScreen() const {
    // Only the first child counts, so no other child may be added before the settings screen. The
    // empty test comes first because front() on an empty list is undefined.
    const auto& children = childViewControllers();
    return children.empty() ? nullptr : dynamic_cast<SettingsViewController*>(children.front());
}

void SettingsContainerController::viewDidLoad() {
    UIViewController::viewDidLoad();
    containerView_ = new UIView;
    view()->addSubview(containerView_);

    gotoMapButton_ = new UIBarButtonItem(NSLocalizedString(QStringLiteral("Map")), this);
    gotoMapButton_->setTarget([this](QObject* sender) { gotoMap(sender); });
    gotoMapButton_->setEnabled(CollectionSelection::hasSelectedCollections());
    navigationItem().setRightBarButtonItem(gotoMapButton_);

    if (SettingsViewController* settings = settingsScreen()) {
        UIViewController* map = nullptr;
        if (UINavigationController* navigation = navigationController()) {
            // Only the root of the navigation stack is taken as the map, and only if it offers
            // MapScreenServices; otherwise null is handed on and the settings screen has no map to
            // act on.
            const auto& stack = navigation->viewControllers();
            if (!stack.empty() && dynamic_cast<MapScreenServices*>(stack.front()) != nullptr)
                map = stack.front();
        }
        settings->setMapViewController(map);
        containerView_->addSubview(settings->view());
        settings->didMove(this);
    }
}

void SettingsContainerController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // The container view is sized first, since the child's frame is taken from its bounds.
    containerView_->setFrame(view()->bounds());
    if (SettingsViewController* settings = settingsScreen())
        settings->view()->setFrame(containerView_->bounds());
}

void SettingsContainerController::gotoMap(QObject* sender) {
    if (SettingsViewController* settings = settingsScreen())
        settings->gotoMap(sender);
}

}  // namespace vorla
