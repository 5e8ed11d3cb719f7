// Program entry: starts the application main loop with AppDelegate as the
// application delegate, the application's navigation controller with the map
// screen as its root in the main window, the storyboard's screens and segues,
// the menu bar and the memory warnings.
#include "app/MainStoryboard.h"
#include "mapscreen/MapViewController.h"
#include "model/AppDelegate.h"
#include "navigation/NavigationController.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/ProcessSetup.h"
#include "platform/system/TerminationSignals.h"
#include "platform/ui/ApplicationIcon.h"
#include "platform/ui/ApplicationLifecycle.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/DeletionQuestion.h"
#include "platform/ui/FirstFrame.h"
#include "platform/ui/Localization.h"
#include "platform/ui/MemoryPressureMonitor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIMainMenu.h"
#include "viewer/ImageViewController.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>

namespace {

using namespace vorla;

// The desktop bindings the screens' keys do not cover: tilt, reset and the
// viewer's browsing and slideshow in the View menu, the tutorial under Help,
// and Quit.
void buildMenu(UIMainMenu& menu, ApplicationWindow& window) {
    QMenu* file = menu.addMenu(NSLocalizedString(QStringLiteral("File")));
    QAction* quit = file->addAction(NSLocalizedString(QStringLiteral("Quit")));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &window, [&window] { window.close(); });

    QMenu* view = menu.addMenu(NSLocalizedString(QStringLiteral("View")));
    menu.addCommand(view, NSLocalizedString(QStringLiteral("Increase Tilt")),
                    QStringLiteral("increaseTiltAngle:"), QKeySequence(Qt::ALT | Qt::Key_Up));
    menu.addCommand(view, NSLocalizedString(QStringLiteral("Decrease Tilt")),
                    QStringLiteral("decreaseTiltAngle:"), QKeySequence(Qt::ALT | Qt::Key_Down));
    menu.addCommand(view, NSLocalizedString(QStringLiteral("Reset Zoom")),
                    QStringLiteral("resetZoom:"), QKeySequence(Qt::CTRL | Qt::Key_0));
    // The viewer's browsing; on other screens they are disabled, so the
    // arrow keys reach those screens as before.
    menu.addCommand(view, NSLocalizedString(QStringLiteral("Previous Photo")),
                    ImageViewController::previousPhotoAction, QKeySequence(Qt::Key_Left));
    menu.addCommand(view, NSLocalizedString(QStringLiteral("Next Photo")),
                    ImageViewController::nextPhotoAction, QKeySequence(Qt::Key_Right));
    menu.addCommand(view, NSLocalizedString(QStringLiteral("Start Slideshow")),
                    ImageViewController::startSlideshowAction, QKeySequence(Qt::Key_F5));

    QMenu* help = menu.addMenu(NSLocalizedString(QStringLiteral("Help")));
    menu.addCommand(help, NSLocalizedString(QStringLiteral("Vorla Help")),
                    QStringLiteral("showHelp:"), QKeySequence(Qt::Key_F1));
}

// Alt is the map's tilt modifier (Alt + wheel, Alt + arrows): releasing it
// must not move the keyboard focus into the menu bar, which would then take
// the arrow keys. The menus stay reachable by mouse and by their shortcuts.
class MenuBarWithoutAltFocus : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

int main(int argc, char** argv) {
    useHugePageHeap(argv);
    setUpProcess();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorla"));
    QApplication::setOrganizationName(QStringLiteral("Vorla"));
    // The desktop finds the launcher entry of the window by this name, and
    // with it the icon; the window shows the same icon itself.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationIconName));
    installTranslations();
    // The session's end, or Ctrl+C in the terminal it was started from,
    // quits as Quit does: the windows close and what quitting saves is saved.
    TerminationSignals termination([] { QCoreApplication::quit(); });
    QApplication::setStyle(new MenuBarWithoutAltFocus);
    // The library starts reading its catalog now; its check and rescan wait
    // until the map screen has presented its first map (see below).
    PHPhotoLibraryConfiguration libraryConfiguration = PHPhotoLibrary::defaultConfiguration();
    libraryConfiguration.holdBackgroundWork = true;
    PHPhotoLibrary::setShared(std::make_shared<PHPhotoLibrary>(std::move(libraryConfiguration)));

    AppDelegate delegate;
    ApplicationLifecycle lifecycle(delegate);
    registerMainStoryboard(delegate);

    // The window exists before launching finishes, so the delegate can set
    // it up; it is shown afterwards.
    ApplicationWindow window;
    window.setWindowTitle(QStringLiteral("Vorla"));
    // 1440 x 900, or what the screen has room for when it is smaller.
    QSize size(1440, 900);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window.resize(size);
    auto* map = new MapViewController(&delegate);
    map->whenFirstPresented([] {
        if (auto library = PHPhotoLibrary::shared())
            library->releaseBackgroundWork();
    });
    auto* navigation = new NavigationController(map);
    UIApplication::shared().setRootViewController(&window, navigation);
    delegate.window = &window;
    delegate.rootNavigationStack = [navigation] {
        std::vector<QObject*> stack;
        for (UIViewController* controller : navigation->viewControllers())
            stack.push_back(controller);
        return stack;
    };

    UIMainMenu menu(&window);
    buildMenu(menu, window);
    // The menu bar keeps the desktop's colours when the map turns the
    // window's background black.
    QPalette barColours = QApplication::palette(window.menuBar());
    for (QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText})
        barColours.setColor(role, barColours.color(role));
    window.menuBar()->setPalette(barColours);
    MemoryPressureMonitor memoryWarnings;
    // Without it the library refuses every deletion.
    DeletionQuestion deletionQuestion;
    if (auto library = PHPhotoLibrary::shared())
        library->setDeletionConfirmationHandler(deletionQuestion.handler());

    lifecycle.watchWindow(&window);
    lifecycle.finishLaunching();
    // The window's own icon follows its first frame: reading it decodes
    // every size of the icon (up to 512 pixels), up to a tenth of a second
    // of the start that showed nothing of the window. A desktop that finds
    // the launcher entry by the name above shows that entry's icon meanwhile.
    runAfterFirstFrame(&window, [] { QApplication::setWindowIcon(applicationIcon()); });
    window.show();

    QApplication::exec();
    delegate.rootNavigationStack = nullptr;
    delegate.window = nullptr;
    return 0;
}
