/*
 * Works out how a fetch result differs after a library change. Both changeDetails overloads first
 * rule out queries of the wrong kind and changes that cannot matter, then run the result's own
 * query again on the after state and pass both results to diff, with a test for objects that
 * stayed but changed. A reset skips the comparison and delivers the new result whole. The caller's
 * result serves as the before side, so it should date from the state before this change.
 */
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

// Copies of one object share its data: comparing where it lies spares
// reading both identifiers, which for a large result is most of the diff.
template <class T>
bool sameIdentifier(const T& a, const T& b) {
    return &a.data() == &b.data() || a.localIdentifier() == b.localIdentifier();
}

// Returns none when both results hold the same objects in the same order and isChanged is false
// for each. For A B C D becoming A C B D, head and tail are 1 and only B and C are looked up.
template <class T, class Changed>
std::optional<PHFetchResultChangeDetails<T>> diff(const PHFetchResult<T>& before,
                                                  PHFetchResult<T> after, Changed isChanged) {
    // A change of a few objects leaves the rest where they were: the common
    // head and tail (same identifiers in the same places) are compared in
    // place, and only what lies between them is looked up. Identifiers are
    // unique in a result, so nothing of the middle is in the head or tail.
    const QVector<T>& a = before.objects();
    const QVector<T>& b = after.objects();
    const qsizetype n = a.size(), m = b.size();
    qsizetype head = 0;
    while (head < n && head < m && sameIdentifier(a[head], b[head]))
        ++head;
    qsizetype tail = 0;
    // Subtracting head keeps the tail from counting objects twice. For two equal lists of three,
    // head is 3 and the tail must stay 0, or the middle would get a negative size.
    while (tail < n - head && tail < m - head && sameIdentifier(a[n - 1 - tail], b[m - 1 - tail]))
        ++tail;

    QHash<QString, qsizetype> middleBefore, middleAfter;
    middleBefore.reserve(n - head - tail);
    middleAfter.reserve(m - head - tail);
    for (qsizetype i = head; i < n - tail; ++i)
        middleBefore.insert(a[i].localIdentifier(), i);
    for (qsizetype j = head; j < m - tail; ++j)
        middleAfter.insert(b[j].localIdentifier(), j);

    PHFetchResultChangeDetails<T> details;
    for (qsizetype i = head; i < n - tail; ++i)
        if (!middleAfter.contains(a[i].localIdentifier()))
            details.removedObjects.push_back(a[i]);
    // Positions are absolute, so an insertion or removal ahead of an object also counts as a move.
    // That does no harm: the flag only decides the outcome when the three lists are empty. In A B
    // C D to A C B D, C was at 2 and is now at 1, so details are returned with empty lists.
    bool moved = false;
    // Runs over the head and tail too: an object in its old place may still have changed. Inserted
    // objects skip the isChanged test, so none is listed twice.
    for (qsizetype j = 0; j < m; ++j) {
        const T& object = b[j];
        if (j >= head && j < m - tail) {
            auto old = middleBefore.constFind(object.localIdentifier());
            if (old == middleBefore.constEnd()) {
                details.insertedObjects.push_back(object);
                continue;
            }
            moved = moved || *old != j;
        }
        if (isChanged(object))
            details.changedObjects.push_back(object);
    }
    const bool nothing = details.removedObjects.isEmpty() && details.insertedObjects.isEmpty() &&
                         details.changedObjects.isEmpty();
    if (nothing && !moved && n == m)
        return std::nullopt;
    details.fetchResultBeforeChanges = before;
    // b refers into after, so the move has to wait until the loops are done.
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
    // After a reset details are returned even if the new result happens to be equal.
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
    // With no asset touched, only an edit of the very album this query reads can alter the result.
    if (!assetsTouched && !changes_->touchedAlbums.contains(query.collectionIdentifier))
        return std::nullopt;
    // sourceChangedAssets make the query run again but do not mark an object as changed; such an
    // asset shows up only if it entered, left or moved in the result.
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
        // Without both versions there is nothing to compare, so the collection is reported as
        // changed.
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
        // The key asset is the first member that is not hidden; the identifier is empty when there
        // is none.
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
        // The same key asset counts as well when its own data changed.
        if (oldKey != newKey || changes_->changedAssets.contains(newKey))
            return true;
        // An asset without a record in the given state is no member there. Inserted assets are
        // therefore looked up in the after state and removed ones in the before state.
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
        // An edited asset counts only if it entered or left the collection. A photo that becomes a
        // member of a smart album through its edit gives false before and true after, so that
        // album changed; an edit to a photo that stays a member and is not the key asset does not.
        for (const QSet<QString>* ids : {&changes_->changedAssets, &changes_->sourceChangedAssets})
            for (const QString& assetId : *ids)
                if (memberIn(*before_, *old, assetId) != memberIn(*after_, *now, assetId))
                    return true;
        return false;
    };
    return diff(fetchResult, after_->fetchCollections(query), isChanged);
}

}  // namespace vorla
