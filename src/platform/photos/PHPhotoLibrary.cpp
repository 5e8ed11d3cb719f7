/*
 * Hands the work of the photo library to the engine that each object owns, and keeps the one
 * instance the program shares. Instance methods forward to their engine. Static calls that need a
 * library get it either through shared(), which may make it, or by copying the pointer under
 * sharedMutex, which does not. Engine calls run after that lock is released, so a slow one holds
 * up no other user of the shared pointer. Once the shared library has been set to null, the static
 * calls find no library and answer without one.
 */
#include "platform/photos/PHPhotoLibrary.h"

#include "platform/photos/internal/PhotoLibraryEngine.h"
#include "platform/system/FileLocations.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace vorla {

namespace {
std::mutex sharedMutex;
std::shared_ptr<PHPhotoLibrary> sharedLibrary;
// Tells a library not made yet from one that was set to null: once this is true, shared() makes
// none, so a late caller cannot bring the library back after the application has let go of it.
bool sharedMade = false;
bool closesWithApplication = false;

// The shared library closes with the application, before the process's
// static objects go: a scan still running at the end would otherwise go on
// while the tables it reads are destroyed beneath it. Under sharedMutex.
void closeWithApplicationLocked() {
    // One registration is enough, however often the library is replaced: the routine drops
    // whichever library is shared when it runs.
    if (closesWithApplication)
        return;
    closesWithApplication = true;
    qAddPostRoutine([] { PHPhotoLibrary::setShared(nullptr); });
}
}  // namespace

PHPhotoLibrary::PHPhotoLibrary(PHPhotoLibraryConfiguration configuration)
    : engine_(std::make_unique<PhotoLibraryEngine>(std::move(configuration))) {}

PHPhotoLibrary::PHPhotoLibrary(std::unique_ptr<PhotoLibraryEngine> engine)
    : engine_(std::move(engine)) {}

// Defined here because the header only declares PhotoLibraryEngine, and unique_ptr needs the
// complete type to delete it.
PHPhotoLibrary::~PHPhotoLibrary() = default;

std::shared_ptr<PHPhotoLibrary> PHPhotoLibrary::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedLibrary && !sharedMade) {
        sharedMade = true;
        // Made under the lock, so that two threads asking at the same time get the same library.
        sharedLibrary = std::make_shared<PHPhotoLibrary>(defaultConfiguration());
        closeWithApplicationLocked();
    }
    return sharedLibrary;
}

void PHPhotoLibrary::setShared(std::shared_ptr<PHPhotoLibrary> library) {
    std::shared_ptr<PHPhotoLibrary> old;
    {
        std::lock_guard lock(sharedMutex);
        old = std::move(sharedLibrary);
        sharedLibrary = std::move(library);
        sharedMade = true;
        if (sharedLibrary)
            closeWithApplicationLocked();
    }
    // `old` goes away here, outside the lock: its threads may still fetch.
}

PHPhotoLibraryConfiguration PHPhotoLibrary::defaultConfiguration() {
    PHPhotoLibraryConfiguration configuration;
    // A variable that is set but empty counts as unset.
    QString folder = qEnvironmentVariable("VORLA_LIBRARY");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Made absolute and tidied before it is hashed: /photos/a/ and /photos/./a both become
    // /photos/a and so find the same catalog. Symbolic links are not resolved, so a linked path
    // gets a catalog of its own.
    configuration.libraryFolder = QDir::cleanPath(QDir(folder).absolutePath());
    // One catalog per folder; the file name is a digest of the folder's path,
    // so no part of the path itself becomes a file name.
    const QByteArray digest =
        QCryptographicHash::hash(configuration.libraryFolder.toUtf8(), QCryptographicHash::Sha1);
    // Sixteen hex digits are the first 8 of the digest's 20 bytes.
    configuration.catalogPath =
        FileLocations::documentsDirectory() + QStringLiteral("/PhotoLibrary/catalog-") +
        QString::fromLatin1(digest.toHex().left(16)) + QStringLiteral(".sqlite");
    return configuration;
}

PHAuthorizationStatus PHPhotoLibrary::authorizationStatus() {
    auto library = shared();
    return library ? library->status() : PHAuthorizationStatus::denied;
}

void PHPhotoLibrary::requestAuthorization(
    const std::function<void(PHAuthorizationStatus)>& handler) {
    auto library = shared();
    const PHAuthorizationStatus status =
        library ? library->requestAccess() : PHAuthorizationStatus::denied;
    // The handler runs before this returns and outside sharedMutex, so it may call shared()
    // itself. Without a handler, access is still requested.
    if (handler)
        handler(status);
}

PHAuthorizationStatus PHPhotoLibrary::status() const {
    return engine_->status();
}

PHAuthorizationStatus PHPhotoLibrary::requestAccess() {
    return engine_->requestAccess();
}

bool PHPhotoLibrary::isRootMissing() const {
    return engine_->isRootMissing();
}

void PHPhotoLibrary::registerChangeObserver(PHPhotoLibraryChangeObserver* observer) {
    engine_->registerObserver(observer);
}

void PHPhotoLibrary::unregisterChangeObserver(PHPhotoLibraryChangeObserver* observer) {
    engine_->unregisterObserver(observer);
}

void PHPhotoLibrary::performChanges(ChangeBlock changes, Completion completion) {
    engine_->performChanges(std::move(changes), std::move(completion));
}

void PHPhotoLibrary::setDeletionConfirmationHandler(DeletionConfirmation handler) {
    engine_->setDeletionConfirmation(std::move(handler));
}

const QString& PHPhotoLibrary::libraryFolder() const {
    return engine_->configuration().libraryFolder;
}

// Differs from resetLibrary() only in the flag, which here lets the catalog's knowledge stand.
void PHPhotoLibrary::rescan() {
    engine_->scheduleScan({}, false);
}

bool PHPhotoLibrary::waitUntilIdle(int timeoutMs) {
    return engine_->waitUntilIdle(timeoutMs);
}

bool PHPhotoLibrary::hasScanned() const {
    return engine_->hasScanned();
}

bool PHPhotoLibrary::waitUntilScanned(int timeoutMs) const {
    return engine_->waitUntilScanned(timeoutMs);
}

void PHPhotoLibrary::resetLibrary() {
    engine_->scheduleScan({}, true);
}

void PHPhotoLibrary::releaseBackgroundWork() {
    engine_->releaseBackgroundWork();
}

void PHPhotoLibrary::reportUndecodableFile(const QString& localIdentifier,
                                           const FilePath& filePath) {
    // The copy keeps the library alive through the call even if setShared() replaces it meanwhile.
    std::shared_ptr<PHPhotoLibrary> library;
    {
        std::lock_guard lock(sharedMutex);
        library = sharedLibrary;
    }
    if (library)
        library->engine_->reportUndecodable(localIdentifier, filePath);
}

bool PHPhotoLibrary::isUndecodableFile(const QString& localIdentifier, const FilePath& filePath) {
    std::shared_ptr<PHPhotoLibrary> library;
    {
        std::lock_guard lock(sharedMutex);
        library = sharedLibrary;
    }
    return library && library->engine_->isUndecodableFile(localIdentifier, filePath);
}

// The result belongs to state_, which is null in a default-made object; nothing is found then.
const QString* PHPhotoLibrary::AssetIdentifiers::find(const QString& identifier) const {
    return state_ ? state_->assetIdentifier(identifier) : nullptr;
}

PHPhotoLibrary::AssetIdentifiers PHPhotoLibrary::assetIdentifiers(int timeoutMs) {
    std::shared_ptr<PHPhotoLibrary> library;
    {
        std::lock_guard lock(sharedMutex);
        library = sharedLibrary;
    }
    AssetIdentifiers identifiers;
    // Waiting under the lock would stall every call of shared() for up to timeoutMs.
    if (library)
        identifiers.state_ = library->engine_->loadedState(timeoutMs);
    return identifiers;
}

bool PHPhotoLibrary::isUndecodable(const PHAsset& asset) const {
    return engine_->isUndecodable(asset.localIdentifier());
}

void PHPhotoLibrary::setMyPhotoStreamForTesting(QStringList members, QSet<QString> outsideLibrary) {
    engine_->setMyPhotoStream(std::move(members), std::move(outsideLibrary));
}

// Asks the engine for its state at each call, so two fetches in a row can see different libraries
// when a change lands between them.
PHFetchResult<PHAsset> PHPhotoLibrary::fetchAssets(const PHFetchQuery& query) const {
    return engine_->state()->fetchAssets(query);
}

PHFetchResult<PHAssetCollection> PHPhotoLibrary::fetchCollections(const PHFetchQuery& query) const {
    return engine_->state()->fetchCollections(query);
}

}  // namespace vorla
