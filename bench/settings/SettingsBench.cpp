// Timing program for the settings screens; prints medians:
//   open: the settings container pushed onto a navigation controller in a
//       shown window until its table is laid out (loading, the table's
//       build, loadSettings); goal under 50 ms
//   save: saveSettings with nothing changed; goal under 1 ms, with no map
//       redraw and no filter or grid reload (the effects are counted)
// Runs on any Qt platform (offscreen by default).

#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "settings/SettingsContainerController.h"
#include "settings/SettingsEffects.h"
#include "settings/SettingsViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace vorla::bench {
namespace {

// Counts the effects of a save; there is a map screen, so every map-screen
// effect would count.
struct Counts {
    int redraws = 0;
    int filterReloads = 0;
    int gridReloads = 0;
    int other = 0;
};

class CountedEffects : public SettingsEffects {
  public:
    explicit CountedEffects(Counts& counts) : counts_(counts) {}
    bool hasMapScreen() const override { return true; }
    void clearImageCache() override { ++counts_.other; }
    void limitAngle() override { ++counts_.other; }
    void dropBackingImage() override { ++counts_.redraws; }
    void drawMap() override { ++counts_.redraws; }
    void drawBackground() override { ++counts_.redraws; }
    void updateBackgroundTransform() override { ++counts_.other; }
    void resetView() override { ++counts_.other; }
    void normalizeMapView() override { ++counts_.redraws; }
    bool filterButtonsHidden() const override { return false; }
    void updateFilterButton(bool) override {}
    void setForceResortingOfMap() override { ++counts_.other; }
    void showTutorialAtPan() override { ++counts_.other; }
    void refreshFilterScreens() override { ++counts_.filterReloads; }
    void reloadGridCollectionViews() override { ++counts_.gridReloads; }
    void dropSortedMap() override { ++counts_.other; }
    void clearHistory() override { ++counts_.other; }

  private:
    Counts& counts_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int run() {
    ApplicationWindow window;
    window.resize(1440, 900);
    auto* root = new UIViewController;
    auto* navigation = new UINavigationController(root);
    UIApplication::shared().setRootViewController(&window, navigation);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    std::vector<double> opens;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto* container = new SettingsContainerController(nullptr);
        navigation->pushViewController(container, false);
        container->settingsScreen()->tableView()->layoutIfNeeded();
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);
        navigation->popViewController(false);
        QCoreApplication::processEvents();
    }

    auto* container = new SettingsContainerController(nullptr);
    navigation->pushViewController(container, false);
    SettingsViewController* settings = container->settingsScreen();
    settings->loadViewIfNeeded();
    Counts counts;
    settings->setEffects(std::make_unique<CountedEffects>(counts));
    std::vector<double> saves;
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer timer;
        timer.start();
        settings->saveSettings();
        saves.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    std::printf("open container (load, table, loadSettings): median %.2f ms (goal < 50 ms)\n",
                median(opens));
    std::printf("saveSettings, nothing changed: median %.4f ms (goal < 1 ms)\n", median(saves));
    std::printf("  over %zu saves: map redraws %d, filter reloads %d, grid reloads %d, other %d\n",
                saves.size(), counts.redraws, counts.filterReloads, counts.gridReloads,
                counts.other);
    return counts.redraws + counts.filterReloads + counts.gridReloads + counts.other == 0 ? 0 : 1;
}

}  // namespace
}  // namespace vorla::bench

int main(int argc, char** argv) {
    // A scratch home: the saves write the settings file.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorla"));
    QApplication::setOrganizationName(QStringLiteral("Vorla"));
    vorla::installTranslations();
    return vorla::bench::run();
}
