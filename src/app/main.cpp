// Program entry: starts the application main loop with AppDelegate as the
// application delegate.
#include "model/AppDelegate.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/ApplicationLifecycle.h"
#include "platform/ui/ApplicationWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    vorla::useHugePageHeap(argv);
    vorla::setUpProcess();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorla"));
    QApplication::setOrganizationName(QStringLiteral("Vorla"));

    vorla::AppDelegate delegate;
    vorla::ApplicationLifecycle lifecycle(delegate);

    // The window exists before launching finishes, so the delegate can set
    // it up; it is shown afterwards.
    vorla::ApplicationWindow window;
    window.setWindowTitle(QStringLiteral("Vorla"));
    window.resize(1200, 800);
    delegate.window = &window;
    lifecycle.watchWindow(&window);
    lifecycle.finishLaunching();
    window.show();

    QApplication::exec();
    delegate.window = nullptr;
    return 0;
}
