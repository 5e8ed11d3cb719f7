#include "platform/photos/PHChange.h"

#include "platform/photos/internal/PhotoChangeSet.h"
#include "platform/photos/internal/PhotoLibraryState.h"

namespace vorla {

namespace {

bool isAssetQuery(PHFetchQuery::Kind kind) {
    return kind == PHFetchQuery::Kind::allAssets ||
           kind == PHFetchQuery::Kind::assetsInCollection ||
           kind == PHFetchQuery::Kind::keyAssetsInCollection ||
           kind == PHFetchQuery::Kind::assetsWithIdentifiers;
}

template <class T>
bool sameOrder(const PHFetchResult<T>& a, const PHFetchResult<T>& b) {
    if (a.count() != b.count())
        return false;
    for (qint64 i = 0; i < a.count(); ++i)
        if (a[i].localIdentifier() != b[i].localIdentifier())
            return false;
    return true;
}

template <class T, class Changed>
std::optional<PHFetchResultChangeDetails<T>> diff(const PHFetchResult<T>& before,
                                                  PHFetchResult<T> after, Changed isChanged) {
    PHFetchResultChangeDetails<T> details;
    for (const T& object : before)
        if (!after.contains(object))
            details.removedObjects.push_back(object);
    for (const T& object : after) {
        if (!before.contains(object))
            details.insertedObjects.push_back(object);
        else if (isChanged(object))
            details.changedObjects.push_back(object);
    }
    const bool nothing = details.removedObjects.isEmpty() && details.insertedObjects.isEmpty() &&
                         details.changedObjects.isEmpty();
    if (nothing && sameOrder(before, after))
        return std::nullopt;
    details.fetchResultBeforeChanges = before;
    details.fetchResultAfterChanges = std::move(after);
    return details;
}

}  // namespace

PHChange::PHChange(std::shared_ptr<const PhotoLibraryState> before,
                   std::shared_ptr<const PhotoLibraryState> after,
                   std::shared_ptr<const PhotoChangeSet> changes)
    : before_(std::move(before)), after_(std::move(after)), changes_(std::move(changes)) {}

bool PHChange::isReset() const {
    return changes_->reset;
}

std::optional<PHFetchResultChangeDetails<PHAsset>> PHChange::changeDetails(
    const PHFetchResult<PHAsset>& fetchResult) const {
    const PHFetchQuery& query = fetchResult.query();
    if (!isAssetQuery(query.kind))
        return std::nullopt;
    if (changes_->reset) {
        PHFetchResultChangeDetails<PHAsset> details;
        details.fetchResultBeforeChanges = fetchResult;
        details.fetchResultAfterChanges = after_->fetchAssets(query);
        details.hasIncrementalChanges = false;
        return details;
    }
    const bool assetsTouched =
        !changes_->insertedAssets.isEmpty() || !changes_->removedAssets.isEmpty() ||
        !changes_->changedAssets.isEmpty() || !changes_->sourceChangedAssets.isEmpty();
    if (!assetsTouched && !changes_->touchedAlbums.contains(query.collectionIdentifier))
        return std::nullopt;
    return diff(fetchResult, after_->fetchAssets(query), [&](const PHAsset& asset) {
        return changes_->changedAssets.contains(asset.localIdentifier());
    });
}

std::optional<PHFetchResultChangeDetails<PHAssetCollection>> PHChange::changeDetails(
    const PHFetchResult<PHAssetCollection>& fetchResult) const {
    const PHFetchQuery& query = fetchResult.query();
    if (query.kind == PHFetchQuery::Kind::none || isAssetQuery(query.kind))
        return std::nullopt;
    if (changes_->reset) {
        PHFetchResultChangeDetails<PHAssetCollection> details;
        details.fetchResultBeforeChanges = fetchResult;
        details.fetchResultAfterChanges = after_->fetchCollections(query);
        details.hasIncrementalChanges = false;
        return details;
    }
    if (changes_->isEmpty())
        return std::nullopt;

    // A collection changed when its title, its members or its key asset did.
    auto isChanged = [&](const PHAssetCollection& collection) {
        const QString& id = collection.localIdentifier();
        const PhotoLibraryState::Collection* old = before_->collection(id);
        const PhotoLibraryState::Collection* now = after_->collection(id);
        if (!old || !now)
            return true;
        if (old->collection.localizedTitle() != now->collection.localizedTitle())
            return true;
        if (changes_->touchedAlbums.contains(id)) {
            const PhotoUserAlbum* a = before_->userAlbum(id);
            const PhotoUserAlbum* b = after_->userAlbum(id);
            if (!a || !b || a->members != b->members)
                return true;
        }
        auto firstId = [](const PhotoLibraryState& state, const PhotoLibraryState::Collection& c) {
            for (int m : c.members) {
                const PHAsset& asset = state.content().records[m].asset;
                if (!asset.isHidden())
                    return asset.localIdentifier();
            }
            return QString();
        };
        const QString oldKey = firstId(*before_, *old);
        const QString newKey = firstId(*after_, *now);
        if (oldKey != newKey || changes_->changedAssets.contains(newKey))
            return true;
        auto memberIn = [&](const PhotoLibraryState& state, const PhotoLibraryState::Collection& c,
                            const QString& assetId) {
            const PhotoRecord* r = state.record(assetId);
            return r && state.isMember(c, *r);
        };
        for (const QString& assetId : changes_->insertedAssets)
            if (memberIn(*after_, *now, assetId))
                return true;
        for (const QString& assetId : changes_->removedAssets)
            if (memberIn(*before_, *old, assetId))
                return true;
        for (const QSet<QString>* ids : {&changes_->changedAssets, &changes_->sourceChangedAssets})
            for (const QString& assetId : *ids)
                if (memberIn(*before_, *old, assetId) != memberIn(*after_, *now, assetId))
                    return true;
        return false;
    };
    return diff(fetchResult, after_->fetchCollections(query), isChanged);
}

}  // namespace vorla
