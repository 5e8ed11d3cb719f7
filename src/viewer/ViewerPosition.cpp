#include "viewer/ViewerPosition.h"

#include "viewer/ViewerDisplay.h"

#include <algorithm>

namespace vorla {

const ViewerCollection* ViewerPosition::currentCollection() const {
    if (!currentCollectionIndex || *currentCollectionIndex < 0 ||
        *currentCollectionIndex >= qint64(collections.size()))
        return nullptr;
    return &collections[std::size_t(*currentCollectionIndex)];
}

std::optional<PHAsset> ViewerPosition::shownPhoto() const {
    return photoAt(photos, currentPhotoIndex);
}

void ViewerPosition::showAlone(const PHAsset& asset) {
    photos = {asset};
}

void ViewerPosition::buildCollections(const PHAsset& asset, const ViewerSources& sources) {
    std::optional<QString> remembered;
    if (const ViewerCollection* current = currentCollection())
        remembered = current->identifier();
    if (initialCollectionIdentifier) {
        remembered = initialCollectionIdentifier;
        initialCollectionIdentifier.reset();
    }
    CollectionChoice choice = vorla::buildCollections(asset, sources, remembered);
    collections = std::move(choice.collections);
    currentCollectionIndex = choice.currentIndex;
}

bool ViewerPosition::loadPhotos(const PHAsset& asset, const ViewerSources& sources) {
    const ViewerCollection* current = currentCollection();
    if (!current) {
        // A photo in no collection is shown alone.
        if (!currentCollectionIndex) {
            photos = {asset};
            currentPhotoIndex = 0;
        }
        return false;
    }
    PhotoList list = vorla::loadPhotos(*current, asset, sources);
    photos = std::move(list.photos);
    currentPhotoIndex = list.currentIndex;
    return true;
}

std::optional<qint64> ViewerPosition::clampIndex() {
    currentPhotoIndex = clampedPhotoIndex(currentPhotoIndex, photos.size());
    return currentPhotoIndex;
}

bool ViewerPosition::browse(qint64 step) {
    if (!currentPhotoIndex)
        return false;
    const qint64 next = *currentPhotoIndex + step;
    if (step == 0 || next < 0 || next >= photos.size())
        return false;
    currentPhotoIndex = next;
    return true;
}

bool ViewerPosition::canBrowsePrevious() const {
    return currentPhotoIndex && *currentPhotoIndex > 0;
}

bool ViewerPosition::canBrowseNext() const {
    return currentPhotoIndex && !photos.isEmpty() && *currentPhotoIndex < photos.size() - 1;
}

bool ViewerPosition::removeShownPhoto(const PHAsset& asset) {
    if (!currentlyViewedAsset || currentlyViewedAsset->localIdentifier() != asset.localIdentifier())
        return false;
    if (!currentPhotoIndex || *currentPhotoIndex < 0 || *currentPhotoIndex >= photos.size())
        return false;
    photos.removeAt(*currentPhotoIndex);
    return true;
}

void ViewerPosition::empty() {
    photos.clear();
    currentPhotoIndex.reset();
    currentCollectionIndex.reset();
}

ViewerPosition::RefreshResult ViewerPosition::refresh(const ViewerSources& sources) {
    RefreshResult result;
    if (!currentCollectionIndex || !currentPhotoIndex)
        return result;
    const std::optional<PHAsset> shown = shownPhoto();
    QVector<PHAsset> fresh;
    if (const ViewerCollection* current = currentCollection(); shown && current) {
        if (collectionStillContains(*current, *shown, sources)) {
            buildCollections(*shown, sources);
            result.outcome = Refresh::kept;
            result.photosLoaded = loadPhotos(*shown, sources);
            return result;
        }
        if (const auto refreshed = refreshedCollection(*current, sources))
            fresh = vorla::loadPhotos(*refreshed, *shown, sources).photos;
    }
    if (fresh.isEmpty()) {
        empty();
        result.outcome = Refresh::emptied;
        return result;
    }
    // The photo now at the old position, the new last one beyond the end.
    const PHAsset next = fresh[std::min<qint64>(*currentPhotoIndex, fresh.size() - 1)];
    buildCollections(next, sources);
    result.outcome = Refresh::moved;
    result.photosLoaded = loadPhotos(next, sources);
    return result;
}

bool ViewerPosition::showsSmartCollection(SmartCollectionType type) const {
    const ViewerCollection* current = currentCollection();
    return current && current->smartCollection && current->smartCollection->type() == type;
}

bool ViewerPosition::currentCollectionIsEditable() const {
    const ViewerCollection* current = currentCollection();
    return current && current->collection &&
           current->collection->canPerformEditOperation(PHCollectionEditOperation::removeContent);
}

bool ViewerPosition::browsesFavoritesAlbum() const {
    const ViewerCollection* current = currentCollection();
    return current && current->isFavoritesAlbum();
}

}  // namespace vorla
