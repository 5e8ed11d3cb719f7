#pragma once
// The viewer's model: which collections contain a photo, in which order they
// are listed and which one is current, and the photos of a collection in
// their display order. Plain functions on a snapshot of the shared records
// (ViewerSources), so that the screen, the refresh and the information
// dialog agree and the tests need no running program.
//
// Order of the collections: the photo's year first, then the albums by
// their titles in the desktop's standard order (embedded numbers by value),
// then the search collections in the order they were found. The order is a
// strict weak order (a year is never before another year), and the sort is
// stable, so albums with equal titles keep the order they were found in.
//
// A collection's identifier: the album's local identifier, the search
// collection's title, or the year as decimal text ("2019").
//
// Main thread (the fetches are synchronous); the functions keep no state.

#include "model/ImageInfoStorage.h"
#include "model/ImageSelectionStorage.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"

#include <QSet>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class AppDelegate;
class SmartCollectionInfo;
class YearInfo;

// One collection that contains the shown photo: exactly one of the first
// three is set.
class ViewerCollection {
  public:
    std::optional<PHAssetCollection> collection;
    std::shared_ptr<SmartCollectionInfo> smartCollection;
    std::shared_ptr<YearInfo> yearInfo;
    QString title;

    QString identifier() const;
    bool isFavoritesAlbum() const;
    // Equal titles make equal collections.
    friend bool operator==(const ViewerCollection& a, const ViewerCollection& b) {
        return a.title == b.title;
    }
};

// The order of the list: see the file's comment.
bool collectionLess(const ViewerCollection& a, const ViewerCollection& b);

// A title without its leading "yyyy-mm-dd " (first digit 1 to 9, one blank
// after it): "2019-07-14 Lake" shows as "Lake", "2019-07-14Lake" and
// "0999-01-01 Old" stay as they are.
QString displayTitle(const QString& title);

// What the model reads of the shared records; `hasDelegate` false (no
// application delegate) skips every record and the search collections.
struct ViewerSources {
    bool hasDelegate = false;
    CollectionInfoDictionary collectionInfos;
    YearInfoDictionary yearInfos;
    SmartCollectionInfoDictionary smartCollectionInfos;
    ImageInfoDictionary imageInfos;
    QSet<QString> localFavorites;

    // A snapshot of the delegate's records; none gives an empty one.
    static ViewerSources of(const AppDelegate* delegate);
};

struct CollectionChoice {
    std::vector<ViewerCollection> collections;
    // None when the photo is in no collection.
    std::optional<qint64> currentIndex;
};

// The collections that contain `asset`, sorted, with the current one: the
// one whose identifier is `remembered` (the last of equal ones), else the
// second entry (normally the first album after the year), else the only one.
CollectionChoice buildCollections(const PHAsset& asset, const ViewerSources& sources,
                                  const std::optional<QString>& remembered);

struct PhotoList {
    QVector<PHAsset> photos;
    // The position of the asset; none when it is not in the list, PHNotFound
    // when an album's fetch lacks it (clampedPhotoIndex makes that the last).
    std::optional<qint64> currentIndex;
};

// The index of the photo shown from a list of `count`: none for an empty
// list, otherwise `index` (0 when none or negative) limited to the last
// photo, so that the not-found position of an album's fetch shows the last
// photo.
std::optional<qint64> clampedPhotoIndex(std::optional<qint64> index, qsizetype count);

// The photo at `index`; none when the index is unset or outside the list.
std::optional<PHAsset> photoAt(const QVector<PHAsset>& photos, std::optional<qint64> index);

// The photos of `collection` in display order: an album by creation date
// (the favourites album with the program's own favourites merged in, each
// once, undated photos last), a year in its records' order, a search
// collection in its result order. Records without an asset are skipped.
PhotoList loadPhotos(const ViewerCollection& collection, const PHAsset& asset,
                     const ViewerSources& sources);

// Whether the collection still holds `asset`, the year looked up again in
// `sources` (a vanished year holds nothing), the search collection by its
// type (a replaced one is read anew, a removed one holds nothing).
bool collectionStillContains(const ViewerCollection& collection, const PHAsset& asset,
                             const ViewerSources& sources);

// The collection as it is now in `sources`: the year and the search
// collection looked up again by year and type; none when it is gone. An
// album is taken as it is.
std::optional<ViewerCollection> refreshedCollection(const ViewerCollection& collection,
                                                    const ViewerSources& sources);

// The order of the add-to-album list: by title (empty when absent) in the
// desktop's standard order, stable.
void sortCollectionInfosByTitle(std::vector<std::shared_ptr<CollectionInfo>>& records);

}  // namespace vorla
