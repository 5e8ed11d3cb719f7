#include "FileLocations.h"

#include "DebugLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace vorla::FileLocations {

namespace {

bool isOwnDirectory(const QString& path) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

// Creates `path` with mode 0700, or takes it when it is already a directory
// of ours (not a link someone put there), tightening its mode. The program
// empties its temporary folder at start, so the folder must be its own.
bool makePrivateDirectory(const QString& path) {
    QByteArray name = QFile::encodeName(path);
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!isOwnDirectory(path))
        return false;
    return chmod(name.constData(), 0700) == 0;
}

QString programDirectory() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString installedPath(const QString& programDirectory, const QString& installed) {
    return QDir::cleanPath(programDirectory + QLatin1Char('/') + installed);
}

// The install layout's folder, relative to the binary's (the build passes
// it in), when it is there: a "resources" folder that happens to lie beside
// an installed binary (in ~/.local/bin, say) is then never mistaken for the
// program's. The build tree has no such folder and keeps its own beside the
// binary.
QString installedOrBeside(const QString& programDirectory, const QString& installed,
                          const QString& beside) {
    const QString path = installedPath(programDirectory, installed);
    if (QFileInfo(path).isDir())
        return path;
    return programDirectory + QLatin1Char('/') + beside;
}

// The install layout's resource folder is there.
bool runsInstalled(const QString& programDirectory) {
    return QFileInfo(installedPath(programDirectory, QStringLiteral(VORLA_INSTALLED_RESOURCES)))
        .isDir();
}

QString fromEnvironmentOr(const char* variable, const QString& fallback) {
    QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : QDir::cleanPath(value);
}

}  // namespace

QString documentsDirectory() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                   QStringLiteral("/Vorla");
    if (!QDir().mkpath(path))
        debugLog(QStringLiteral("FileLocations: cannot create %1").arg(path));
    return path;
}

QString temporaryDirectory() {
    // The runtime folder is the user's alone and emptied at log-out, the
    // right place for scratch files; the cache folder stands in without one.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isOwnDirectory(runtime)) {
        QString path = QDir::cleanPath(runtime) + QStringLiteral("/Vorla");
        if (makePrivateDirectory(path))
            return path;
    }
    return diskTemporaryDirectory();
}

QString diskTemporaryDirectory() {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                    QStringLiteral("/Vorla");
    if (QDir().mkpath(cache)) {
        QString path = cache + QStringLiteral("/tmp");
        if (makePrivateDirectory(path))
            return path;
    }
    // Last resort: a fresh folder of our own inside the system's temp root,
    // made once and kept for the process, so that every caller (the export
    // folder, its emptying) sees the same folder; made again only when it
    // has gone or is no longer ours.
    static std::mutex lastResortMutex;
    static QString lastResort;
    std::lock_guard lock(lastResortMutex);
    if (!lastResort.isEmpty() && isOwnDirectory(lastResort))
        return lastResort;
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vorla-XXXXXX"));
    if (mkdtemp(pattern.data())) {
        lastResort = QFile::decodeName(pattern);
        return lastResort;
    }
    lastResort.clear();
    debugLog(QStringLiteral("FileLocations: no private temporary folder"));
    return {};
}

QString resourceDirectoryOf(const QString& programDirectory) {
    return installedOrBeside(programDirectory, QStringLiteral(VORLA_INSTALLED_RESOURCES),
                             QStringLiteral("resources"));
}

QString pluginDirectoryOf(const QString& programDirectory) {
    return installedOrBeside(programDirectory, QStringLiteral(VORLA_INSTALLED_PLUGINS),
                             QStringLiteral("plugins"));
}

QString resourceDirectory() {
    return fromEnvironmentOr("VORLA_RESOURCES", resourceDirectoryOf(programDirectory()));
}

QString pluginDirectory() {
    return fromEnvironmentOr("VORLA_PLUGINS", pluginDirectoryOf(programDirectory()));
}

QString resourcePath(const QString& name) {
    return resourceDirectory() + QLatin1Char('/') + name;
}

QString iconThemeDirectoryOf(const QString& programDirectory) {
    // Installed, the icon lies in the desktop's theme only (the theme folder
    // holds other programs' icons too, so it says nothing of the install).
    if (runsInstalled(programDirectory))
        return installedPath(programDirectory, QStringLiteral(VORLA_INSTALLED_ICONS));
    return resourceDirectoryOf(programDirectory) + QStringLiteral("/icons/hicolor");
}

QString iconThemeDirectory() {
    if (!qEnvironmentVariableIsEmpty("VORLA_RESOURCES"))
        return resourcePath(QStringLiteral("icons/hicolor"));
    return iconThemeDirectoryOf(programDirectory());
}

}  // namespace vorla::FileLocations
