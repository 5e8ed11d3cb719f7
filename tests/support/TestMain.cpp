// Test entry: every test process gets its own home for settings, data and
// caches, so tests never read or change the user's files and can run in
// parallel, and the program's process set-up. A QApplication on the
// offscreen platform gives the tests the program's main event loop.
#include "platform/system/ProcessSetup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Before anything logs: the log decides once whether it writes.
    setenv("VORLA_TEST", "1", 0);
    vorla::setUpProcess();
    QTemporaryDir home(QDir::tempPath() + "/vorla-test-XXXXXX");
    if (home.isValid()) {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            QString path = home.path() + "/" + QString::fromLatin1(name).toLower();
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            setenv(name, path.toLocal8Bit().constData(), 1);
        }
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
