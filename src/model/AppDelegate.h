#pragma once
// The application delegate: owner of the application-wide state that every
// screen reaches through `AppDelegate::shared()`. Lives for the whole run; its
// life-cycle calls run on the main thread.

#include "model/AppController.h"
#include "platform/ui/ApplicationDelegate.h"

namespace vorla {

class AppDelegate : public ApplicationDelegate {
  public:
    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The delegate of the running program (none before it is made).
    static AppDelegate* shared();

    void applicationDidFinishLaunching() override;
    void applicationDidBecomeActive() override;
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationWillTerminate() override;

    AppController appController;
};

}  // namespace vorla
