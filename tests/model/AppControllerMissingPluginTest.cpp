// Without the plug-in in the plug-in folder the program runs without wheel and
// modifier events: start returns and nothing is ever posted.
#include "model/AppController.h"

#include "NotificationRecorder.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(AppControllerWithoutPlugin, StartsSilentlyAndPostsNothing) {
    QTemporaryDir emptyPluginFolder;
    ASSERT_TRUE(emptyPluginFolder.isValid());
    setenv("VORLA_PLUGINS", emptyPluginFolder.path().toLocal8Bit().constData(), 1);

    test::NotificationRecorder wheel(AppController::scrollWheelNotification);
    test::NotificationRecorder flags(AppController::flagsChangedNotification);
    AppController controller;
    controller.start();
    EXPECT_TRUE(controller.eventHandler);

    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.windowHandle(), &event);
    QTest::keyPress(window.windowHandle(), Qt::Key_Control);

    EXPECT_TRUE(wheel.userInfos.empty());
    EXPECT_TRUE(flags.userInfos.empty());
    unsetenv("VORLA_PLUGINS");
}

}  // namespace
}  // namespace vorla
