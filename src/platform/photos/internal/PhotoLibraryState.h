#pragma once
// One immutable state of the library: its asset records in the library's
// order, its user albums, and whether access is granted. Everything else
// (smart, people and shared albums, their members) is derived from these on
// first use. A change makes a new state; PHChange keeps the states before
// and after. Safe to read from any thread once published.

#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHFetchQuery.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/internal/PhotoRecord.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vorla {

struct PhotoUserAlbum {
    QString localIdentifier;
    QString title;
    QStringList members;  // asset identifiers in the album's order
    qint64 createdMs = 0;
    bool operator==(const PhotoUserAlbum&) const = default;
};

struct PhotoLibraryContent {
    QVector<PhotoRecord> records;
    QVector<PhotoUserAlbum> albums;
    bool authorized = true;
    // The folder went away after it had been read (moved away, deleted,
    // unmounted): the library answers as denied and empty, forgetting
    // nothing, until a folder is at its path again.
    bool rootMissing = false;
    qint64 nowMs = 0;  // "recently added" is measured from here
    // Tests only (PHPhotoLibrary::setMyPhotoStreamForTesting), never saved:
    // the My Photo Stream album's members, and the assets that the all-assets
    // fetch and the smart albums leave out (photos only in the stream).
    std::optional<QStringList> myPhotoStream;
    QSet<QString> outsideLibrary;
};

class PhotoLibraryState {
  public:
    explicit PhotoLibraryState(PhotoLibraryContent content);

    const PhotoLibraryContent& content() const { return content_; }
    const PhotoRecord* record(const QString& assetIdentifier) const;
    // The state's own text of an asset identifier equal to `assetIdentifier`
    // (the one its record's asset holds), or null; found without reaching
    // the record.
    const QString* assetIdentifier(const QString& assetIdentifier) const;
    const PhotoUserAlbum* userAlbum(const QString& collectionIdentifier) const;

    PHFetchResult<PHAsset> fetchAssets(const PHFetchQuery& query) const;
    PHFetchResult<PHAssetCollection> fetchCollections(const PHFetchQuery& query) const;

    // A collection of this state with its members (indexes into records, in
    // the collection's order, hidden assets included); none when unknown.
    struct Collection {
        PHAssetCollection collection;
        QVector<int> members;
        // What a fetch of its assets without options gives: the members
        // that are not hidden (in the hidden album, those that are). Shared
        // by every such fetch of this state.
        QVector<PHAsset> shownAssets;
    };
    const Collection* collection(const QString& collectionIdentifier) const;
    // Whether the record is a member of the collection (by the collection's
    // rule; for user albums by the album's list).
    bool isMember(const Collection& collection, const PhotoRecord& record) const;

    // Works out the derived collections now instead of at the first fetch,
    // and the fetches of all assets that were made of `previous` (the state
    // this one follows, if any), so that the library's thread does it before
    // observers see the state; their first look at a change makes them.
    void derive(const PhotoLibraryState* previous) const;

    static QString smartAlbumIdentifier(PHAssetCollectionSubtype subtype);
    static QString peopleAlbumIdentifier(const QString& name);
    static QString sharedAlbumIdentifier(const QString& folderName);
    static QString myPhotoStreamIdentifier();

  private:
    // False for the test-only assets outside the library (see the content).
    bool inLibrary(const PhotoRecord& record) const;
    struct Derived {
        QVector<Collection> collections;
        QHash<QString, int> collectionIndex;
        QVector<int> creationOrder;
    };
    const Derived& derived() const;
    // The fetch of all assets with these options, kept for the next fetch
    // with the same options (a few sets of options at most).
    QVector<PHAsset> allAssets(const PHFetchOptions& options) const;
    QVector<PHAsset> filterAndSort(const QVector<int>& indexes, const PHFetchOptions& options,
                                   bool sourceFilter, bool hiddenOnly) const;

    PhotoLibraryContent content_;
    QHash<QString, int> indexById_;
    mutable std::once_flag derivedOnce_;
    mutable std::unique_ptr<Derived> derived_;
    mutable std::mutex allAssetsMutex_;
    mutable std::vector<std::pair<PHFetchOptions, QVector<PHAsset>>> allAssets_;  // guarded
};

}  // namespace vorla
