#pragma once
// The settings screen: a static table of every user setting (SettingsTable),
// held by the settings container or shown on its own. Sections 0 to 3 always
// show; the expert sections after them only while the user-defaults text
// "ServiceKey" holds the access code (checkExpertSettings, also run by the
// application delegate when the program becomes active).
//
// The controls are filled from the settings values when the view loads
// (loadSettings) and written back when the screen disappears and when the
// user returns to the map (saveSettings, rules in SettingsSaving.h); a few
// actions take effect at once: a new feature type or sorting variant (the map
// sorts anew at once), recalculating the features, clearing the history,
// resetting the messages. gotoMap: with a control's tag 2 starts the map's
// tutorial, with any tag but 0 resets the map view, then returns to the map
// ("unwindToMap", through the container when it stands in one).
//
// The effects go through a SettingsEffects (ScreenSettingsEffects over the
// map screen, the stack and the application delegate it was handed, unless
// one was set).
// Main thread only.

#include "model/DelegateScreens.h"
#include "platform/ui/UITableViewController.h"
#include "settings/SettingsTable.h"

#include <QPointer>

#include <memory>

namespace vorla {

class AppDelegate;
class SettingsEffects;

class SettingsViewController : public UITableViewController, public ExpertSettingsScreen {
  public:
    static inline const QString unwindToMapSegue = QStringLiteral("unwindToMap");

    // `appDelegate` is the program's (its store and window), or none.
    explicit SettingsViewController(AppDelegate* appDelegate);
    ~SettingsViewController() override;

    // ExpertSettingsScreen
    bool showExpertSettings() const override { return showExpertSettings_; }
    void setShowExpertSettings(bool show) override { showExpertSettings_ = show; }
    void reloadTableData() override;

    // The map screen (the stack's first controller when it is the map), set
    // when the view loads and by the container.
    UIViewController* mapViewController() const { return mapViewController_; }
    void setMapViewController(UIViewController* map);
    // Replaces the effects (before the first save).
    void setEffects(std::unique_ptr<SettingsEffects> effects);

    const SettingsTable& outlets() const { return table_; }
    SettingsTable& outlets() { return table_; }

    void checkExpertSettings();
    void loadSettings();
    void updatePrefixSortControls();
    void saveSettings();
    void updateSlideshowTimeLabel();
    void gotoMap(QObject* sender);
    void adjustHorizonChanged();
    void featureTypeChanged(QObject* sender);
    void recalculateFeaturesChanged();
    void viewerModeChanged(QObject* sender);
    void clearHistory();
    void resetFeatureWeighting();
    void rateApp();
    void resetAllMessages();
    void drawBackgroundChanged();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    qint64 numberOfSections(UITableView& tableView) override;
    QString titleForHeaderInSection(UITableView& tableView, qint64 section) override;
    UIView* viewForHeaderInSection(UITableView& tableView, qint64 section) override;
    double heightForHeaderInSection(UITableView& tableView, qint64 section) override;

  private:
    SettingsEffects& effects();
    void unwindToMap();

    AppDelegate* appDelegate_ = nullptr;
    SettingsTable table_;
    QPointer<UIViewController> mapViewController_;
    bool showExpertSettings_ = false;
    std::unique_ptr<SettingsEffects> effects_;
};

}  // namespace vorla
