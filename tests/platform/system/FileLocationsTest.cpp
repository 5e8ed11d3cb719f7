/*
 * Checks which folders the program picks for its data, temporary files, resources, plugins and
 * icons. Most tests steer the choice through environment variables, changed by a scope guard that
 * restores them, and then compare the returned path, the mode and what was made on disk. The
 * install layout is tested on folder trees built below a temporary root, with the program's folder
 * passed in. Environment variables are shared by the whole process, so a change must end with its
 * scope or it would reach the next test.
 */
#include "platform/system/FileLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vorla {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
  public:
    // The old value and whether it was set are read in the initialisers, before the body changes
    // anything. A null value unsets the variable, while an empty one that is not null sets it to
    // nothing.
    ScopedEnvironment(const char* name, const QString& value)
        : name_(name), saved_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    // A variable that was unset is unset again rather than left empty; the saved bytes alone could
    // not tell the two apart.
    ~ScopedEnvironment() {
        if (wasSet_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    QByteArray saved_;
    bool wasSet_;
};

// Looks at the entry itself, not at what a link leads to. A failure gives 0, which no expected
// mode here equals.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Cleaned so that a trailing or doubled slash in the variable does not upset the comparison of
// paths.
QString environment(const char* name) {
    return QDir::cleanPath(QString::fromLocal8Bit(qgetenv(name)));
}

TEST(FileLocations, DocumentsIsTheDataFolderAndIsCreatedWhenMissing) {
    QString expected = environment("XDG_DATA_HOME") + "/Vorla";
    // Deletes the folder with all its contents, so XDG_DATA_HOME must lead to a scratch place when
    // the tests run.
    QDir(expected).removeRecursively();
    EXPECT_EQ(FileLocations::documentsDirectory(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST(FileLocations, TemporaryIsAPrivateFolderOfTheProgram) {
    QString runtime = environment("XDG_RUNTIME_DIR");
    QString expected = runtime + "/Vorla";
    // An existing folder with a lax mode is tightened.
    QDir(expected).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(expected));
    // Set explicitly, because the mode mkpath leaves depends on the umask. The call below must
    // bring 0755 down to 0700.
    ASSERT_EQ(chmod(QFile::encodeName(expected).constData(), 0755), 0);

    QString path = FileLocations::temporaryDirectory();
    EXPECT_EQ(path, expected);
    EXPECT_EQ(modeOf(path), 0700u);
    EXPECT_NE(QDir::cleanPath(path), QDir::cleanPath(QDir::tempPath()));
    EXPECT_NE(QDir::cleanPath(path), QStringLiteral("/tmp"));
}

TEST(FileLocations, TemporaryFallsBackToTheCacheFolderAndNeverTakesALink) {
    QString cacheTemp = environment("XDG_CACHE_HOME") + "/Vorla/tmp";
    {
        // The inner block puts the runtime folder back before the second half sets its own.
        ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", QString());
        QDir(cacheTemp).removeRecursively();
        EXPECT_EQ(FileLocations::temporaryDirectory(), cacheTemp);
        EXPECT_EQ(modeOf(cacheTemp), 0700u);
    }
    // A link planted where the folder belongs, pointing somewhere shared.
    QTemporaryDir elsewhere;
    QTemporaryDir runtime;
    // The runtime folder itself is fine; only the entry "Vorla" in it is a link, which must be
    // enough to turn to the cache folder.
    ASSERT_TRUE(QFile::link(elsewhere.path(), runtime.path() + "/Vorla"));
    ScopedEnvironment linkedRuntime("XDG_RUNTIME_DIR", runtime.path());
    QString path = FileLocations::temporaryDirectory();
    EXPECT_EQ(path, cacheTemp);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
}

TEST(FileLocations, DiskTemporaryIsTheCacheFolderEvenWithARuntimeFolder) {
    const QString cacheTemp = environment("XDG_CACHE_HOME") + "/Vorla/tmp";
    // Without a runtime folder both functions would give the cache folder, and the test would show
    // no difference between them.
    ASSERT_FALSE(environment("XDG_RUNTIME_DIR").isEmpty());
    QDir(cacheTemp).removeRecursively();
    EXPECT_EQ(FileLocations::diskTemporaryDirectory(), cacheTemp);
    EXPECT_EQ(modeOf(cacheTemp), 0700u);
    // It is the runtime folder's stand-in, not a folder of its own.
    {
        ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", QString());
        EXPECT_EQ(FileLocations::temporaryDirectory(), cacheTemp);
    }
}

TEST(FileLocations, TheLastResortFolderIsMadeOnceAndKept) {
    QTemporaryDir root;  // stands in for the system's temp root
    // A plain file used as a parent stops the creation of folders below it even for root, where
    // taking away permissions would not.
    QFile blocker(root.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", QString());
    // Below a plain file: the cache folder cannot be made.
    ScopedEnvironment noCache("XDG_CACHE_HOME", root.filePath("file/cache"));
    // With the runtime and cache folders ruled out, the temp root is what remains, and it is
    // pointed at a folder whose entries can be counted.
    ScopedEnvironment temp("TMPDIR", root.path());
    const auto madeFolders = [&] {
        return QDir(root.path()).entryList({"vorla-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    };

    const QString first = FileLocations::temporaryDirectory();
    // Only the beginning of the name is known; the rest is taken from the first answer and must
    // then stay the same.
    ASSERT_TRUE(first.startsWith(root.path() + "/vorla-")) << first.toStdString();
    EXPECT_EQ(modeOf(first), 0700u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FileLocations::temporaryDirectory(), first);
    EXPECT_EQ(madeFolders().size(), 1);

    // Gone (someone cleaned the temp root): a new one, kept from then on.
    ASSERT_TRUE(QDir(first).removeRecursively());
    const QString second = FileLocations::temporaryDirectory();
    EXPECT_TRUE(QFileInfo(second).isDir());
    EXPECT_EQ(FileLocations::temporaryDirectory(), second);
    // Still one, as the first folder was deleted: the two calls after that made a single new one
    // between them.
    EXPECT_EQ(madeFolders().size(), 1);
}

// A program's folder under `root` with the folders `made` (paths below root).
QString programTree(const QTemporaryDir& root, const QStringList& made) {
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    for (const QString& folder : made)
        EXPECT_TRUE(QDir().mkpath(root.filePath(folder))) << folder.toStdString();
    return root.filePath("bin");
}

TEST(FileLocations, AnInstalledProgramFindsItsFoldersAlongTheInstallLayout) {
    // The macros are string literals, joined to "bin/" by the compiler, so they are paths relative
    // to the program's folder.
    const QString installedResources = QStringLiteral("bin/" VORLA_INSTALLED_RESOURCES);
    const QString installedPlugins = QStringLiteral("bin/" VORLA_INSTALLED_PLUGINS);
    const QString installedIcons = QStringLiteral("bin/" VORLA_INSTALLED_ICONS);
    const QString builtIcons = QStringLiteral("bin/resources/icons/hicolor");
    struct Case {
        const char* name;
        QStringList made;
        QString resources;
        QString plugins;
        QString icons;
    };
    // Rows two to four show the rule: with the installed resources and plugins present, the
    // installed layout wins even over folders beside the binary, but the installed icon folder by
    // itself does not. The last row makes neither layout and still expects the paths beside the
    // binary.
    const Case cases[] = {
        {"the build tree",
         {"bin/resources", "bin/plugins", builtIcons},
         "bin/resources",
         "bin/plugins",
         builtIcons},
        // The icon in the desktop's theme of the prefix alone.
        {"an installed program",
         {"bin", installedResources, installedPlugins, installedIcons},
         installedResources,
         installedPlugins,
         installedIcons},
        // A stray folder of that name beside an installed binary (another
        // program's, in ~/.local/bin) is not the program's.
        {"an installed program beside a stray folder",
         {"bin/resources", "bin/plugins", builtIcons, installedResources, installedPlugins,
          installedIcons},
         installedResources,
         installedPlugins,
         installedIcons},
        // The prefix's theme holds other programs' icons: that alone is no
        // install of this one.
        {"a build tree in a prefix with an icon theme",
         {"bin/resources", "bin/plugins", builtIcons, installedIcons},
         "bin/resources",
         "bin/plugins",
         builtIcons},
        {"neither, for the messages", {"bin"}, "bin/resources", "bin/plugins", builtIcons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString program = programTree(root, c.made);
        // The expected path is cleaned, so any ".." in the install layout is resolved before
        // comparing.
        EXPECT_EQ(FileLocations::resourceDirectoryOf(program),
                  QDir::cleanPath(root.filePath(c.resources)));
        EXPECT_EQ(FileLocations::pluginDirectoryOf(program),
                  QDir::cleanPath(root.filePath(c.plugins)));
        EXPECT_EQ(FileLocations::iconThemeDirectoryOf(program),
                  QDir::cleanPath(root.filePath(c.icons)));
    }
}

TEST(FileLocations, ResourceAndPluginFoldersSitBesideTheBinaryUnlessOverridden) {
    QString binary = QCoreApplication::applicationDirPath();
    {
        ScopedEnvironment noResources("VORLA_RESOURCES", QString());
        ScopedEnvironment noPlugins("VORLA_PLUGINS", QString());
        EXPECT_EQ(FileLocations::resourceDirectory(), binary + "/resources");
        EXPECT_EQ(FileLocations::pluginDirectory(), binary + "/plugins");
        EXPECT_EQ(FileLocations::resourcePath("pca.json"), binary + "/resources/pca.json");
        EXPECT_EQ(FileLocations::iconThemeDirectory(), binary + "/resources/icons/hicolor");
    }
    // The trailing slash is deliberate: it must be gone from the result and not doubled in the
    // paths built on it.
    ScopedEnvironment resources("VORLA_RESOURCES", "/opt/vorla/res/");
    ScopedEnvironment plugins("VORLA_PLUGINS", "/opt/vorla/plug");
    EXPECT_EQ(FileLocations::resourceDirectory(), "/opt/vorla/res");
    EXPECT_EQ(FileLocations::resourcePath("pca.json"), "/opt/vorla/res/pca.json");
    EXPECT_EQ(FileLocations::pluginDirectory(), "/opt/vorla/plug");
    // Icons follow the override of the resource folder.
    EXPECT_EQ(FileLocations::iconThemeDirectory(), "/opt/vorla/res/icons/hicolor");
}

}  // namespace
}  // namespace vorla
