// Alerts and action sheets without nested event loops, memory warnings from
// pressure files, the idle timer over a private session bus, localised texts,
// trait collections, and the bars and fields of the Widgets screens.
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/IdleTimerInhibitor.h"
#include "platform/ui/Localization.h"
#include "platform/ui/MemoryPressureMonitor.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UITraitCollection.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorla {
namespace {

// Puts a controller's page into a window that is really on screen, so that alerts and sheets have
// something to be presented over. The controller gets the window as its parent, and the fixture
// does not delete it itself.
class Shown : public ::testing::Test {
  protected:
    void SetUp() override {
        screen = new UIViewController;
        window.resize(600, 400);
        window.setCentralWidget(screen->pageWidget());
        screen->setParent(&window);
        window.show();
        // Showing a window is asynchronous on most platforms. The tests start once it is exposed,
        // since they check whether dialogs and menus are visible.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ApplicationWindow window;
    UIViewController* screen = nullptr;
};

// Follows one alert from opening to its handler: the actions are set up, one is switched off and
// on while the dialog is open, its button is clicked, and the handler runs later from the event
// loop.
TEST_F(Shown, AlertOpensWithoutBlockingAndHandlesAfterClosing) {
    auto* alert =
        new UIAlertController("Rename Album", "Enter a new name", UIAlertControllerStyle::alert);
    // This is only the starting text. The test replaces it before the click, and the handler has
    // to see the later value.
    alert->addTextField([](QLineEdit* field) { field->setText("Holidays"); });
    std::string chosen;
    QString typed;
    alert->addAction(
        {"Cancel", UIAlertActionStyle::cancel, [&](const UIAlertAction&) { chosen = "cancel"; }});
    // addAction returns the action's index, which setPreferredAction, setActionEnabled and choose
    // take to name the action.
    int rename = alert->addAction(
        {"Rename", UIAlertActionStyle::defaultStyle, [&, alert](const UIAlertAction&) {
             chosen = "rename";
             // The handler runs after the dismissal, so the alert and its text field must still be
             // alive and readable at that point.
             typed = alert->textFields().front()->text();
         }});
    alert->setPreferredAction(rename);
    screen->present(alert, true);
    // present returned at once, with the dialog open.
    ASSERT_NE(alert->dialog(), nullptr);
    EXPECT_TRUE(alert->dialog()->isVisible());
    auto* box = alert->dialog()->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* preferred = nullptr;
    // The button is looked up by its text because a QDialogButtonBox orders its buttons by the
    // platform's convention, not by the order in which they were added.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Rename")
            preferred = static_cast<QPushButton*>(button);
    ASSERT_NE(preferred, nullptr);
    EXPECT_TRUE(preferred->isDefault());
    // Switching an action reaches its button on screen; a disabled one
    // cannot be chosen.
    alert->setActionEnabled(rename, false);
    EXPECT_FALSE(preferred->isEnabled());
    alert->choose(rename);
    EXPECT_TRUE(alert->dialog()->isVisible());
    alert->setActionEnabled(rename, true);
    EXPECT_TRUE(preferred->isEnabled());
    alert->textFields().front()->setText("Summer");
    preferred->click();
    EXPECT_EQ(chosen, "");  // the handler follows the dismissal
    ASSERT_TRUE(test::waitUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, "rename");
    EXPECT_EQ(typed, "Summer");
    // A handler that has run does not yet show that the presentation is over, so the controller
    // letting go of the alert is waited for separately.
    ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
}

TEST_F(Shown, AnActionEnabledWhileTheAlertIsOpenChangesItsButton) {
    auto* alert = new UIAlertController("New Album", "", UIAlertControllerStyle::alert);
    alert->addTextField();
    alert->addAction({"Cancel", UIAlertActionStyle::cancel, {}});
    // Cancel took index 0, so this action has index 1. It starts disabled, and its button must be
    // built that way.
    const int create =
        alert->addAction({"Create & Add", UIAlertActionStyle::defaultStyle, {}, /*enabled=*/false});
    screen->present(alert, true);
    ASSERT_NE(alert->dialog(), nullptr);
    QPushButton* button = nullptr;
    for (QAbstractButton* candidate : alert->dialog()->findChild<QDialogButtonBox*>()->buttons())
        // "&" shows as itself, not as a shortcut mark.
        if (candidate->text() == "Create && Add")
            button = static_cast<QPushButton*>(candidate);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    alert->setActionEnabled(create, true);
    EXPECT_TRUE(button->isEnabled());
    // The stored action changes together with the button, so code that reads actions() sees the
    // same state as the user.
    EXPECT_TRUE(alert->actions()[std::size_t(create)].enabled);
    alert->setActionEnabled(create, false);
    EXPECT_FALSE(button->isEnabled());
    // Out of range: nothing.
    alert->setActionEnabled(7, true);
    // With two actions the valid indexes are 0 and 1, so 7 and -1 fall outside on either side.
    alert->setActionEnabled(-1, true);
    // Cancel has an empty handler here, so there is no flag to wait for. The end of the
    // presentation is the sign that the choice went through.
    alert->choose(0);
    ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
}

TEST_F(Shown, ActionSheetIsAMenuAndOutsideIsCancel) {
    auto* sheet = new UIAlertController("", "", UIAlertControllerStyle::actionSheet);
    // A list rather than a single string, so that a handler called twice, or both handlers called,
    // would fail the comparison.
    std::vector<std::string> chosen;
    sheet->addAction({"Delete", UIAlertActionStyle::destructive,
                      [&](const UIAlertAction&) { chosen.push_back("delete"); }});
    sheet->addAction({"Cancel", UIAlertActionStyle::cancel,
                      [&](const UIAlertAction&) { chosen.push_back("cancel"); }});
    // Names the widget the sheet belongs to and a 20 by 20 rectangle inside it as its source.
    sheet->setSourceWidget(screen->pageWidget(), QRect(10, 10, 20, 20));
    screen->present(sheet, true);
    ASSERT_NE(sheet->menu(), nullptr);
    // The menu object is there as soon as present returns, but it may only be shown from the event
    // loop.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->menu()->isVisible(); }));
    // The cancel action is not an item: clicking outside means it.
    EXPECT_EQ(sheet->menu()->actions().size(), 1);
    // Hiding the menu without triggering an item has the same result as a click outside it: the
    // sheet must report cancel, and report it once.
    sheet->menu()->hide();
    ASSERT_TRUE(test::waitUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, (std::vector<std::string>{"cancel"}));
}

// Builds the text of a Linux pressure file in which only the "some" ten-second average varies. It
// is written with two decimals, so 9.99 is not rounded up to the threshold and 1.5 becomes 1.50.
QString pressureText(double avg10) {
    return QString(
               "some avg10=%1 avg60=0.00 avg300=0.00 total=123\n"
               "full avg10=0.00 avg60=0.00 avg300=0.00 total=45\n")
        .arg(avg10, 0, 'f', 2);
}

// The time is handed to poll as a number of seconds, so the thirty-second rule is tested without
// waiting. The first warning comes at 2 s. The fall at 6 s allows another one, but 20 s is only 18
// s after the first, and the next comes at 33 s.
TEST(MemoryPressure, WarnsAtTenThenAfterFallingBelowTwoAndThirtySeconds) {
    QTemporaryDir folder;
    QString path = folder.path() + "/memory";
    int warnings = 0;
    MemoryPressureMonitor monitor(path, [&] { ++warnings; });
    auto readAt = [&](double avg10, double now) {
        QFile file(path);
        // Truncating leaves only the newest reading in the file. A failed assertion in here
        // returns from the lambda, not from the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(pressureText(avg10).toUtf8());
        // Closing writes out the buffered text, so the poll that follows finds the whole reading.
        file.close();
        monitor.poll(now);
    };
    readAt(9.99, 0);
    EXPECT_EQ(warnings, 0);
    // The threshold itself counts: 10 warns where 9.99 did not.
    readAt(10, 2);
    EXPECT_EQ(warnings, 1);
    readAt(25, 4);   // still high: no second warning
    readAt(1.5, 6);  // fell below 2, but too soon
    readAt(12, 20);
    EXPECT_EQ(warnings, 1);
    // The high reading at 20 s did not use up the earlier fall below 2: this one warns without
    // another fall in between.
    readAt(12, 33);  // 31 s after the first
    EXPECT_EQ(warnings, 2);
    // 47 s have passed since the last warning, but the only fall below 2 came before it, so time
    // alone is not enough.
    readAt(40, 80);  // high all along since: no warning
    EXPECT_EQ(warnings, 2);
    // The line is found by its name and not by its position: "full" comes first with 3.00, and the
    // answer is still 4.25.
    EXPECT_EQ(MemoryPressureMonitor::someAverage10("full avg10=3.00\nsome avg10=4.25 avg60=1"),
              4.25);
    // Text without the value gives no number at all, which a caller can tell apart from a pressure
    // of zero.
    EXPECT_FALSE(MemoryPressureMonitor::someAverage10("garbage").has_value());
}

TEST(MemoryPressure, NoFileNoWarnings) {
    int warnings = 0;
    MemoryPressureMonitor monitor("/nonexistent/pressure/memory", [&] { ++warnings; });
    monitor.poll(0);
    // The two polls are 100 s apart, so the thirty-second gap cannot be what keeps the monitor
    // quiet.
    monitor.poll(100);
    EXPECT_EQ(warnings, 0);
}

TEST(MemoryPressure, ApplicationWarningReachesLoadedControllers) {
    struct Counting : UIViewController {
        void didReceiveMemoryWarning() override { ++warnings; }
        int warnings = 0;
    };
    Counting loaded;
    Counting unloaded;
    // Asking for the view is what loads it. The other controller is never asked, so the warning
    // must pass it by.
    loaded.view();
    MemoryPressureMonitor monitor("/nonexistent");
    UIApplication::shared().postMemoryWarning();
    EXPECT_EQ(loaded.warnings, 1);
    EXPECT_EQ(unloaded.warnings, 0);
}

// A stand-in for the desktop's screen-saver service on a private bus.
class FakeScreenSaver : public QDBusVirtualObject {
  public:
    // Answers are sent by hand on the connection. Returning true tells Qt that the call was dealt
    // with; on false Qt sends the caller an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == "Inhibit") {
            // The first argument is the application's name. Storing it with the method lets one
            // comparison check the calls, their order and what they carried.
            calls.push_back("Inhibit:" + message.arguments().value(0).toString().toStdString());
            // The cookie has to travel as an unsigned 32-bit number, which is why the literal is
            // cast. 42 is then the value to look for in the matching UnInhibit.
            connection.send(message.createReply(QVariant::fromValue(uint(42))));
            return true;
        }
        if (message.member() == "UnInhibit") {
            calls.push_back("UnInhibit:" + std::to_string(message.arguments().value(0).toUInt()));
            connection.send(message.createReply());
            return true;
        }
        // Answered behind every answer sent before it: the tests' mark that
        // those have reached the caller.
        if (message.member() == "Ping") {
            // A ping is answered but not written to `calls`, so the sizes the test waits for count
            // only the inhibit and release calls.
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }
    std::vector<std::string> calls;
};

// Once the screen saver's answer to a ping from `client` has been handled on
// the main thread, so have its answers before it: the bus keeps their order.
bool earlierAnswersHandled(const QDBusConnection& client) {
    // The call must not block: the fake service lives in this same process and needs the event
    // loop to run before it can answer.
    QDBusPendingCallWatcher ping(client.asyncCall(QDBusMessage::createMethodCall(
        "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
        "org.freedesktop.ScreenSaver", "Ping")));
    bool answered = false;
    // The watcher is a local, so the connection to `answered` ends with it when the function
    // returns.
    QObject::connect(&ping, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    return test::waitUntil([&] { return answered; });
}

// Starts a bus daemon of its own and puts both ends on it, the fake service and the inhibitor, so
// the desktop's real screen saver is never touched. Without the daemon's program the test is
// skipped, not failed.
TEST(IdleTimer, InhibitsOverTheSessionBusAndReleasesWithItsCookie) {
    QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    // With --nofork the daemon stays the direct child of this QProcess, so the kill at the end
    // reaches it. --print-address makes it write the address to connect to on its standard output.
    bus.start(daemon, {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForStarted());
    // Waits for a whole line, because a partly read address would not connect.
    ASSERT_TRUE(test::waitUntil([&] { return bus.canReadLine(); }));
    QString address = QString::fromUtf8(bus.readLine()).trimmed();
    {
        // The block makes the inhibitor, the service and both connection objects go away before
        // the connections are closed by name below. A bus connection stays open as long as a
        // QDBusConnection still refers to it.
        QDBusConnection server = QDBusConnection::connectToBus(address, "screensaver-server");
        QDBusConnection client = QDBusConnection::connectToBus(address, "screensaver-client");
        ASSERT_TRUE(server.isConnected() && client.isConnected());
        FakeScreenSaver service;
        // The client addresses the service by this well-known name, so it has to be owned before
        // the first inhibit call.
        ASSERT_TRUE(server.registerService("org.freedesktop.ScreenSaver"));
        ASSERT_TRUE(server.registerVirtualObject("/org/freedesktop/ScreenSaver", &service));
        auto inhibitor = IdleTimerInhibitor::makeForConnection(client);
        inhibitor->inhibit();
        // One recorded call shows that the request arrived, not that the client has the cookie
        // yet, so the ping follows.
        ASSERT_TRUE(test::waitUntil([&] { return service.calls.size() == 1; }));
        // Let the cookie come back before releasing.
        ASSERT_TRUE(earlierAnswersHandled(client));
        inhibitor->uninhibit();
        ASSERT_TRUE(test::waitUntil([&] { return service.calls.size() == 2; }));
        EXPECT_EQ(service.calls, (std::vector<std::string>{"Inhibit:Vorla", "UnInhibit:42"}));
        // Released before the answer came: released as soon as it comes.
        inhibitor->inhibit();
        // No event loop runs between these two calls, so the cookie cannot have arrived. The
        // release has to be remembered and sent with 42 once the answer is there, which makes it
        // the fourth recorded call.
        inhibitor->uninhibit();
        ASSERT_TRUE(test::waitUntil([&] { return service.calls.size() == 4; }));
        EXPECT_EQ(service.calls.back(), "UnInhibit:42");
        // The service object is a local of this block, so the server stops routing calls to it
        // before it is destroyed.
        server.unregisterObject("/org/freedesktop/ScreenSaver");
    }
    QDBusConnection::disconnectFromBus("screensaver-server");
    QDBusConnection::disconnectFromBus("screensaver-client");
    bus.kill();
    // Waits for the process to end, so that the QProcess is not destroyed while its child still
    // runs.
    bus.waitForFinished();
}

TEST(IdleTimer, WithoutABusNothingHappens) {
    // connectToBus does not throw when nobody listens at the address. It returns a connection that
    // is not connected, and the inhibitor has to cope with that.
    QDBusConnection nowhere =
        QDBusConnection::connectToBus(QString("unix:path=/nonexistent"), "nowhere");
    auto inhibitor = IdleTimerInhibitor::makeForConnection(nowhere);
    inhibitor->inhibit();
    inhibitor->uninhibit();
    QDBusConnection::disconnectFromBus("nowhere");
    // The application's switch keeps its state either way.
    UIApplication::shared().setIdleTimerInhibitor(IdleTimerInhibitor::makeForConnection(nowhere));
    // The getter reports what the program asked for and not whether a screen saver could be
    // reached.
    UIApplication::shared().setIdleTimerDisabled(true);
    EXPECT_TRUE(UIApplication::shared().isIdleTimerDisabled());
    // The application object is shared, so the switch is put back for the tests that follow.
    UIApplication::shared().setIdleTimerDisabled(false);
}

TEST(Localization, EnglishKeysGermanTablesAndNoEntry) {
    // Replaces the tables for the whole process, so each block of checks below depends on the
    // installation before it.
    ASSERT_TRUE(installTranslations("de"));
    EXPECT_EQ(NSLocalizedString("Cancel"), "Abbrechen");
    EXPECT_EQ(NSLocalizedString("Got It-2"), "Verstanden");
    // A key the German table leaves out falls back to the given text.
    EXPECT_FALSE(localizedStringEntry("no-entry-singular").has_value());
    // The third argument is the text to use when there is no entry. Without one, the key itself is
    // the result, as the next line shows.
    EXPECT_EQ(NSLocalizedString("no-entry-singular", "Main", "people"), "people");
    EXPECT_EQ(NSLocalizedString("Unknown Year"), "Unknown Year");
    // Another table is another context.
    EXPECT_FALSE(localizedStringEntry("Cancel", "Other").has_value());
    ASSERT_TRUE(installTranslations("en"));
    // This key is not its own English text, so English needs an entry for it. "Cancel" already
    // reads right as a key, and so has no entry in English.
    EXPECT_EQ(NSLocalizedString("Got It-2"), "Got It");
    EXPECT_FALSE(localizedStringEntry("Cancel").has_value());
    // The preferred language follows the default locale and not the installed tables, which are
    // still English here.
    QLocale::setDefault(QLocale("de_DE"));
    EXPECT_EQ(preferredLanguageCode(), "de");
    QLocale::setDefault(QLocale("en_US"));
    EXPECT_EQ(preferredLanguageCode(), "en");
    // The default locale belongs to the whole process and has to be put back for later tests.
    QLocale::setDefault(QLocale::system());
}

// Another thread may look a text up while the tables are being replaced (a
// screen's background work while the language changes): it gets the text of
// the old tables or of the new ones, and nothing it reads is freed under it.
TEST(Localization, LookupsOnAnotherThreadWhileTheTablesAreReplaced) {
    // English is installed before the reader starts, so its first lookup already finds one of the
    // two accepted texts.
    ASSERT_TRUE(installTranslations("en"));
    std::atomic<bool> done{false};
    std::atomic<int> lookups{0};
    // Not atomic and not locked: only the reader adds to it, and the main thread looks at it after
    // join.
    QStringList unexpected;
    std::thread reader([&] {
        while (!done.load()) {
            QString text = NSLocalizedString("Cancel");
            // Either language is right, since a lookup may fall just before or just after a
            // replacement. Anything else would be a mixed or damaged text.
            if (text != "Cancel" && text != "Abbrechen")
                unexpected << text;
            // Counted after the lookup is done, so the main thread can tell how many have been
            // completed.
            lookups.fetch_add(1);
        }
    });
    // Even rounds install German and odd ones English. The last round is 39, so the test ends in
    // English, as its final check expects.
    for (int round = 0; round < 40; ++round) {
        // Taken before the replacement. One lookup may already be under way at this moment, so the
        // loop below waits for two more: the second of them certainly began after this point.
        const int before = lookups.load();
        // No early return while the reader runs: a joinable thread would
        // end the whole test program.
        const bool installed = installTranslations(round % 2 == 0 ? "de" : "en");
        EXPECT_TRUE(installed);
        if (!installed)
            break;
        // Each replacement overlaps the reader's lookups.
        while (lookups.load() < before + 2)
            std::this_thread::yield();
    }
    // The reader loops until it sees this, so it has to be set before join or the join would never
    // return.
    done = true;
    reader.join();
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(" | ").toStdString();
    EXPECT_EQ(NSLocalizedString("Cancel"), "Cancel");
}

// Qt's own texts follow the language too: the key names of shortcuts, as
// the menus print them, and a text field's context menu.
TEST(Localization, QtsOwnTextsFollowTheLanguage) {
    // Makes a new field and menu on every call, because the entries get their texts when the menu
    // is created. The caller owns the menu that Qt returns, hence the unique_ptr.
    const auto contextMenu = [] {
        QLineEdit field;
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList entries;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                entries << action->text();
        return entries;
    };
    QLocale::setDefault(QLocale("de_DE"));
    ASSERT_TRUE(installTranslations("de"));
    // NativeText gives the translated key names that users see; the portable form would stay
    // English in every language.
    EXPECT_EQ(QKeySequence(Qt::Key_Left).toString(QKeySequence::NativeText), "Links");
    EXPECT_EQ(QKeySequence(Qt::SHIFT | Qt::Key_Up).toString(QKeySequence::NativeText),
              "Umschalt+Hoch");
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_0).toString(QKeySequence::NativeText), "Strg+0");
    const QStringList german = contextMenu();
    // The entry's text holds the command, a tab and the shortcut, so this one string checks that
    // the command and the key name are both translated.
    EXPECT_TRUE(german.contains("&Rückgängig\tStrg+Z")) << german.join(" | ").toStdString();
    EXPECT_TRUE(german.contains("Alles auswählen\tStrg+A")) << german.join(" | ").toStdString();
    // The program's own entries still come first.
    EXPECT_EQ(NSLocalizedString("Cancel"), "Abbrechen");

    QLocale::setDefault(QLocale("en_US"));
    ASSERT_TRUE(installTranslations("en"));
    EXPECT_EQ(QKeySequence(Qt::Key_Left).toString(QKeySequence::NativeText), "Left");
    // A menu made after switching back is in English again, so nothing of the German tables is
    // left over.
    EXPECT_TRUE(contextMenu().contains("Select All\tCtrl+A"));
    QLocale::setDefault(QLocale::system());
}

// The desktop that runs the test may be dark or light, so the expected values are worked out from
// the style found at the start.
TEST(Traits, StyleFromThePaletteAndOverrides) {
    EXPECT_EQ(UITraitCollection::styleForWindowColor(QColor(30, 30, 30)),
              UIUserInterfaceStyle::dark);
    EXPECT_EQ(UITraitCollection::styleForWindowColor(QColor(239, 239, 239)),
              UIUserInterfaceStyle::light);
    EXPECT_EQ(UITraitCollection::current().userInterfaceIdiom, UIUserInterfaceIdiom::pad);
    // Stores the style from before each change, so the list tells both how often the controller
    // was notified and what it changed from.
    struct Watching : UIViewController {
        void traitCollectionDidChange(const UITraitCollection& previous) override {
            changes.push_back(previous.userInterfaceStyle);
        }
        std::vector<UIUserInterfaceStyle> changes;
    };
    Watching screen;
    screen.view();
    UIUserInterfaceStyle system = UITraitCollection::current().userInterfaceStyle;
    screen.setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    EXPECT_EQ(screen.traitCollection().userInterfaceStyle, UIUserInterfaceStyle::dark);
    // On a desktop that is already dark the override changes nothing visible, so exactly one
    // notice is expected only when starting from another style.
    if (system != UIUserInterfaceStyle::dark) {
        EXPECT_EQ(screen.changes.size(), 1u);
    }
    // A view's own override wins over its controller's.
    auto* child = new UIView;
    screen.view()->addSubview(child);
    EXPECT_EQ(child->traitCollection().userInterfaceStyle, UIUserInterfaceStyle::dark);
    child->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
    EXPECT_EQ(child->traitCollection().userInterfaceStyle, UIUserInterfaceStyle::light);
    // Unspecified takes the view's own override away, and it gets dark from the controller again.
    child->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::unspecified);
    EXPECT_EQ(child->traitCollection().userInterfaceStyle, UIUserInterfaceStyle::dark);

    // The desktop turning dark or light tells the controllers that inherit
    // its style, not the ones with an override.
    Watching inheriting;
    inheriting.view();
    UIApplication::shared();  // watches the application's palette
    // Drops the notice from the override above, so that an empty list afterwards proves the
    // palette change passed this controller by.
    screen.changes.clear();
    QPalette original = QApplication::palette();
    QPalette flipped = original;
    bool wasDark = system == UIUserInterfaceStyle::dark;
    // Picks a window colour of the opposite style, so the palette change is a real change of style
    // on either kind of desktop.
    flipped.setColor(QPalette::Window, wasDark ? QColor(239, 239, 239) : QColor(30, 30, 30));
    QApplication::setPalette(flipped);
    EXPECT_EQ(inheriting.changes, (std::vector<UIUserInterfaceStyle>{system}));
    EXPECT_TRUE(screen.changes.empty());
    // Going back is a second change for the inheriting controller, and it also restores the
    // palette for later tests.
    QApplication::setPalette(original);
    EXPECT_EQ(inheriting.changes.size(), 2u);
}

TEST(Bars, ToolbarTabBarAndSearchField) {
    UIToolbar toolbar;
    auto* space = new UIBarButtonItem(UIBarButtonSystemItem::fixedSpace);
    space->setWidth(35);
    auto* button = new UIBarButtonItem("Export");
    int pressed = 0;
    // The target receives the bar button item as the sender, not the QToolButton that was clicked.
    button->setTarget([&](QObject* sender) {
        EXPECT_EQ(sender, button);
        ++pressed;
    });
    toolbar.setItems({space, button});
    toolbar.resize(300, 44);
    toolbar.show();
    ASSERT_NE(button->view(), nullptr);
    EXPECT_EQ(space->view()->width(), 35);
    static_cast<QToolButton*>(button->view())->click();
    EXPECT_EQ(pressed, 1);
    // The item is already in the toolbar, so the new width has to reach the existing view without
    // another setItems.
    space->setWidth(20);
    EXPECT_EQ(space->view()->width(), 20);
    EXPECT_EQ(toolbar.sizeHint().height(), 44);

    UITabBar tabs;
    std::vector<int> chosen;
    tabs.didSelectItem = [&](int index) { chosen.push_back(index); };
    tabs.setItems({{"Years", {}, {}, 0}, {"Albums", {}, {}, 1}, {"People", {}, {}, 2}});
    // Selecting in code is silent; only the click further down calls didSelectItem.
    tabs.setSelectedIndex(1);
    EXPECT_TRUE(chosen.empty());
    tabs.findChildren<QToolButton*>().at(2)->click();
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    EXPECT_EQ(tabs.selectedIndex(), 2);
    // Index 2 was selected and now there are two tabs. The selection becomes -1, none, and does
    // not move to the nearest tab left.
    tabs.setItems({{"Years", {}, {}, 0}, {"Albums", {}, {}, 1}});
    EXPECT_EQ(tabs.selectedIndex(), -1);

    UISearchBar search;
    std::vector<std::string> heard;
    search.textDidChange = [&](const QString& text) {
        heard.push_back("text:" + text.toStdString());
    };
    search.selectedScopeButtonIndexDidChange = [&](int index) {
        heard.push_back("scope:" + std::to_string(index));
    };
    search.setScopeButtonTitles({"Years", "Albums", "People"});
    search.setShowsScopeBar(true);
    // Set to 1 first, without a notice, so the later click on "People" is a real change to index
    // 2.
    search.setSelectedScopeButtonIndex(1);
    search.setText("quiet");
    EXPECT_TRUE(heard.empty());
    // The keys are typed after the text set in code, one notice for each: first "quieta", then
    // "quietab".
    QTest::keyClicks(search.searchField(), "ab");
    for (QToolButton* button : search.findChildren<QToolButton*>())
        if (button->text() == "People")
            button->click();
    EXPECT_EQ(heard, (std::vector<std::string>{"text:quieta", "text:quietab", "scope:2"}));
}

}  // namespace
}  // namespace vorla
