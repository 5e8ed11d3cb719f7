#pragma once
// The settings screen, for now a placeholder behind the viewer's segue
// "settings": it keeps the expert flag that the application delegate
// evaluates, shows the standard bar (with its back button) on a white window,
// has the help of the screens above the map and returns to the map
// ("unwindToMap"). Main thread only.

#include "model/DelegateScreens.h"
#include "platform/ui/UIViewController.h"

namespace vorla {

class SettingsViewController : public UIViewController, public ExpertSettingsScreen {
  public:
    static inline const QString unwindToMapSegue = QStringLiteral("unwindToMap");

    bool showExpertSettings() const override { return showExpertSettings_; }
    void setShowExpertSettings(bool show) override { showExpertSettings_ = show; }
    void reloadTableData() override {}

    SettingsViewController();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

  private:
    bool showExpertSettings_ = false;
};

}  // namespace vorla
