#pragma once
// The grid's two searches over the image records, and the search collection
// that keeps their result. Main thread (the records are read while the
// library pass may write them, through their own locks only).
//
// - similarImageSearch: the query images that have a record, in their order,
//   then every other record's asset nearest first by the feature distance to
//   the nearest query record (SimilaritySorter::sort's rules: the first 50
//   values weighted by `weight`; candidates whose vector is shorter than a
//   full one come after the ranked ones, shorter query vectors are not used;
//   without a usable query the candidates stay in the order collected), at
//   most `maxResults` in all. Each record's vector is taken once under its
//   record's lock and held for the ranking, so a vector replaced meanwhile by
//   the feature pass or a map rebuild is never read while it goes; only the
//   places shown are put in order.
// - nearbyImageSearch: every record's asset with a capture location, by its
//   distance from the reference's location (ties: both dated, earliest
//   first; else the order collected), the reference moved to the front, the
//   first `maxResults`; nearbyImageInfos[i] belongs to photos[i]. Needs the
//   reference's location (callers fall back to the similar search).
// - runGridSearch: the nearby search when asked and the first query image
//   has a location, else the similar search; no query, no result.
// - searchResultCollection: the "Recently Searched" record of a result, its
//   enabled flag carried over from `previous` (true without one); none for
//   an empty result.

#include "model/ImageInfoStorage.h"
#include "platform/photos/PHAsset.h"

#include <QVector>

#include <memory>
#include <vector>

namespace vorla {

class SmartCollectionInfo;

struct NearbyImageInfo {
    PHAsset asset;
    // Metres from the reference image's capture location.
    double distance = 0;
};

struct GridSearchResult {
    QVector<PHAsset> photos;
    // Nearby searches only.
    std::vector<NearbyImageInfo> nearbyImageInfos;
    bool nearby = false;
};

inline constexpr qsizetype maxSearchResults = 120;

GridSearchResult similarImageSearch(const ImageInfoDictionary& records,
                                    const QVector<PHAsset>& queryAssets, float weight,
                                    qsizetype maxResults = maxSearchResults);
GridSearchResult nearbyImageSearch(const ImageInfoDictionary& records, const PHAsset& reference,
                                   qsizetype maxResults = maxSearchResults);
GridSearchResult runGridSearch(const ImageInfoDictionary& records,
                               const QVector<PHAsset>& initialAssets, bool searchNearby,
                               float weight, qsizetype maxResults = maxSearchResults);

// Stable: nearer first; equal distances by creation date where both have one.
void sortNearbyImageInfos(std::vector<NearbyImageInfo>& infos);

std::shared_ptr<SmartCollectionInfo> searchResultCollection(
    const QVector<PHAsset>& photos, const std::shared_ptr<SmartCollectionInfo>& previous);

// Keeps, in order, the photos that still have a record, and the nearby
// entries at the same places (when they were aligned).
void dropPhotosWithoutRecord(const ImageInfoDictionary& records, QVector<PHAsset>& photos,
                             std::vector<NearbyImageInfo>& nearbyImageInfos);

}  // namespace vorla
