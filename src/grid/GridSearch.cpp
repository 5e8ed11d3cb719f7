#include "grid/GridSearch.h"

#include "model/ImageInfo.h"
#include "model/SmartCollectionInfo.h"
#include "sorting/SSM.h"
#include "sorting/SimilarityRanking.h"

#include <QSet>

#include <algorithm>

namespace vorla {

GridSearchResult similarImageSearch(const ImageInfoDictionary& records,
                                    const QVector<PHAsset>& queryAssets, float weight,
                                    qsizetype maxResults) {
    GridSearchResult result;
    const size_t length = SSM::featureVectorLength;

    QSet<QString> queryIds;
    std::vector<std::shared_ptr<ImageInfo>> queryRecords;
    for (const PHAsset& asset : queryAssets) {
        queryIds.insert(asset.localIdentifier());
        if (auto it = records.constFind(asset.localIdentifier()); it != records.cend() && *it)
            queryRecords.push_back(*it);
    }
    for (const auto& record : queryRecords) {
        if (result.photos.size() >= maxResults)
            break;
        if (auto asset = record->asset())
            result.photos.append(*asset);
    }

    // The feature pass and the map rebuild may replace a vector at any time,
    // and the main thread must not wait for the library-processing
    // semaphore: each vector is copied under its record's own lock, and the
    // ranking reads the copies only.
    std::vector<PHAsset> candidates;
    candidates.reserve(static_cast<size_t>(records.size()));
    std::vector<float> buffer;
    buffer.reserve(static_cast<size_t>(records.size()) * length);
    std::vector<PHAsset> shortOnes;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const std::shared_ptr<ImageInfo>& record = *it;
        if (!record)
            continue;
        std::optional<PHAsset> asset = record->asset();
        if (!asset || queryIds.contains(asset->localIdentifier()))
            continue;
        if (!record->appendFeatures(buffer, length)) {
            shortOnes.push_back(*asset);
            continue;
        }
        candidates.push_back(*asset);
    }
    std::vector<float> referenceBuffer;
    for (const auto& record : queryRecords)
        record->appendFeatures(referenceBuffer, length);
    const size_t referenceCount = referenceBuffer.size() / length;

    std::vector<SimilarityPlace> places(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        places[i] = {static_cast<int32_t>(i), buffer.data() + i * length,
                     static_cast<int32_t>(length), 0.0f};
    if (referenceCount > 0 && !places.empty()) {
        std::vector<SimilarityReference> references(referenceCount);
        for (size_t r = 0; r < referenceCount; ++r)
            references[r] = {referenceBuffer.data() + r * length, static_cast<int32_t>(length)};
        sortBySimilarity(places.data(), static_cast<int>(places.size()), references.data(),
                         static_cast<int>(references.size()), SSM::descriptorLength, 0, weight);
    }
    for (const SimilarityPlace& place : places) {
        if (result.photos.size() >= maxResults)
            return result;
        result.photos.append(candidates[static_cast<size_t>(place.id)]);
    }
    for (const PHAsset& asset : shortOnes) {
        if (result.photos.size() >= maxResults)
            break;
        result.photos.append(asset);
    }
    return result;
}

void sortNearbyImageInfos(std::vector<NearbyImageInfo>& infos) {
    std::stable_sort(infos.begin(), infos.end(),
                     [](const NearbyImageInfo& a, const NearbyImageInfo& b) {
                         if (a.distance != b.distance)
                             return a.distance < b.distance;
                         const auto& da = a.asset.creationDate();
                         const auto& db = b.asset.creationDate();
                         return da && db && *da < *db;
                     });
}

GridSearchResult nearbyImageSearch(const ImageInfoDictionary& records, const PHAsset& reference,
                                   qsizetype maxResults) {
    GridSearchResult result;
    result.nearby = true;
    if (!reference.location())
        return result;
    const GeoLocation origin = *reference.location();
    std::vector<NearbyImageInfo> infos;
    infos.reserve(static_cast<size_t>(records.size()));
    std::optional<NearbyImageInfo> self;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (!*it)
            continue;
        std::optional<PHAsset> asset = (*it)->asset();
        if (!asset || !asset->location())
            continue;
        infos.push_back({*asset, asset->location()->distance(origin)});
        if (!self && asset->localIdentifier() == reference.localIdentifier())
            self = infos.back();
    }
    const auto limit = static_cast<size_t>(std::max<qsizetype>(0, maxResults));
    if (infos.size() > limit && limit > 0) {
        // Only the first `limit` of the stable order are shown: every entry
        // up to the limit-th smallest distance, in the order collected, is
        // all the stable sort needs to see.
        std::vector<double> distances(infos.size());
        std::transform(infos.begin(), infos.end(), distances.begin(),
                       [](const NearbyImageInfo& info) { return info.distance; });
        std::nth_element(distances.begin(),
                         distances.begin() + static_cast<std::ptrdiff_t>(limit - 1),
                         distances.end());
        const double threshold = distances[limit - 1];
        std::vector<NearbyImageInfo> nearest;
        for (NearbyImageInfo& info : infos)
            if (info.distance <= threshold)
                nearest.push_back(std::move(info));
        infos = std::move(nearest);
    }
    sortNearbyImageInfos(infos);
    // The reference leads even when other images share its place.
    const auto found = std::find_if(infos.begin(), infos.end(), [&](const NearbyImageInfo& info) {
        return info.asset.localIdentifier() == reference.localIdentifier();
    });
    if (found != infos.end())
        std::iter_swap(infos.begin(), found);
    else if (self && !infos.empty())
        infos.front() = *self;
    if (infos.size() > limit)
        infos.resize(limit);
    for (const NearbyImageInfo& info : infos)
        result.photos.append(info.asset);
    result.nearbyImageInfos = std::move(infos);
    return result;
}

GridSearchResult runGridSearch(const ImageInfoDictionary& records,
                               const QVector<PHAsset>& initialAssets, bool searchNearby,
                               float weight, qsizetype maxResults) {
    if (initialAssets.isEmpty())
        return {};
    if (searchNearby && initialAssets.front().location())
        return nearbyImageSearch(records, initialAssets.front(), maxResults);
    return similarImageSearch(records, initialAssets, weight, maxResults);
}

std::shared_ptr<SmartCollectionInfo> searchResultCollection(
    const QVector<PHAsset>& photos, const std::shared_ptr<SmartCollectionInfo>& previous) {
    if (photos.isEmpty())
        return nullptr;
    auto collection =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 1);
    collection->setEnabled(previous ? previous->isEnabled() : true);
    QStringList ids;
    ids.reserve(photos.size());
    for (const PHAsset& asset : photos)
        ids.append(asset.localIdentifier());
    collection->setPhotos(ids);
    collection->setKeyAssetLocalizedIdentifier(ids.front());
    return collection;
}

void dropPhotosWithoutRecord(const ImageInfoDictionary& records, QVector<PHAsset>& photos,
                             std::vector<NearbyImageInfo>& nearbyImageInfos) {
    const bool aligned = nearbyImageInfos.size() == static_cast<size_t>(photos.size());
    QVector<PHAsset> kept;
    std::vector<NearbyImageInfo> keptInfos;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (!records.contains(photos[i].localIdentifier()))
            continue;
        kept.append(photos[i]);
        if (aligned)
            keptInfos.push_back(nearbyImageInfos[static_cast<size_t>(i)]);
    }
    photos = std::move(kept);
    nearbyImageInfos = aligned ? std::move(keptInfos) : std::vector<NearbyImageInfo>();
}

}  // namespace vorla
