#include "PHPhotoLibrary.h"

#include <mutex>

namespace vorla {

// Filled in by the catalog and scanner; until then the library is empty.
class PhotoLibraryEngine {
  public:
    explicit PhotoLibraryEngine(PHPhotoLibraryConfiguration configuration)
        : configuration(std::move(configuration)) {}
    PHPhotoLibraryConfiguration configuration;
};

namespace {
std::mutex sharedMutex;
std::shared_ptr<PHPhotoLibrary> sharedLibrary;
}  // namespace

PHPhotoLibrary::PHPhotoLibrary(PHPhotoLibraryConfiguration configuration)
    : engine_(std::make_unique<PhotoLibraryEngine>(std::move(configuration))) {}

PHPhotoLibrary::~PHPhotoLibrary() = default;

std::shared_ptr<PHPhotoLibrary> PHPhotoLibrary::shared() {
    std::lock_guard lock(sharedMutex);
    return sharedLibrary;
}

void PHPhotoLibrary::setShared(std::shared_ptr<PHPhotoLibrary> library) {
    std::lock_guard lock(sharedMutex);
    sharedLibrary = std::move(library);
}

PHPhotoLibraryConfiguration PHPhotoLibrary::defaultConfiguration() {
    return {};
}

PHAuthorizationStatus PHPhotoLibrary::authorizationStatus() {
    return PHAuthorizationStatus::notDetermined;
}

void PHPhotoLibrary::requestAuthorization(
    const std::function<void(PHAuthorizationStatus)>& handler) {
    if (handler)
        handler(PHAuthorizationStatus::denied);
}

PHAuthorizationStatus PHPhotoLibrary::status() const {
    return PHAuthorizationStatus::notDetermined;
}
PHAuthorizationStatus PHPhotoLibrary::requestAccess() {
    return PHAuthorizationStatus::denied;
}
void PHPhotoLibrary::registerChangeObserver(PHPhotoLibraryChangeObserver*) {}
void PHPhotoLibrary::unregisterChangeObserver(PHPhotoLibraryChangeObserver*) {}
void PHPhotoLibrary::performChanges(ChangeBlock, Completion completion) {
    if (completion)
        completion(false, QStringLiteral("The library is not available"));
}
void PHPhotoLibrary::setDeletionConfirmationHandler(DeletionConfirmation) {}
const QString& PHPhotoLibrary::libraryFolder() const {
    return engine_->configuration.libraryFolder;
}
void PHPhotoLibrary::rescan() {}
bool PHPhotoLibrary::waitUntilIdle(int) {
    return true;
}
void PHPhotoLibrary::resetLibrary() {}

PHFetchResult<PHAsset> PHPhotoLibrary::fetchAssets(const PHFetchQuery& query) const {
    return PHFetchResult<PHAsset>({}, query);
}

PHFetchResult<PHAssetCollection> PHPhotoLibrary::fetchCollections(const PHFetchQuery& query) const {
    return PHFetchResult<PHAssetCollection>({}, query);
}

}  // namespace vorla
