#pragma once
// The settings screen, for now a placeholder behind the viewer's segue
// "settings": it keeps the expert flag that the application delegate
// evaluates and returns to the map ("unwindToMap"). Main thread only.

#include "model/DelegateScreens.h"
#include "platform/ui/UIViewController.h"

namespace vorla {

class SettingsViewController : public UIViewController, public ExpertSettingsScreen {
  public:
    static inline const QString unwindToMapSegue = QStringLiteral("unwindToMap");

    bool showExpertSettings() const override { return showExpertSettings_; }
    void setShowExpertSettings(bool show) override { showExpertSettings_ = show; }
    void reloadTableData() override {}

    void loadView() override;

  private:
    bool showExpertSettings_ = false;
};

}  // namespace vorla
