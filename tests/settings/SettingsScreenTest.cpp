// The settings screen, its container and the privacy and notice screens
// above a real map screen, whose map-view calls are counted on their way to
// it.

#include "CountingSettingsEffects.h"
#include "MapScreenFixture.h"
#include "model/CollectionSelection.h"
#include "model/ExpertAccess.h"
#include "model/ImageInfoStorage.h"
#include "model/Settings.h"
#include "navigation/NavigationController.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextView.h"
#include "settings/NoticeViewController.h"
#include "settings/PrivacyViewController.h"
#include "settings/SectionHeaderView.h"
#include "settings/SettingsContainerController.h"
#include "settings/SettingsEffects.h"
#include "settings/SettingsViewController.h"

#include <QDialog>
#include <QLocale>
#include <QMenu>

namespace vorla::test {
namespace {

// Puts a settings screen on top of a map screen and replaces its effects by a counter that
// forwards to the real ones. A case calls startOnMap first, then pushes screens, and waits with
// settled until the navigation stack has the expected depth before it checks anything.
class SettingsScreenFixture : public MapScreenFixture {
  protected:
    // Both callbacks go before the base class tears down. The URL handlers capture local variables
    // of a case by reference, and these are gone by now; the stack callback reads the fixture's
    // navigation controller.
    void TearDown() override {
        UIApplication::shared().setOpenURLHandler({});
        delegate.rootNavigationStack = nullptr;
        MapScreenFixture::TearDown();
    }

    // The map screen at the bottom of the application's navigation
    // controller, with the unwind to it registered as the program does.
    void startOnMap() {
        UIStoryboard& board = UIStoryboard::storyboard(QStringLiteral("Main"));
        // Registered for both classes, because the return to the map can start from the
        // container's button as well as from the settings screen inside it.
        board.registerUnwindSegue<SettingsContainerController>(MapViewController::unwindToMapSegue,
                                                               MapViewController::unwindAction);
        board.registerUnwindSegue<SettingsViewController>(MapViewController::unwindToMapSegue,
                                                          MapViewController::unwindAction);
        // Builds the list at each call, so the application delegate sees the controllers that are
        // on the stack at that moment.
        delegate.rootNavigationStack = [this] {
            std::vector<QObject*> stack;
            for (UIViewController* controller : navigation->viewControllers())
                stack.push_back(controller);
            return stack;
        };
        start(QSize(800, 600),
              [](MapViewController* map) { return new NavigationController(map); });
        // A failed ASSERT inside a helper only leaves that helper, so a fatal failure has to be
        // asked for here to stop the set-up.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitForMap(GridSize{0, 0}) || screen->isViewLoaded());
    }

    // The expected depth is taken before the push, since the stack may already have grown when the
    // call returns.
    void push(UIViewController* controller) {
        const std::size_t count = navigation->viewControllers().size() + 1;
        navigation->pushViewController(controller, false);
        ASSERT_TRUE(settled(count));
    }

    // The depth counts the map screen, so 1 means that everything above it has left. Waiting for
    // the transition to end as well keeps a case from looking at a stack that is still changing.
    // The result is returned so that the caller can assert it with its own message.
    bool settled(std::size_t count) {
        return waitUntil([&] {
            return !navigation->isTransitioning() && navigation->viewControllers().size() == count;
        });
    }

    // The container above the map, its settings screen's effects counted on
    // their way to the real ones.
    SettingsViewController* pushContainer() {
        auto* container = new SettingsContainerController(&delegate);
        SettingsViewController* settings = container->settingsScreen();
        push(container);
        // Created once the push has settled, so calls made while the screen appears are not
        // counted.
        auto counting = std::make_unique<CountingSettingsEffects>(
            std::make_unique<ScreenSettingsEffects>(*settings, screen, &delegate));
        // The pointer has to be copied before the move below gives the counter to the settings
        // screen. It keeps the counts readable after that screen has left, and each new container
        // starts again from zero.
        calls = counting->calls;
        settings->setEffects(std::move(counting));
        return settings;
    }

    // Needs pushContainer first: until then the pointer is null.
    int count(const std::string& call) const {
        auto found = calls->find(call);
        return found == calls->end() ? 0 : found->second;
    }

    // Asks the table's data source directly, so no layout or drawing of the table is involved.
    qint64 sections(SettingsViewController* settings) {
        return settings->numberOfSections(*settings->tableView());
    }

    std::shared_ptr<std::map<std::string, int>> calls;
};

// Without the access code the table has 4 sections, with it 7. The case goes through both
// directions, first by asking the screen to check and then by activating the application.
TEST_F(SettingsScreenFixture, TheExpertSectionsFollowTheServiceKeyAlsoOnActivation) {
    startOnMap();
    UserDefaults& defaults = UserDefaults::standard();
    SettingsViewController* settings = pushContainer();
    EXPECT_EQ(settings->mapViewController(), screen) << "the container hands the map on";
    EXPECT_EQ(sections(settings), 4);

    // Writing the key alone changes nothing on the screen; it has to look at the store again.
    defaults.setString("ServiceKey", ExpertAccess::accessCode());
    settings->checkExpertSettings();
    EXPECT_EQ(sections(settings), 7);

    defaults.removeObjectForKey("ServiceKey");
    // The navigation stack holds only the container, so on activation the delegate has to look
    // inside it to reach the settings screen.
    delegate.applicationDidBecomeActive();
    EXPECT_FALSE(settings->showExpertSettings()) << "found inside its container";
    EXPECT_EQ(sections(settings), 4);

    defaults.setString("ServiceKey", ExpertAccess::accessCode());
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(sections(settings), 7);
}

// The first section has a single space as its title, while the second shows its title in capitals
// with an icon tinted in the colour of the text.
TEST_F(SettingsScreenFixture, TheHeadersShowTheUpperCasedTitleAndTheSectionsIcon) {
    startOnMap();
    SettingsViewController* settings = pushContainer();
    UITableView& table = *settings->tableView();
    EXPECT_EQ(settings->titleForHeaderInSection(table, 0), QStringLiteral(" "));
    auto* header = dynamic_cast<SectionHeaderView*>(settings->viewForHeaderInSection(table, 1));
    // Fatal, because the pointer from the cast is used in the lines below.
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("ALBUMS"));
    EXPECT_FALSE(header->iconImageView()->image().isNull()) << "the build draws \"Albums\"";
    EXPECT_EQ(header->iconImageView()->contentMode(), UIViewContentMode::center);
    EXPECT_EQ(header->iconImageView()->tintColor(), header->titleLabel()->textColor());

    struct Row {
        long long section;
        const char* image;
        UIViewContentMode mode;
    };
    // Sections with the same subject share an icon wherever the table has them: 0 and 4 show the
    // map, 2 and 6 the selection. 9 is beyond the 7 sections there can be and gets the same icon
    // as 3.
    for (const Row& row : {Row{0, "Map2", UIViewContentMode::scaleAspectFill},
                           Row{4, "Map2", UIViewContentMode::scaleAspectFill},
                           Row{5, "Albums", UIViewContentMode::center},
                           Row{2, "SelectionSmall", UIViewContentMode::scaleAspectFill},
                           Row{6, "SelectionSmall", UIViewContentMode::scaleAspectFill},
                           Row{3, "Faces44", UIViewContentMode::center},
                           Row{9, "Faces44", UIViewContentMode::center}}) {
        EXPECT_EQ(sectionHeaderIcon(row.section).imageName, QString::fromLatin1(row.image));
        EXPECT_EQ(sectionHeaderIcon(row.section).contentMode, row.mode) << row.section;
    }
}

// The sender's tag decides what happens besides saving and returning: 0 adds nothing, 1 resets the
// view, and 2 resets it and also starts the tutorial, for which the mark that the usage was seen
// is taken back.
TEST_F(SettingsScreenFixture, GotoMapByItsTagsSavesAndReturnsToTheMap) {
    startOnMap();
    UserDefaults& defaults = UserDefaults::standard();
    struct Case {
        int tag;
        int resets;
        bool tutorial;
    };
    for (const Case& c : {Case{0, 0, false}, Case{1, 1, false}, Case{2, 1, true}}) {
        // Set again in each round, so a false at the end can only come from this round's tag.
        defaults.setBool("userHasSeenUsage", true);
        SettingsViewController* settings = pushContainer();
        // Flipping a switch makes sure that there is a drawing change to save. Without one drawMap
        // would stay at 0 and a second save could not be told from the first.
        settings->outlets().fillHolesSwitch->setOn(!settings->outlets().fillHolesSwitch->isOn());
        UIButton sender;
        sender.setTag(c.tag);
        settings->gotoMap(&sender);
        // The settings screen has left the stack from here on, so the checks below read the shared
        // counters and not the screen.
        ASSERT_TRUE(settled(1)) << c.tag;
        EXPECT_EQ(count("drawMap"), 1)
            << c.tag << ": saved once, the disappearance finds no change";
        EXPECT_EQ(count("resetView"), c.resets) << c.tag;
        EXPECT_EQ(count("showTutorialAtPan"), c.tutorial ? 1 : 0) << c.tag;
        EXPECT_EQ(defaults.boolForKey("userHasSeenUsage"), !c.tutorial) << c.tag;
    }
}

// The button's state follows whether collections are selected when the container is shown. The
// second half checks that the container's button saves what is set on the screen inside it.
TEST_F(SettingsScreenFixture,
       TheContainersButtonIsDisabledWithoutASelectionAndSavesLikeTheScreens) {
    startOnMap();
    CollectionSelection::setHasSelectedCollections(false);
    auto* disabled = new SettingsContainerController(&delegate);
    push(disabled);
    EXPECT_FALSE(disabled->gotoMapButton()->isEnabled());
    navigation->popViewController(false);
    ASSERT_TRUE(settled(1));

    // A new container is pushed after the flag has changed; the case does not expect an open one
    // to follow the flag.
    CollectionSelection::setHasSelectedCollections(true);
    SettingsViewController* settings = pushContainer();
    auto* container = dynamic_cast<SettingsContainerController*>(settings->parentViewController());
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->gotoMapButton()->isEnabled());
    // The settings screen is not on the navigation stack itself and has to find the controller
    // through its parent.
    EXPECT_EQ(settings->navigationController(), navigation);
    // Set on the control of the inner screen and not saved there, so the stored 1 below can only
    // come from the container's action.
    settings->outlets().distancesSegmentedControl->setSelectedSegmentIndex(1);
    container->gotoMap(container->gotoMapButton());
    ASSERT_TRUE(settled(1));
    EXPECT_EQ(UserDefaults::standard().integerForKey("distanceUnitType"), 1);
    EXPECT_EQ(count("resetView"), 0) << "a bar button has no tag";
}

// Choosing another feature type does not wait for a button: the handler saves, drops the sorted
// map and goes back to the map.
TEST_F(SettingsScreenFixture, ANewFeatureTypeReturnsAtOnceAndResorts) {
    startOnMap();
    // A sorted map has to exist first, or finding none at the end would prove nothing.
    delegate.store.get()->setSortedMap(std::make_shared<Map>());
    SettingsViewController* settings = pushContainer();
    // Index 0 differs from the default 2, so the handler finds a real change.
    settings->outlets().featureTypeSegmentedControl->setSelectedSegmentIndex(0);
    settings->featureTypeChanged(settings->outlets().featureTypeSegmentedControl);
    ASSERT_TRUE(settled(1));
    EXPECT_EQ(Settings::featureType.value(), 0);
    EXPECT_EQ(delegate.store.get()->sortedMap(), nullptr);
    EXPECT_EQ(count("setForceResortingOfMap"), 1);
}

// The first round picks the first action and must leave the history alone; the second picks the
// destructive one and must empty it.
TEST_F(SettingsScreenFixture, ClearHistoryAsksAndResetMessagesConfirms) {
    startOnMap();
    // Fetches the history from the store at each use, so the checks see its present state and not
    // an earlier copy.
    auto history = [&] { return delegate.store.get()->history(); };
    delegate.store.get()->updateHistory([](History<QString>& h) {
        h.addItem(QStringLiteral("a"));
        h.addItem(QStringLiteral("b"));
    });
    SettingsViewController* settings = pushContainer();
    for (bool clear : {false, true}) {
        settings->clearHistory();
        auto* alert = dynamic_cast<UIAlertController*>(settings->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->alertTitle(), QStringLiteral("Clear History"));
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[1].style, UIAlertActionStyle::destructive);
        // The destructive action is also the preferred one, at index 1 of the two.
        EXPECT_EQ(alert->preferredAction(), 1);
        alert->choose(clear ? 1 : 0);
        ASSERT_TRUE(waitUntil([&] { return settings->presentedViewController() == nullptr; }));
        // The chosen action's handler follows the dismissal.
        waitUntil([&] { return history().count() == 0; }, clear ? 5000 : 300);
        // When nothing is to be cleared, the wait above is expected to run out: its short limit of
        // 300 gives an unwanted clearing the time to show. With two items added the count and the
        // next index are both 2, and clearing takes both back to 0.
        EXPECT_EQ(history().count(), clear ? 0 : 2);
        EXPECT_EQ(history().nextIndex, clear ? 0 : 2);
    }

    // Set beforehand, because a key that is absent also reads as false and the reset would then
    // prove nothing.
    UserDefaults::standard().setBool("noFavoriteInfo", true);
    settings->resetAllMessages();
    EXPECT_FALSE(UserDefaults::standard().boolForKey("noFavoriteInfo"));
    auto* confirmation = dynamic_cast<UIAlertController*>(settings->presentedViewController());
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->message(), QStringLiteral("All messages will be shown again."));
    confirmation->choose(0);
}

// The version text comes from the running build, so only its beginning is compared.
TEST_F(SettingsScreenFixture, TheCreditsCarryTheBuildsVersionAndRateNeedsAStore) {
    startOnMap();
    SettingsViewController* settings = pushContainer();
    EXPECT_TRUE(
        settings->outlets().creditsTextView->text().startsWith(QStringLiteral("Vorla Version ")));
    int opened = 0;
    // The comma expression counts the call and then reports success. The counter is a local
    // variable, which is why TearDown removes the handler.
    UIApplication::shared().setOpenURLHandler([&](const QUrl&) { return ++opened, true; });
    settings->rateApp();
    EXPECT_EQ(opened, 0) << "no store address in this build";
    // Without a store address the row is left out of the section altogether, and not merely shown
    // without an effect.
    const auto& about = settings->staticSections()[3].cells;
    for (UITableViewCell* cell : about)
        EXPECT_NE(cell->textLabel()->text(), QStringLiteral("Rate"));
}

// The two texts are told apart by one word each. French stands for the languages without a text of
// their own and must show the English one.
TEST_F(SettingsScreenFixture, ThePrivacyTextIsGermanOnlyInGerman) {
    startOnMap();
    struct Case {
        const char* locale;
        bool german;
    };
    for (const Case& c : {Case{"de_DE", true}, Case{"en_US", false}, Case{"fr_FR", false}}) {
        // The order matters: the language code is asked for after the locale is set, and the
        // screen is created after the translations are installed.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        installTranslations(preferredLanguageCode());
        auto* privacy = new PrivacyViewController(&delegate);
        push(privacy);
        const QString text = privacy->privaryTextField()->text();
        EXPECT_EQ(text.contains(QStringLiteral("Rechner")), c.german) << c.locale;
        EXPECT_EQ(text.contains(QStringLiteral("computer")), !c.german) << c.locale;
        navigation->popViewController(false);
        ASSERT_TRUE(settled(1));
    }
    // The default locale and the translations belong to the whole process, so they are put back to
    // English after the last round.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    installTranslations(QStringLiteral("en"));
}

// The handler stands in for the desktop and records what would be opened, so the case sees the
// address and nothing is launched.
TEST_F(SettingsScreenFixture, ThePrivacyPolicyOpensTheShippedStatementOnly) {
    startOnMap();
    std::vector<QUrl> opened;
    UIApplication::shared().setOpenURLHandler([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    auto* privacy = new PrivacyViewController(&delegate);
    push(privacy);
    privacy->showPrivacyPolicy();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_TRUE(opened[0].path().endsWith(QStringLiteral("privacy/privacy.html")));

    // The handler would answer true to whatever it gets. The false therefore comes from the check
    // in front of it, and the unchanged count of 1 confirms that it was not called.
    EXPECT_FALSE(UIApplication::shared().open(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_EQ(opened.size(), 1u) << "a script address never reaches the desktop";
}

TEST_F(SettingsScreenFixture, TheNoticeStartsAtItsFirstLineAfterEveryLayout) {
    startOnMap();
    auto* notice = new NoticeViewController(&delegate);
    push(notice);
    EXPECT_TRUE(notice->textView()->text().contains(QStringLiteral("nsfwjs")));
    EXPECT_TRUE(notice->textView()->text().contains(QStringLiteral("Natural Earth")));
    // Moved away from the top first. Otherwise the offset would be zero from the start and the
    // wait below would succeed without any layout.
    notice->scrollView()->setContentOffset(QPointF(0, 120));
    // The new window size brings about the layout that has to scroll the text back to its first
    // line.
    window->resize(700, 300);
    ASSERT_TRUE(waitUntil([&] { return notice->scrollView()->contentOffset() == QPointF(0, 0); }));
    // Shows that there was something to scroll: if the text fitted into the window, an offset of
    // zero would say nothing about the layout.
    EXPECT_LT(notice->scrollView()->bounds().height(), notice->scrollView()->contentSize().height())
        << "the text is longer than the small window";
}

// The help action must work from each screen that offers it, close whatever lies above the map,
// and open the map's tutorial at the pan gesture without the introduction.
TEST_F(SettingsScreenFixture, HelpFromEachSettingsScreenReturnsToTheMapsTutorial) {
    startOnMap();
    UserDefaults& defaults = UserDefaults::standard();
    const std::vector<std::function<UIViewController*()>> screens = {
        [this] { return new SettingsContainerController(&delegate); },
        [this] { return new PrivacyViewController(&delegate); },
        [this] { return new NoticeViewController(&delegate); },
    };
    // Runs one round more than the list has entries: with 3 entries, i = 3 is the settings screen
    // inside its container, which cannot be pushed like the others.
    for (std::size_t i = 0; i <= screens.size(); ++i) {
        defaults.setBool("userHasSeenUsage", true);
        // Hidden again in each round, because the round before has left the overlay visible.
        test::seam(*screen).usageOverlayView()->setHidden(true);
        // A plain screen between the map and the one under test, so going back a single step would
        // not be enough: the stack is 3 deep and has to shrink to 1.
        push(new UIViewController);
        UIViewController* top = nullptr;
        if (i < screens.size()) {
            top = screens[i]();
            push(top);
        } else {
            // The settings screen inside its container answers for itself.
            auto* container = new SettingsContainerController(&delegate);
            push(container);
            top = container->settingsScreen();
        }
        // The result tells whether a handler for the action was found, so a screen that does not
        // answer fails here and not in the wait below.
        ASSERT_TRUE(top->sendAction(QStringLiteral("showHelp:"), nullptr)) << i;
        ASSERT_TRUE(settled(1)) << i << ": both screens above the map leave";
        EXPECT_FALSE(defaults.boolForKey("userHasSeenUsage")) << i;
        // The two marks go opposite ways: the usage counts as not yet seen, while the introduction
        // counts as seen, which fits the overlay starting without it.
        EXPECT_TRUE(defaults.boolForKey("userHasSeenIntro")) << i;
        UsageOverlayView* overlay = test::seam(*screen).usageOverlayView();
        EXPECT_FALSE(overlay->isHidden()) << i;
        EXPECT_EQ(overlay->currentInfo, UsageOverlayView::GestureInfo::pan) << i;
        EXPECT_FALSE(overlay->includesIntro) << i;
    }
}

}  // namespace
}  // namespace vorla::test
