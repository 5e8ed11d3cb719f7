#pragma once
// The settings screen's static table: its seven sections of rows with their
// controls, and the controls' states read as a SettingsForm and set from one.
//
// Sections: 0 Map (map mode, fill holes, limit zoom, filter button, draw
// background, "Reset Map View"), 1 Albums (sort order, prefix sort, row
// size), 2 Viewer (viewer mode, slideshow, full screen when zooming, swipe
// back, image sizes, distances, clear history), 3 About (tutorial, reset
// messages, rate (only with a review address), privacy, notice, credits),
// and the expert sections 4 (high resolution, horizon, tilt limit, smooth
// background, disable image cache), 5 (feature type, sorting variant,
// weighting with its reset, recalculate features) and 6 (three-segment
// viewer mode).
//
// The controls are the screen's outlets (named as the screen knows them);
// `build` adds the sections to `owner` and sends each control's action to the
// handlers. Main thread only.

#include "settings/SettingsForm.h"

#include <QString>

#include <functional>

namespace vorla {

class UIButton;
class UILabel;
class UISegmentedControl;
class UISlider;
class UISwitch;
class UITableViewController;
class UITextView;

class SettingsTable {
  public:
    static constexpr long long normalSectionCount = 4;
    // The segues of the About rows.
    static inline const QString privacySegue = QStringLiteral("privacy");
    static inline const QString noticeSegue = QStringLiteral("notice");
    // The tags of the buttons that return to the map.
    static constexpr int resetMapViewTag = 1;
    static constexpr int showTutorialTag = 2;

    struct Handlers {
        std::function<void(QObject*)> gotoMap;
        std::function<void()> slideshowChanged;
        std::function<void()> sortModeChanged;
        std::function<void()> adjustHorizonChanged;
        std::function<void()> drawBackgroundChanged;
        std::function<void(QObject*)> featureTypeChanged;
        std::function<void()> recalculateFeaturesChanged;
        std::function<void(QObject*)> viewerModeChanged;
        std::function<void()> clearHistory;
        std::function<void()> resetFeatureWeighting;
        std::function<void()> rateApp;
        std::function<void()> resetAllMessages;
    };

    // `withRate`: the About section has the "Rate" row.
    void build(UITableViewController& owner, const Handlers& handlers, bool withRate);

    SettingsForm form() const;
    void show(const SettingsForm& form);
    // The slideshow label for a slider value: "2.5 s".
    static QString slideshowLabelText(float sliderValue);

    UISegmentedControl* mapModeControl = nullptr;
    UISegmentedControl* imageViewerModeControl = nullptr;
    UISegmentedControl* imageViewerExpertModeControl = nullptr;
    UISlider* slideshowTimeSlider = nullptr;
    UILabel* slideshowTimeLabel = nullptr;
    UITextView* creditsTextView = nullptr;
    UISwitch* fillHolesSwitch = nullptr;
    UISwitch* highResultionSwitch = nullptr;
    UISwitch* recalculateFeaturesSwitch = nullptr;
    UISwitch* fullScreenZoomSwitch = nullptr;
    UISwitch* disableSwipeBackSwitch = nullptr;
    UISwitch* showImageSizeInfoSwitch = nullptr;
    UISegmentedControl* collectionSortControl = nullptr;
    UILabel* prefixSortLabel = nullptr;
    UISwitch* prefixSortSwitch = nullptr;
    UISwitch* limitZoomSwitch = nullptr;
    UISegmentedControl* filterButtonSwitch = nullptr;
    UISegmentedControl* featureTypeSegmentedControl = nullptr;
    UISwitch* adjustHorizonDisabledSwitch = nullptr;
    UISwitch* limitTiltAngleSwitch = nullptr;
    UISwitch* drawBackgroundSwitch = nullptr;
    UISwitch* smoothBackgroundSwitch = nullptr;
    UISwitch* disableImageCache = nullptr;
    UISwitch* clearHistorySwitch = nullptr;
    UISegmentedControl* ssmSegmentedControl = nullptr;
    UISlider* featureWeigthingSlider = nullptr;
    UIButton* showUsageButton = nullptr;
    UIButton* resetMapViewButton = nullptr;
    UISegmentedControl* selectionImageSizeControl = nullptr;
    UISegmentedControl* distancesSegmentedControl = nullptr;
};

}  // namespace vorla
