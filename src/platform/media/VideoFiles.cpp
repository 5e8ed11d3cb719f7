#include "platform/media/VideoFiles.h"

#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#ifdef VORLA_VIDEO_FILES_BUILT_IN
extern "C" const vorla::VideoFiles::Functions* vorlaVideoFiles();
#endif

namespace vorla::VideoFiles {

namespace {

#ifndef VORLA_VIDEO_FILES_BUILT_IN
const Functions* load() {
    // An absolute path, so the loader never searches the working directory or
    // the library path for a file of that name.
    const QString path = FileLocations::pluginDirectory() + QLatin1Char('/') + pluginFileName;
    if (!QFileInfo(path).isFile()) {
        debugLog(QStringLiteral("VideoFiles plug-in not found at %1").arg(path));
        return nullptr;
    }
    // Loaded for good: the entry points stay in use until the program ends.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        debugLog(QStringLiteral("VideoFiles plug-in not loaded: %1")
                     .arg(QString::fromLocal8Bit(dlerror())));
        return nullptr;
    }
    using EntryPoint = const Functions* (*)();
    auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, entryPointName));
    const Functions* functions = entry ? entry() : nullptr;
    if (!functions || functions->version != interfaceVersion || !functions->readStreamFacts ||
        !functions->readMetadata || !functions->decodePosterFrame) {
        debugLog(QStringLiteral("VideoFiles plug-in at %1 is of another version").arg(path));
        return nullptr;
    }
    return functions;
}
#endif

}  // namespace

const Functions* functions() {
#ifdef VORLA_VIDEO_FILES_BUILT_IN
    // The ThreadSanitizer build has the plug-in built in (CMakeLists.txt).
    static const Functions* const loaded = vorlaVideoFiles();
#else
    static const Functions* const loaded = load();
#endif
    return loaded;
}

}  // namespace vorla::VideoFiles
