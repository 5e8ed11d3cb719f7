#pragma once
// The screen the "settings" segues lead to: a bar with the go-to-map button
// above the settings screen, which it holds as its child (containerView). The
// child's navigation controller is the container's; the application
// delegate's expert re-check and the child's unwind find the child through
// the container (ScreenContainer).
//
// The go-to-map button is enabled exactly when some collections are
// selected, and saves and returns to the map as the settings screen's own
// does. Main thread only.

#include "model/DelegateScreens.h"
#include "platform/ui/UIViewController.h"

namespace vorla {

class AppDelegate;
class UIBarButtonItem;
class SettingsViewController;

class SettingsContainerController : public UIViewController, public ScreenContainer {
  public:
    // The settings screen inside is handed `appDelegate` (the program's, or none).
    explicit SettingsContainerController(AppDelegate* appDelegate);

    std::vector<QObject*> childScreens() const override;

    UIBarButtonItem* gotoMapButton() const { return gotoMapButton_; }
    // The first child when it is the settings screen.
    SettingsViewController* settingsScreen() const;

    void gotoMap(QObject* sender);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

  private:
    UIView* containerView_ = nullptr;
    UIBarButtonItem* gotoMapButton_ = nullptr;
};

}  // namespace vorla
