#include "model/AppDelegate.h"

#include "model/AppUsage.h"
#include "model/DelegateScreens.h"
#include "model/ExpertAccess.h"
#include "model/GregorianCalendar.h"
#include "model/ScreenTree.h"
#include "model/YearsImage.h"
#include "platform/dispatch/UsableCores.h"
#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"
#include "platform/system/UserDefaults.h"

namespace vorla {
namespace {
AppDelegate* sharedDelegate = nullptr;
}

AppDelegate::AppDelegate() {
    sharedDelegate = this;
    ssm.threadCount = usableCores();
    // The classifier's resources load with the first photo whose vector is
    // computed, not here: a start with every vector stored never needs them.
    debugLog("AppDelegate: feature generator made");
}

AppDelegate::~AppDelegate() {
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
}

AppDelegate* AppDelegate::shared() {
    return sharedDelegate;
}

QDate AppDelegate::currentDate() const {
    return today ? today() : QDate::currentDate();
}

void AppDelegate::applicationDidFinishLaunching() {
    debugLog("application did finish launching");
    appController.start();
    countAppUsage();
    makeYearsImage();
    if (window)
        window->setBackgroundColor(Qt::white);
}

void AppDelegate::applicationDidBecomeActive() {
    skipNextRemainingTimeCalculation = true;
    if (!rootNavigationStack)
        return;
    const std::vector<QObject*> stack = rootNavigationStack();
    // The settings screen is shown inside its container, which is what the
    // stack holds.
    for (QObject* controller : screensWithChildren(stack)) {
        if (auto* settings = dynamic_cast<ExpertSettingsScreen*>(controller)) {
            // "ServiceKey" is set outside the program, maybe while it runs:
            // the store takes in what the settings file holds now.
            UserDefaults::standard().synchronize();
            const bool granted = ExpertAccess::isGranted(UserDefaults::standard());
            if (granted != settings->showExpertSettings()) {
                settings->setShowExpertSettings(granted);
                settings->reloadTableData();
            }
        }
    }
    for (QObject* controller : stack) {
        auto* map = dynamic_cast<LibraryMapScreen*>(controller);
        if (map && hasMissingFeatureVectors)
            map->resumeLibraryPass();
    }
}

void AppDelegate::applicationWillResignActive() {}

void AppDelegate::applicationDidEnterBackground() {
    bool forced = false;
    if (rootNavigationStack) {
        for (QObject* controller : rootNavigationStack()) {
            // Asking also makes the filter drop the stored sorted map when
            // its selection changed.
            auto* filter = dynamic_cast<FilterSelectionScreen*>(controller);
            if (filter && filter->selectionHasChanged()) {
                debugLog("applicationDidEnterBackground: the filter's selection has changed");
                forced = true;
            }
            if (auto* map = dynamic_cast<LibraryMapScreen*>(controller)) {
                map->storeImageShownInMapCenter();
            }
        }
    }
    saveData(forced);
}

void AppDelegate::applicationWillEnterForeground() {
    countAppUsage();
    skipNextRemainingTimeCalculation = true;
}

// Quitting saves what entering the background saves, so it loses nothing.
void AppDelegate::applicationWillTerminate() {
    applicationDidEnterBackground();
}

void AppDelegate::countAppUsage() {
    vorla::countAppUsage(UserDefaults::standard(), currentDate());
}

void AppDelegate::makeYearsImage() {
    QImage icon(FileLocations::resourcePath(QStringLiteral("YearsPlain@2x.png")));
    if (icon.isNull())
        return;
    icon.setDevicePixelRatio(2);
    const int year = currentDate().year(gregorianCalendar());
    if (auto image = YearsImage::make(icon, year))
        yearsImage.set(std::move(*image));
}

}  // namespace vorla
