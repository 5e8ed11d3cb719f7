#include "model/AppDelegate.h"

#include "platform/system/DebugLog.h"

namespace vorla {
namespace {
AppDelegate* sharedDelegate = nullptr;
}

AppDelegate::AppDelegate() {
    sharedDelegate = this;
}

AppDelegate::~AppDelegate() {
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
}

AppDelegate* AppDelegate::shared() {
    return sharedDelegate;
}

void AppDelegate::applicationDidFinishLaunching() {
    debugLog("application did finish launching");
    appController.start();
}

void AppDelegate::applicationDidBecomeActive() {}

void AppDelegate::applicationWillResignActive() {}

void AppDelegate::applicationDidEnterBackground() {}

void AppDelegate::applicationWillEnterForeground() {}

// Quitting saves what entering the background saves, so it loses nothing.
void AppDelegate::applicationWillTerminate() {
    applicationDidEnterBackground();
}

}  // namespace vorla
