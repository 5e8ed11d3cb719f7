// The help action, the application's navigation controller, the map
// screen's services and the bar styling, with a real map screen at the bottom
// of the stack and placeholder screens above it.

#include "MapScreenFixture.h"
#include "filter/FilterViewController.h"
#include "grid/CollectionViewController.h"
#include "navigation/BarStyle.h"
#include "navigation/HelpAction.h"
#include "navigation/MapScreenServices.h"
#include "navigation/NavigationBackButtonProtocol.h"
#include "navigation/NavigationController.h"
#include "platform/ui/UIMainMenu.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIView.h"
#include "settings/NoticeViewController.h"
#include "settings/PrivacyViewController.h"
#include "settings/SettingsContainerController.h"
#include "settings/SettingsViewController.h"
#include "viewer/ImageViewController.h"

#include <QAction>
#include <QMenu>

namespace vorla::test {
namespace {

// What a screen saw; kept by the test, since popped screens are deleted.
struct ScreenLog {
    int appearances = 0;
    int backActions = 0;
};

// A screen above the map: with the shared help or without help of its own,
// and adopting the back-button protocol.
class PlaceholderScreen : public UIViewController, public NavigationBackButtonProtocol {
  public:
    // `log` may be null, which the two callbacks below check before they count. A log that is
    // given must outlive the screen, because the screen writes to it through a plain pointer.
    explicit PlaceholderScreen(bool withHelp, ScreenLog* log = nullptr) : log_(log) {
        // Registering the handler is the whole difference between the two kinds of screen: with it
        // the shared help command finds a target here, and without it the Help menu item is
        // expected to be disabled while this screen is on top.
        if (withHelp)
            registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
    }
    void viewWillAppear(bool) override {
        if (log_)
            ++log_->appearances;
    }
    void backButtonAction() override {
        if (log_)
            ++log_->backActions;
    }

  private:
    ScreenLog* log_;
};

// Adds the application's own navigation controller to the map fixture, with a push that waits for
// the stack to come to rest. A test that never calls startOnApplicationNavigation has to build its
// own stack.
class NavigationFixture : public MapScreenFixture {
  protected:
    // The map screen as the program starts it: at the bottom of the
    // application's navigation controller.
    void startOnApplicationNavigation() {
        // The factory stores the controller under its concrete type before handing it to the
        // fixture, so that a test can call the controller's own methods, such as
        // navigationBarShouldPopItem.
        start(QSize(800, 600), [this](MapViewController* map) {
            application = new NavigationController(map);
            return application;
        });
        // A fatal failure inside `start` returns from `start` alone, so it has to be asked for
        // here before the map is touched.
        ASSERT_FALSE(HasFatalFailure());
        // Either result will do: if the wait for the map ends without success, a map screen whose
        // view is loaded still passes, since these tests need the screen and not its contents.
        ASSERT_TRUE(waitForMap(GridSize{0, 0}) || screen->isViewLoaded());
    }

    void push(UIViewController* controller) {
        // The size is read before the push, so the wait below is for exactly one controller more:
        // with the map alone it is 1, and the push must settle at 2.
        const std::size_t count = navigation->viewControllers().size() + 1;
        navigation->pushViewController(controller, false);
        ASSERT_TRUE(settled(count));
    }

    // The stack has `count` controllers and no transition runs.
    bool settled(std::size_t count) {
        // Both conditions are needed. A controller at rest may still have a pop waiting in the
        // event loop, and a stack that already has the right size may still be sliding.
        return waitUntil([&] {
            return !navigation->isTransitioning() && navigation->viewControllers().size() == count;
        });
    }

    // Null until startOnApplicationNavigation has run.
    NavigationController* application = nullptr;
};

TEST_F(NavigationFixture, HelpFromTwoScreensAboveTheMapPopsToItsTutorialAtOnce) {
    startOnApplicationNavigation();
    UserDefaults& defaults = UserDefaults::standard();
    // Declared in the test so that the count can still be read after the pop has deleted the
    // screen that wrote it.
    ScreenLog belowLog;
    push(new PlaceholderScreen(true, &belowLog));
    auto* viewer = new ImageViewController(nullptr);
    push(viewer);
    // A QPointer turns null when its object is deleted, which is how the test later sees that the
    // popped viewer is gone and not merely off the stack.
    QPointer<UIViewController> popped = viewer;
    int topChanges = 0;
    // Connected after both pushes, so that the count covers the pop alone. Leaving the two screens
    // one after the other would give 2.
    QObject::connect(navigation, &UINavigationController::topViewControllerChanged,
                     [&topChanges] { ++topChanges; });
    // The screen has already appeared when it was pushed, so the check compares with this number
    // and not with zero.
    const int appearancesBefore = belowLog.appearances;

    // F1, as the user presses it on the viewer.
    UIMainMenu menu(window.get());
    QAction* help =
        menu.addCommand(menu.addMenu("Help"), "Help", showHelpAction, QKeySequence(Qt::Key_F1));
    // Brings the command's enabled state up to date for the screen now on top. Without it the key
    // press could meet a stale state, and Qt does not trigger the shortcut of a disabled action.
    menu.validate();
    ASSERT_TRUE(help->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_F1);

    ASSERT_TRUE(settled(1));
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(topChanges, 1) << "both screens leave in one pop";
    EXPECT_EQ(belowLog.appearances, appearancesBefore) << "the screen between is not shown";
    // Deletion may come later than the end of the transition, so it is waited for and not checked
    // at once.
    EXPECT_TRUE(waitUntil([&] { return popped.isNull(); }));
    // The key must hold a stored false and not just be missing, so its presence is checked before
    // its value. With the intro marked as seen and the usage as not seen, the tutorial starts at
    // the pan gesture without the intro.
    EXPECT_TRUE(defaults.hasObjectForKey("userHasSeenUsage"));
    EXPECT_FALSE(defaults.boolForKey("userHasSeenUsage"));
    EXPECT_TRUE(defaults.boolForKey("userHasSeenIntro"));
    UsageOverlayView* overlay = test::seam(*screen).usageOverlayView();
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->currentInfo, UsageOverlayView::GestureInfo::pan);
    EXPECT_FALSE(overlay->includesIntro);
}

TEST_F(NavigationFixture, HelpWithoutTheMapAtTheBottomDoesNothing) {
    UserDefaults& defaults = UserDefaults::standard();
    // Both keys are removed first, so that a write by the help action would show as a key that
    // exists, whatever value it stored.
    defaults.removeObjectForKey("userHasSeenUsage");
    defaults.removeObjectForKey("userHasSeenIntro");
    ApplicationWindow other;
    auto* root = new PlaceholderScreen(true);
    auto* top = new PlaceholderScreen(true);
    NavigationController standalone(root);
    standalone.pushViewController(top, false);
    UIApplication::shared().setRootViewController(&other, &standalone);
    other.show();

    helpAction(*top);
    // The second way to have no map below: this screen is in no navigation controller at all,
    // while `top` is in one whose bottom screen is not the map.
    PlaceholderScreen orphan(true);
    helpAction(orphan);
    // Lets a pop that the help action might have queued run before the stack is checked. Without
    // this the checks could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(standalone.viewControllers().size(), 2u);
    EXPECT_FALSE(standalone.isTransitioning());
    EXPECT_FALSE(defaults.hasObjectForKey("userHasSeenUsage"));
    EXPECT_FALSE(defaults.hasObjectForKey("userHasSeenIntro"));
    EXPECT_EQ(findMapScreenServices(*top), nullptr);
    EXPECT_EQ(findMapScreenServices(orphan), nullptr);
    // The window and the controller are locals of this test, so the application is made to let go
    // of them before they are destroyed.
    UIApplication::shared().setRootViewController(nullptr, nullptr);
    standalone.setViewControllers({}, false);
}

TEST_F(NavigationFixture, TheHelpCommandIsEnabledExactlyOnScreensWithHelp) {
    startOnApplicationNavigation();
    UIMainMenu menu(window.get());
    QAction* help =
        menu.addCommand(menu.addMenu("Help"), "Help", showHelpAction, QKeySequence(Qt::Key_F1));
    struct Case {
        const char* name;
        // Null stands for the map itself: nothing is pushed, and the command is checked on the
        // bottom screen.
        UIViewController* top;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"map", nullptr, true},
        {"viewer", new ImageViewController(nullptr), true},
        {"settings", new SettingsViewController(&delegate), true},
        {"settings container", new SettingsContainerController(&delegate), true},
        {"privacy", new PrivacyViewController(&delegate), true},
        {"notice", new NoticeViewController(&delegate), true},
        {"filter", new FilterViewController(&delegate), true},
        {"grid", new CollectionViewController(&delegate), true},
        {"without help", new PlaceholderScreen(false), false},
        {"with help", new PlaceholderScreen(true), true},
    };
    // The screens pile up, since none is popped between the cases. Nine pushes on the map leave
    // ten controllers, with the screen that has help on top.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.top)
            push(c.top);
        menu.validate();
        EXPECT_EQ(help->isEnabled(), c.enabled);
    }
    // The controller's own answer ignores the command it disables.
    navigation->popViewController(false);
    // The pop takes the stack from 10 to 9 and this push brings it back to 10. The action is then
    // sent from a screen without help: it is answered with true, yet the size must still be 10, so
    // nothing was popped.
    push(new PlaceholderScreen(false));
    EXPECT_TRUE(navigation->sendAction(showHelpAction, nullptr));
    QCoreApplication::processEvents();
    EXPECT_EQ(navigation->viewControllers().size(), 10u);
}

TEST_F(NavigationFixture, TheBackButtonPopsExactlyOneScreenAfterTheBarsQuestion) {
    startOnApplicationNavigation();
    auto* first = new PlaceholderScreen(true);
    ScreenLog adopterLog;
    push(first);
    push(new PlaceholderScreen(false, &adopterLog));
    UINavigationBar* bar = navigation->navigationBar();

    bar->pressBackButton();
    // The pop comes after the bar's question has returned.
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    // The wait runs the event loop, which lets the queued pop take the stack from 3 to 2.
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(navigation->topViewController(), first);
    EXPECT_EQ(adopterLog.backActions, 0) << "the back handling does not depend on the protocol";
    EXPECT_EQ(bar->items().size(), 2u);

    // A second press while the first pop slides waits for it: two presses,
    // two screens.
    push(new PlaceholderScreen(false));
    push(new PlaceholderScreen(false));
    bar->pressBackButton();
    // The second press must fall into the running slide, and the first pop starts only after the
    // press has returned, so the test waits for the transition to begin. The stack then goes from
    // 4 over 3 to 2.
    ASSERT_TRUE(waitUntil([&] { return navigation->isTransitioning(); }));
    bar->pressBackButton();
    ASSERT_TRUE(settled(2));
    // Gives a surplus pop the chance to run. If the two presses had queued three pops, the second
    // check would no longer find `first` on a stack of two.
    QCoreApplication::processEvents();
    EXPECT_TRUE(settled(2));
    EXPECT_EQ(navigation->topViewController(), first);
}

TEST_F(NavigationFixture, APopInCodeIsNotDelayed) {
    startOnApplicationNavigation();
    auto* first = new PlaceholderScreen(true);
    auto* second = new PlaceholderScreen(true);
    push(first);
    push(second);
    // Unlike the back button, a pop in code must have taken effect when the call returns, so stack
    // and bar are checked with no wait between.
    navigation->popViewController(false);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->navigationBar()->items().size(), 2u);

    // A bar that still holds the item of a controller already popped may
    // follow at once; the controller queues no pop of its own for it.
    UINavigationBar lagging;
    UINavigationItem& gone = second->navigationItem();
    // This bar holds three items while the controller holds two screens, so the last item belongs
    // to no controller on the stack.
    lagging.setItems({&screen->navigationItem(), &first->navigationItem(), &gone});
    EXPECT_TRUE(application->navigationBarShouldPopItem(lagging, gone));
    // A pop wrongly queued by the answer above would run here and take the stack from 2 to 1.
    QCoreApplication::processEvents();
    EXPECT_TRUE(settled(2));
    // The items belong to the screens and not to this local bar, so it gives them up before it
    // goes.
    lagging.setItems({});
}

TEST_F(NavigationFixture, EveryScreenAboveTheMapFindsItsServices) {
    startOnApplicationNavigation();
    auto* viewer = new ImageViewController(nullptr);
    auto* placeholder = new PlaceholderScreen(false);
    push(viewer);
    push(placeholder);
    // The map screen converts to the interface directly. The loop below also covers the map
    // itself, which is at the bottom of the stack.
    MapScreenServices* services = screen;
    for (UIViewController* controller : navigation->viewControllers())
        EXPECT_EQ(findMapScreenServices(*controller), services);

    // What they use of it reaches the map screen.
    EXPECT_EQ(services->mapView(), screen->mapView());
    EXPECT_TRUE(services->globalMapLocalIdentifiers().isEmpty());
    // The flags are set through the interface and read on the screen, which proves that both reach
    // the same state. They are put back afterwards.
    services->setSelectedCollectionsChanged(true);
    EXPECT_TRUE(screen->selectedCollectionsHasChanged.load());
    EXPECT_TRUE(services->selectedCollectionsChanged());
    services->setSelectedCollectionsChanged(false);
    services->setForceResortingOfMap(true);
    EXPECT_TRUE(screen->forceResortingOfMap());
    services->setForceResortingOfMap(false);
    services->updateFilterButton(true);
    EXPECT_TRUE(services->filterButtonsHidden());
    services->updateFilterButton(false);
    EXPECT_FALSE(services->filterButtonsHidden());
    services->showTutorialAtPan();
    EXPECT_FALSE(test::seam(*screen).usageOverlayView()->isHidden());
    EXPECT_FALSE(test::seam(*screen).usageOverlayView()->includesIntro);
}

// Each kind of screen's bar from its own values: every row's look, put on a
// bar that another screen left dark, black, transparent, red, hidden and
// without large titles.
TEST_F(NavigationFixture, EachScreensBarLookIsPutOnTheBarWhateverTheScreenBeforeLeft) {
    startOnApplicationNavigation();
    auto* top = new PlaceholderScreen(true);
    push(top);
    UINavigationBar* bar = navigation->navigationBar();
    // The expected tint for looks that name no colour of their own: the bar takes that of the top
    // screen's view.
    const QColor viewTint = top->view()->tintColor();
    using Mode = UINavigationItemLargeTitleDisplayMode;
    constexpr auto dark = UIUserInterfaceStyle::dark;
    constexpr auto plain = UIUserInterfaceStyle::unspecified;
    struct Case {
        const char* name;
        BarLook look;
        UIUserInterfaceStyle overrideStyle;
        QColor tint;
        bool hidden;
        std::optional<Mode> largeTitle;  // absent: left as it was
    };
    const QColor white(Qt::white);
    // The dark override is expected only where the look is dark and the desktop is not: viewer
    // mode 1 gives dark on a light desktop but plain on a dark one, with a white tint in both.
    // Modes 0 and 2 turn white on a dark desktop alone.
    const std::vector<Case> cases = {
        {"privacy, notice", standardBarLook(), plain, viewTint, false, std::nullopt},
        {"settings", standardBarLook(Mode::always), plain, viewTint, false, Mode::always},
        {"filter, geographic map", standardBarLook(Mode::never), plain, viewTint, false,
         Mode::never},
        {"map", mapBarLook(), plain, viewTint, true, Mode::never},
        {"grid", gridBarLook(false, false), plain, viewTint, false, Mode::always},
        {"grid on a dark desktop", gridBarLook(false, true), plain, white, false, Mode::always},
        {"dark search grid", gridBarLook(true, false), dark, white, false, Mode::always},
        {"dark search grid on a dark desktop", gridBarLook(true, true), plain, white, false,
         Mode::always},
        {"viewer 0", viewerBarLook(0, false, false), plain, viewTint, false, Mode::never},
        {"viewer 1", viewerBarLook(1, false, false), dark, white, false, Mode::never},
        {"viewer 2", viewerBarLook(2, false, false), plain, viewTint, false, Mode::never},
        {"viewer 0 on a dark desktop", viewerBarLook(0, true, false), plain, white, false,
         Mode::never},
        {"viewer 1 on a dark desktop", viewerBarLook(1, true, false), plain, white, false,
         Mode::never},
        {"viewer 2 on a dark desktop", viewerBarLook(2, true, false), plain, white, false,
         Mode::never},
        {"viewer with its bars hidden", viewerBarLook(1, false, true), dark, white, true,
         Mode::never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting state is the opposite of what the row expects, so a value that
        // applyBarStyle fails to set shows up. The map row expects a hidden bar and starts with a
        // shown one; viewer 1 expects dark and starts plain.
        bar->setOverrideUserInterfaceStyle(c.overrideStyle == dark ? plain : dark);
        bar->setBarStyle(UIBarStyle::black);
        bar->setTransparentBackground(true);
        bar->setTintColor(Qt::red);
        bar->setPrefersLargeTitles(false);
        navigation->setNavigationBarHidden(!c.hidden);
        top->navigationItem().setLargeTitleDisplayMode(Mode::automatic);

        applyBarStyle(*top, c.look);
        EXPECT_EQ(bar->overrideUserInterfaceStyle(), c.overrideStyle);
        EXPECT_EQ(bar->tintColor(), c.tint);
        EXPECT_EQ(bar->barStyle(), UIBarStyle::defaultStyle);
        EXPECT_FALSE(bar->backgroundImage().has_value());
        EXPECT_FALSE(bar->shadowImage().has_value());
        EXPECT_EQ(navigation->isNavigationBarHidden(), c.hidden);
        // Large titles are switched on for the bar whenever the look names a mode, even `never`,
        // which then holds for the screen's own item. A look without a mode leaves both at their
        // starting values, false and automatic.
        EXPECT_EQ(bar->prefersLargeTitles(), c.largeTitle.has_value());
        EXPECT_EQ(top->navigationItem().largeTitleDisplayMode(),
                  c.largeTitle.value_or(Mode::automatic));
    }

    // A screen below the top (told of a new desktop style, say) sets its
    // own item, never the top's bar.
    auto* above = new PlaceholderScreen(false);
    // From here `top` is no longer the top screen. Its dark grid look, applied last, must leave
    // the bar plain and in the tint of `above`, while its own item still changes to `always`.
    push(above);
    applyBarStyle(*above, standardBarLook(Mode::never));
    applyBarStyle(*top, gridBarLook(true, false));
    EXPECT_EQ(bar->overrideUserInterfaceStyle(), plain);
    EXPECT_EQ(bar->tintColor(), above->view()->tintColor());
    EXPECT_EQ(top->navigationItem().largeTitleDisplayMode(), Mode::always);

    // The window: black behind the viewer unless its mode is 0.
    for (const auto& [mode, colour] : std::vector<std::pair<long long, QColor>>{
             {0, Qt::white}, {1, Qt::black}, {2, Qt::black}}) {
        // Red is none of the expected colours, so a window that was left alone fails for all three
        // modes.
        window->setBackgroundColor(Qt::red);
        applyWindowColour(&delegate, viewerWindowColour(mode));
        EXPECT_EQ(window->backgroundColor(), colour) << "mode " << mode;
    }
    window->setBackgroundColor(Qt::black);
    whiteWindow(&delegate);
    EXPECT_EQ(window->backgroundColor(), QColor(Qt::white));

    // Without a navigation controller there is no bar to style.
    PlaceholderScreen orphan(false);
    // The part of the look that belongs to the screen's own item is still applied, so the large
    // title mode becomes `always` even here.
    applyBarStyle(orphan, gridBarLook(true, false));
    EXPECT_EQ(orphan.navigationItem().largeTitleDisplayMode(), Mode::always);
}

}  // namespace
}  // namespace vorla::test
