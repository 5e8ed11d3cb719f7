// Program entry: starts the application main loop with AppDelegate as the
// application delegate, the application's navigation controller with the map
// screen as its root in the main window, the storyboard's screens and segues,
// the menu bar and the memory warnings.
#include "filter/FilterViewController.h"
#include "grid/CollectionViewController.h"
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
#include "platform/ui/Localization.h"
#include "platform/ui/MemoryPressureMonitor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIMainMenu.h"
#include "platform/ui/UIStoryboard.h"
#include "settings/NoticeViewController.h"
#include "settings/PrivacyViewController.h"
#include "settings/SettingsContainerController.h"
#include "settings/SettingsViewController.h"
#include "viewer/GeographicMapViewController.h"
#include "viewer/ImageViewController.h"
#include "viewer/PickerViewController.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>

namespace {

using namespace vorla;

// The filter button's segue; the other identifiers are the screens' own.
const QString filterSegue = QStringLiteral("Filter");

// The storyboard "Main": the screens by identifier, the segues between them
// and the unwinds back to the map. Screens never include each other; they
// meet here.
void registerStoryboard(AppDelegate& delegate) {
    UIStoryboard& board = UIStoryboard::storyboard(QStringLiteral("Main"));
    const auto viewer = [&delegate] { return new ImageViewController(&delegate); };
    const auto grid = [] { return new CollectionViewController; };
    board.registerViewController(ImageViewController::storyboardIdentifier, viewer);
    board.registerViewController(CollectionViewController::storyboardIdentifier, grid);
    board.registerViewController(PickerDialogEntry::storyboardIdentifier,
                                 [] { return new PickerViewController; });
    board.registerSegue<MapViewController>(MapViewController::imageViewSegue,
                                           UIStoryboardSegueKind::show, viewer);
    board.registerSegue<MapViewController>(filterSegue, UIStoryboardSegueKind::show,
                                           [] { return new FilterViewController; });
    // The filter's three row sizes each open the grid.
    for (const QString& segue :
         {FilterViewController::showCollectionSegue, FilterViewController::showCollectionSegue3,
          FilterViewController::showCollectionSegue4})
        board.registerSegue<FilterViewController>(segue, UIStoryboardSegueKind::show, grid);
    // "settings" leads to the container, which holds the settings screen.
    const auto settings = [] { return new SettingsContainerController; };
    board.registerSegue<ImageViewController>(ImageViewController::settingsSegue,
                                             UIStoryboardSegueKind::show, settings);
    board.registerSegue<FilterViewController>(FilterViewController::settingsSegue,
                                              UIStoryboardSegueKind::show, settings);
    board.registerSegue<SettingsViewController>(SettingsTable::privacySegue,
                                                UIStoryboardSegueKind::show,
                                                [] { return new PrivacyViewController; });
    board.registerSegue<SettingsViewController>(SettingsTable::noticeSegue,
                                                UIStoryboardSegueKind::show,
                                                [] { return new NoticeViewController; });
    board.registerSegue<ImageViewController>(GeographicMapViewController::storyboardIdentifier,
                                             UIStoryboardSegueKind::show,
                                             [] { return new GeographicMapViewController; });
    // The viewer's searches lead to a result grid, its filter button to the filter.
    board.registerSegue<ImageViewController>(ImageViewController::searchSimilarSegue,
                                             UIStoryboardSegueKind::show, grid);
    board.registerSegue<ImageViewController>(ImageViewController::filterSegue,
                                             UIStoryboardSegueKind::show,
                                             [] { return new FilterViewController; });
    const QString& unwind = MapViewController::unwindToMapSegue;
    board.registerUnwindSegue<ImageViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<FilterViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<CollectionViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<SettingsViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<SettingsContainerController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<PrivacyViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<NoticeViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<GeographicMapViewController>(unwind, MapViewController::unwindAction);
}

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
    QApplication::setWindowIcon(applicationIcon());
    installTranslations();
    // The session's end, or Ctrl+C in the terminal it was started from,
    // quits as Quit does: the windows close and what quitting saves is saved.
    TerminationSignals termination([] { QCoreApplication::quit(); });
    QApplication::setStyle(new MenuBarWithoutAltFocus);
    // The library starts reading its catalog now; its check and rescan wait
    // until the first map is on screen (the library pass releases them).
    PHPhotoLibraryConfiguration libraryConfiguration = PHPhotoLibrary::defaultConfiguration();
    libraryConfiguration.holdBackgroundWork = true;
    PHPhotoLibrary::setShared(std::make_shared<PHPhotoLibrary>(std::move(libraryConfiguration)));

    AppDelegate delegate;
    ApplicationLifecycle lifecycle(delegate);
    registerStoryboard(delegate);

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
    window.show();

    QApplication::exec();
    delegate.rootNavigationStack = nullptr;
    delegate.window = nullptr;
    return 0;
}
