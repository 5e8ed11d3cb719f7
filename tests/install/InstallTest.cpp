// The install layout, on the test build installed into a temporary prefix
// whose path holds a space: the launcher entry validates and names the
// installed program, the icon is there once, at every size it claims, and the
// installed program, started through PATH on a small generated library,
// runs through its launcher on the huge-page heap, finds its resources, its
// German translations, its icon and the video plug-in, and quits cleanly
// when the session asks it to.
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>

namespace vorla {
namespace {

const int iconSides[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

QString text(const QByteArray& bytes) {
    return QString::fromLocal8Bit(bytes);
}

class InstalledProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root->isValid());
        prefix = root->filePath(QStringLiteral("Vorla prefix"));
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(VORLA_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(VORLA_TEST_BINARY_DIR),
                       QStringLiteral("--prefix"), prefix});
        ASSERT_TRUE(install.waitForFinished(120000));
        installLog = text(install.readAll());
        ASSERT_EQ(install.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(install.exitCode(), 0) << installLog.toStdString();
    }

    static void TearDownTestSuite() { root.reset(); }

    static QString installed(const QString& path) { return prefix + QLatin1Char('/') + path; }

    static inline std::unique_ptr<QTemporaryDir> root;
    static inline QString prefix;
    static inline QString installLog;
};

TEST_F(InstalledProgram, TheLauncherEntryValidatesAndNamesTheInstalledProgram) {
    const QString entry =
        installed(QStringLiteral(VORLA_INSTALL_DATADIR "/applications/vorla.desktop"));
    ASSERT_TRUE(QFileInfo(entry).isFile()) << installLog.toStdString();
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty())
        << "desktop-file-validate is missing: scripts/install-deps.sh installs desktop-file-utils";
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {entry});
    ASSERT_TRUE(validate.waitForFinished(30000));
    const QString findings = text(validate.readAll());
    EXPECT_EQ(validate.exitCode(), 0) << findings.toStdString();
    EXPECT_TRUE(findings.trimmed().isEmpty()) << findings.toStdString();

    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(file.readAll());
    // The path in quotes, since the prefix holds a space.
    const QString program = installed(QStringLiteral(VORLA_INSTALL_BINDIR "/vorla"));
    EXPECT_TRUE(contents.contains(QStringLiteral("\nExec=\"%1\"\n").arg(program)))
        << contents.toStdString();
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    for (const char* line :
         {"\nName=Vorla\n", "\nGenericName[de]=", "\nComment[de]=", "\nIcon=vorla\n",
          "\nTerminal=false\n", "\nCategories=Graphics;Photography;Viewer;\n"})
        EXPECT_TRUE(contents.contains(QString::fromUtf8(line))) << line;
    EXPECT_FALSE(contents.contains(QStringLiteral("MimeType")));
}

TEST_F(InstalledProgram, TheIconIsInstalledOnceAtEachSizeItClaims) {
    // In the desktop's theme, from which the program's window takes it too.
    const QString theme = installed(QStringLiteral(VORLA_INSTALL_DATADIR "/icons/hicolor"));
    for (int side : iconSides) {
        QImageReader reader(theme + QStringLiteral("/%1x%1/apps/vorla.png").arg(side));
        EXPECT_EQ(reader.format(), "png") << side;
        EXPECT_EQ(reader.size(), QSize(side, side)) << side;
    }
    QFile svg(theme + QStringLiteral("/scalable/apps/vorla.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QStringLiteral("svg"));
    EXPECT_EQ(xml.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 512 512"));
    int shapes = 0;
    while (xml.readNextStartElement()) {
        ++shapes;
        xml.skipCurrentElement();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(shapes, 1);

    // Nowhere else in the prefix: no second icon folder, no copy of a size.
    QStringList elsewhere;
    QDirIterator files(prefix, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.startsWith(theme + QLatin1Char('/')) &&
            (files.fileName() == QStringLiteral("vorla.png") ||
             files.fileName() == QStringLiteral("vorla.svg") ||
             path.contains(QStringLiteral("/icons/"))))
            elsewhere << path.mid(prefix.size());
    }
    EXPECT_TRUE(elsewhere.isEmpty()) << elsewhere.join(QLatin1Char('\n')).toStdString();
}

// Starts the installed program as a desktop's launcher would, with the
// prefix's bin first in PATH, on `library`, in German, with a home of its own.
class RunningProgram {
  public:
    RunningProgram(const QString& prefix, const QString& library, const QString& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The language from LANG alone, which needs no locale generated on
        // the machine: Qt reads it from the environment.
        for (const QString& name : environment.keys())
            if (name.startsWith(QLatin1String("LC_")))
                environment.remove(name);
        for (const char* name : {"LANGUAGE", "VORLA_RESOURCES", "VORLA_PLUGINS", "VORLA_SETTINGS",
                                 "VORLA_TEST", "GLIBC_TUNABLES"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("PATH"),
                           prefix + QStringLiteral("/" VORLA_INSTALL_BINDIR ":") +
                               environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VORLA_LIBRARY"), library);
        environment.insert(QStringLiteral("VORLA_DEBUG"), QStringLiteral("1"));
        environment.insert(QStringLiteral("HOME"), home);
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = home + QLatin1Char('/') + QString::fromLatin1(name).toLower();
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QString::fromLatin1(name), folder);
        }
        dataFolder = environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vorla");
        process.setProcessEnvironment(environment);
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { log += text(process.readAllStandardError()); });
        // The shell looks the program up in PATH, as the launcher does.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec vorla")});
    }

    ~RunningProgram() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    bool logShows(const QRegularExpression& pattern) const { return pattern.match(log).hasMatch(); }

    QProcess process;
    QString log;
    QString dataFolder;
};

TEST_F(InstalledProgram, TheInstalledProgramFindsItsPartsAndQuitsCleanly) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString library = scratch.filePath(QStringLiteral("Photos"));
    test::PhotoSpec red;
    red.color = QColor(200, 40, 30);
    test::PhotoSpec blue;
    blue.color = QColor(30, 60, 210);
    ASSERT_TRUE(test::MediaFixtures::writeJpeg(library + QStringLiteral("/red.jpg"), red));
    ASSERT_TRUE(test::MediaFixtures::writeJpeg(library + QStringLiteral("/blue.jpg"), blue));
    ASSERT_TRUE(test::MediaFixtures::writeVideo(library + QStringLiteral("/clip.mp4")));

    RunningProgram vorla(prefix, library, scratch.filePath(QStringLiteral("home")));
    ASSERT_TRUE(vorla.process.waitForStarted(10000));
    // Every file became an asset (the video through the plug-in) and had its
    // features computed (the classifier network and the principal
    // components): the library pass is done.
    const QRegularExpression computed(
        QStringLiteral("calculateMissingFeatureVectors: 3 computed in"));
    const QRegularExpression assets(QStringLiteral("fetchPhotos: 3 assets"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return vorla.logShows(computed) || vorla.process.state() == QProcess::NotRunning; },
        90000))
        << vorla.log.toStdString();
    EXPECT_TRUE(vorla.logShows(assets)) << vorla.log.toStdString();
    // The launcher started the program beside it, on the huge-page heap.
    const QString process = QStringLiteral("/proc/%1/").arg(vorla.process.processId());
    EXPECT_EQ(QFileInfo(process + QStringLiteral("exe")).symLinkTarget(),
              installed(QStringLiteral(VORLA_INSTALL_BINDIR "/vorla-program")));
    QFile environment(process + QStringLiteral("environ"));
    ASSERT_TRUE(environment.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        environment.readAll().split('\0').contains("GLIBC_TUNABLES=glibc.malloc.hugetlb=1"));
    EXPECT_FALSE(vorla.logShows(QRegularExpression(QStringLiteral("plug-in not (found|loaded)"))))
        << vorla.log.toStdString();
    const QString resources = prefix + QStringLiteral("/" VORLA_INSTALL_RESOURCE_DIR);
    EXPECT_TRUE(vorla.log.contains(
        QStringLiteral("Localization: \"de\" from %1/translations").arg(resources)))
        << vorla.log.toStdString();
    // Its window's icon from the desktop's theme, where the install put it.
    EXPECT_TRUE(vorla.log.contains(
        QStringLiteral("applicationIcon: %1 sizes from %2")
            .arg(std::size(iconSides))
            .arg(installed(QStringLiteral(VORLA_INSTALL_DATADIR "/icons/hicolor")))))
        << vorla.log.toStdString();

    // The session's end: SIGTERM.
    vorla.process.terminate();
    ASSERT_TRUE(vorla.process.waitForFinished(60000)) << vorla.log.toStdString();
    vorla.log += text(vorla.process.readAllStandardError());
    EXPECT_EQ(vorla.process.exitStatus(), QProcess::NormalExit) << vorla.log.toStdString();
    EXPECT_EQ(vorla.process.exitCode(), 0) << vorla.log.toStdString();
    // Quitting saved the records and their sorted map.
    EXPECT_TRUE(QFileInfo(vorla.dataFolder + QStringLiteral("/images.archive")).isFile());
}

}  // namespace
}  // namespace vorla
