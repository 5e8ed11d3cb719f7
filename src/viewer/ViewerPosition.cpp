/*
 * Opening runs buildCollections first, which picks the current collection, and then loadPhotos,
 * which fills the photo list from it; the second depends on the first. Browsing and removal
 * afterwards work on the stored list and its index alone, without the sources. refresh joins the
 * two: it rebuilds around the shown photo or, when that has left the collection, around the photo
 * now at its position.
 */
#include "viewer/ViewerPosition.h"

#include <algorithm>

namespace vorla {

const ViewerCollection* ViewerPosition::currentCollection() const {
    // Points into collections_, so it must not be kept across buildCollections, which replaces
    // that vector.
    return currentCollectionIndex_ ? &collections_[std::size_t(*currentCollectionIndex_)] : nullptr;
}

std::optional<PHAsset> ViewerPosition::shownPhoto() const {
    return photoAt(photos_, currentPhotoIndex_);
}

void ViewerPosition::setPhotos(QVector<PHAsset> photos, std::optional<qint64> index) {
    // The list is replaced first because the index is clamped against the new size.
    photos_ = std::move(photos);
    currentPhotoIndex_ = clampedPhotoIndex(index, photos_.size());
}

void ViewerPosition::setInitialCollectionIdentifier(const QString& identifier) {
    initialCollectionIdentifier_ = identifier;
}

void ViewerPosition::showAlone(const PHAsset& asset) {
    currentCollectionIndex_.reset();
    setPhotos({asset}, 0);
}

void ViewerPosition::buildCollections(const PHAsset& asset, const ViewerSources& sources) {
    // Copied out before the rebuild below replaces the collections it is read from.
    std::optional<QString> remembered;
    if (const ViewerCollection* current = currentCollection())
        remembered = current->identifier();
    if (initialCollectionIdentifier_) {
        remembered = initialCollectionIdentifier_;
        // Cleared once used, so the next rebuild goes by the current collection instead.
        initialCollectionIdentifier_.reset();
    }
    // Qualified because the member of the same name hides the free function.
    CollectionChoice choice = vorla::buildCollections(asset, sources, remembered);
    collections_ = std::move(choice.collections);
    currentCollectionIndex_ = choice.currentIndex;
}

bool ViewerPosition::loadPhotos(const PHAsset& asset, const ViewerSources& sources) {
    const ViewerCollection* current = currentCollection();
    if (!current) {
        // A photo in no collection is shown alone.
        setPhotos({asset}, 0);
        return false;
    }
    PhotoList list = vorla::loadPhotos(*current, asset, sources);
    setPhotos(std::move(list.photos), list.currentIndex);
    return true;
}

bool ViewerPosition::showInCollection(qint64 index, const PHAsset& asset,
                                      const ViewerSources& sources) {
    if (index < 0 || index >= qint64(collections_.size()))
        return false;
    currentCollectionIndex_ = index;
    return loadPhotos(asset, sources);
}

bool ViewerPosition::browse(qint64 step) {
    if (!currentPhotoIndex_)
        return false;
    // With five photos, index 4 and step 1 give 5, which is refused; a step of 0 counts as no
    // move.
    const qint64 next = *currentPhotoIndex_ + step;
    if (step == 0 || next < 0 || next >= photos_.size())
        return false;
    currentPhotoIndex_ = next;
    return true;
}

bool ViewerPosition::canBrowsePrevious() const {
    return currentPhotoIndex_ && *currentPhotoIndex_ > 0;
}

bool ViewerPosition::canBrowseNext() const {
    return currentPhotoIndex_ && !photos_.isEmpty() && *currentPhotoIndex_ < photos_.size() - 1;
}

bool ViewerPosition::removeShownPhoto(const PHAsset& asset) {
    const std::optional<PHAsset> shown = shownPhoto();
    // Compared by identifier, so a different PHAsset value for the same photo still matches.
    if (!shown || shown->localIdentifier() != asset.localIdentifier())
        return false;
    photos_.removeAt(*currentPhotoIndex_);
    // In the middle of the list the same index now names the following photo. Removing index 4 of
    // five leaves four photos, so that index has to be brought back to 3.
    currentPhotoIndex_ = clampedPhotoIndex(currentPhotoIndex_, photos_.size());
    return true;
}

void ViewerPosition::empty() {
    // The listed collections and the viewed asset stay; forgetViewedAsset clears the latter.
    photos_.clear();
    currentPhotoIndex_.reset();
    currentCollectionIndex_.reset();
}

std::optional<PHAsset> ViewerPosition::viewShownPhoto() {
    // Taken before the overwrite. When nothing is shown, the answer is the asset that is still
    // recorded.
    std::optional<PHAsset> before = currentlyViewedAsset_;
    if (std::optional<PHAsset> shown = shownPhoto())
        currentlyViewedAsset_ = std::move(shown);
    return before;
}

void ViewerPosition::forgetViewedAsset() {
    currentlyViewedAsset_.reset();
}

ViewerPosition::RefreshResult ViewerPosition::refresh(const ViewerSources& sources) {
    RefreshResult result;
    // A photo shown alone has no current collection and ends here.
    if (!currentCollectionIndex_ || !currentPhotoIndex_)
        return result;
    const std::optional<PHAsset> shown = shownPhoto();
    std::optional<ViewerCollection> refreshed;
    QVector<PHAsset> fresh;
    if (const ViewerCollection* current = currentCollection(); shown && current) {
        if (collectionStillContains(*current, *shown, sources)) {
            // This replaces the vector that current points into, so current is not used after it.
            buildCollections(*shown, sources);
            result.outcome = Refresh::kept;
            result.photosLoaded = loadPhotos(*shown, sources);
            return result;
        }
        // With no refreshed collection, fresh stays empty, and the case ends like a collection
        // without photos.
        refreshed = refreshedCollection(*current, sources);
        if (refreshed)
            fresh = vorla::loadPhotos(*refreshed, *shown, sources).photos;
    }
    // Past this check refreshed holds a value, since fresh is filled only from it; the comparison
    // further down relies on that.
    if (fresh.isEmpty()) {
        empty();
        result.outcome = Refresh::emptied;
        return result;
    }
    // The photo now at the old position, the new last one beyond the end.
    const qint64 at = std::min<qint64>(*currentPhotoIndex_, fresh.size() - 1);
    // Old index 4 with three photos left gives min(4, 2) = 2. The copy outlives the move of fresh
    // below.
    const PHAsset next = fresh[at];
    buildCollections(next, sources);
    result.outcome = Refresh::moved;
    // The rebuild keeps the collection by its identifier, and its photos
    // are those just read: they are not fetched again.
    if (const ViewerCollection* current = currentCollection();
        current && current->identifier() == refreshed->identifier()) {
        setPhotos(std::move(fresh), at);
        result.photosLoaded = true;
    } else {
        // Another collection became current, or none did; in the latter case the photo is shown
        // alone and photosLoaded stays false.
        result.photosLoaded = loadPhotos(next, sources);
    }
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
