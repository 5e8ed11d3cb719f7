#include "grid/GridSearch.h"

#include "model/ImageInfo.h"
#include "model/SmartCollectionInfo.h"
#include "sorting/Prefetch.h"
#include "sorting/SSM.h"
#include "sorting/SimilarityRanking.h"

#include <algorithm>
#include <array>

namespace vorla {

namespace {

// Asks for the record's memory (its locks, asset and vector) before it is
// read.
void prefetchRecord(const ImageInfo* record) {
    const char* bytes = reinterpret_cast<const char*>(record);
    for (std::size_t offset = 0; offset < sizeof(ImageInfo); offset += 64)
        __builtin_prefetch(bytes + offset);
}

// visit(record) for every record of the dictionary, in its order. The
// records lie anywhere in memory: the one a few places ahead is asked for
// while this one is read, so that their misses overlap.
template <class Visit>
void forEachRecord(const ImageInfoDictionary& records, Visit&& visit) {
    constexpr int ahead = 6;
    auto next = records.cbegin();
    for (int i = 0; i < ahead && next != records.cend(); ++i, ++next) {
        if (*next)
            prefetchRecord(next->get());
    }
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (next != records.cend()) {
            if (*next)
                prefetchRecord(next->get());
            ++next;
        }
        if (*it)
            visit(**it);
    }
}

// The records of the query assets that have one, in the queries' order.
std::vector<std::shared_ptr<ImageInfo>> queryRecordsOf(const ImageInfoDictionary& records,
                                                       const QVector<PHAsset>& queryAssets) {
    std::vector<std::shared_ptr<ImageInfo>> queries;
    for (const PHAsset& asset : queryAssets) {
        if (auto it = records.constFind(asset.localIdentifier()); it != records.cend() && *it)
            queries.push_back(*it);
    }
    return queries;
}

// The query images lead the result, at most `maxResults` of them.
void showQueries(const std::vector<std::shared_ptr<ImageInfo>>& queries, qsizetype maxResults,
                 QVector<PHAsset>& photos) {
    for (const auto& record : queries) {
        if (photos.size() >= maxResults)
            break;
        if (auto asset = record->asset())
            photos.append(*asset);
    }
}

// The query records by address, for a binary search. The dictionary keeps
// each record under its asset's identifier, so the query assets' records are
// the ones found under theirs: a candidate is told apart by its record,
// without a look at its asset's identifier (which would cost two more reads
// from memory for each record).
std::vector<const ImageInfo*> sortedRecordsOf(
    const std::vector<std::shared_ptr<ImageInfo>>& queries) {
    std::vector<const ImageInfo*> sorted;
    sorted.reserve(queries.size());
    for (const auto& record : queries)
        sorted.push_back(record.get());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The query records' full vectors, held while the distances read them;
// shorter query vectors are not used.
struct QueryVectors {
    std::vector<SharedFeatures> held;
    std::vector<SimilarityReference> references;
};

QueryVectors queryVectorsOf(const std::vector<std::shared_ptr<ImageInfo>>& queries) {
    constexpr size_t length = SSM::featureVectorLength;
    QueryVectors vectors;
    for (const auto& record : queries) {
        SharedFeatures features = record->sharedFeatures();
        if (features.size() < length)
            continue;
        vectors.references.push_back({features.data(), static_cast<int32_t>(length)});
        vectors.held.push_back(std::move(features));
    }
    return vectors;
}

// The nearest `places` of the candidates offered, by their distance to the
// nearest query vector.
//
// The feature pass and the map rebuild may give a record a new vector at any
// time, and the main thread must not wait for the library-processing
// semaphore. A vector never changes once a record has it, so each record's
// vector is taken once, under the record's lock, and read while it is held:
// a group of candidates gets its distances as soon as it has its vectors,
// still in the cache, and then lets them go.
class CandidateRanking {
  public:
    CandidateRanking(const QueryVectors& queries, float weight, size_t places)
        : queries_(queries), weight_(weight), nearest_(places) {}

    // The candidate numbered `place`, with its full vector.
    void offer(uint32_t place, SharedFeatures features) {
        group_[grouped_] = {static_cast<int32_t>(place), features.data(),
                            static_cast<int32_t>(SSM::featureVectorLength), 0.0f};
        // The group's distances read it once the group is full: the reads of
        // a group's vectors overlap instead of waiting.
        prefetchRow(features.data(), static_cast<int>(SSM::featureVectorLength));
        held_[grouped_] = std::move(features);
        if (++grouped_ == groupSize)
            measureGroup();
    }

    // The places of the nearest candidates, nearest first.
    std::vector<uint32_t> nearestPlaces() {
        if (grouped_ > 0)
            measureGroup();
        return nearest_.inOrder();
    }

  private:
    static constexpr size_t groupSize = 64;

    void measureGroup() {
        similarityDistances(group_.data(), static_cast<int>(grouped_), queries_.references.data(),
                            static_cast<int>(queries_.references.size()), SSM::descriptorLength,
                            weight_);
        for (size_t i = 0; i < grouped_; ++i) {
            nearest_.offer(group_[i].distance, static_cast<uint32_t>(group_[i].id));
            held_[i] = SharedFeatures();
        }
        grouped_ = 0;
    }

    const QueryVectors& queries_;
    const float weight_;
    NearestPlaces nearest_;
    std::array<SimilarityPlace, groupSize> group_;
    std::array<SharedFeatures, groupSize> held_;
    size_t grouped_ = 0;
};

// Every record that may follow the queries (not a query's own, with an
// asset), in the dictionary's order: those with a full vector, numbered by
// their place in `full` and offered to `ranking` when there is one, and
// those with a shorter one.
struct Candidates {
    std::vector<const ImageInfo*> full;
    std::vector<const ImageInfo*> shortOnes;
};

Candidates collectCandidates(const ImageInfoDictionary& records,
                             const std::vector<const ImageInfo*>& excluded,
                             CandidateRanking* ranking) {
    Candidates candidates;
    candidates.full.reserve(static_cast<size_t>(records.size()));
    forEachRecord(records, [&](const ImageInfo& record) {
        if (std::binary_search(excluded.begin(), excluded.end(), &record) ||
            !record.readAsset(
                [](const std::optional<PHAsset>& asset) { return asset.has_value(); }))
            return;
        SharedFeatures features = record.sharedFeatures();
        if (features.size() < SSM::featureVectorLength) {
            candidates.shortOnes.push_back(&record);
            return;
        }
        if (ranking)
            ranking->offer(static_cast<uint32_t>(candidates.full.size()), std::move(features));
        candidates.full.push_back(&record);
    });
    return candidates;
}

// A record keeps its asset once it has one (the pass gives it a newer form
// of the same asset), so each candidate still has one when it is shown.
void show(const ImageInfo* record, QVector<PHAsset>& photos) {
    if (auto asset = record->asset())
        photos.append(std::move(*asset));
}

void showUpTo(const std::vector<const ImageInfo*>& shown, qsizetype maxResults,
              QVector<PHAsset>& photos) {
    for (const ImageInfo* record : shown) {
        if (photos.size() >= maxResults)
            return;
        show(record, photos);
    }
}

}  // namespace

GridSearchResult similarImageSearch(const ImageInfoDictionary& records,
                                    const QVector<PHAsset>& queryAssets, float weight,
                                    qsizetype maxResults) {
    GridSearchResult result;
    const std::vector<std::shared_ptr<ImageInfo>> queries = queryRecordsOf(records, queryAssets);
    showQueries(queries, maxResults, result.photos);
    const QueryVectors vectors = queryVectorsOf(queries);
    const bool ranked = !vectors.references.empty();
    // Only as many places are put in order as the grid shows after the
    // queries; without a usable query the candidates keep the order collected.
    const qsizetype wanted = std::max<qsizetype>(0, maxResults - result.photos.size());
    CandidateRanking ranking(vectors, weight, ranked ? static_cast<size_t>(wanted) : 0);
    const Candidates candidates =
        collectCandidates(records, sortedRecordsOf(queries), ranked ? &ranking : nullptr);

    if (ranked) {
        for (const uint32_t place : ranking.nearestPlaces())
            show(candidates.full[place], result.photos);
        // Fewer candidates than places to show: the short ones follow.
        if (candidates.full.size() >= static_cast<size_t>(wanted))
            return result;
    } else {
        showUpTo(candidates.full, maxResults, result.photos);
    }
    showUpTo(candidates.shortOnes, maxResults, result.photos);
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
    // The distance of every record with a located asset, read under the
    // record's lock; only the assets that may be shown are copied.
    struct Located {
        const ImageInfo* record;
        double distance;
    };
    std::vector<Located> located;
    located.reserve(static_cast<size_t>(records.size()));
    // The dictionary keeps each record under its asset's identifier.
    const ImageInfo* referenceRecord = records.value(reference.localIdentifier()).get();
    std::optional<Located> self;
    forEachRecord(records, [&](const ImageInfo& record) {
        const std::optional<double> distance =
            record.readAsset([&](const std::optional<PHAsset>& asset) -> std::optional<double> {
                if (!asset || !asset->location())
                    return std::nullopt;
                return asset->location()->distance(origin);
            });
        if (!distance)
            return;
        located.push_back({&record, *distance});
        if (!self && &record == referenceRecord)
            self = located.back();
    });
    const auto limit = static_cast<size_t>(std::max<qsizetype>(0, maxResults));
    if (located.size() > limit && limit > 0) {
        // Only the first `limit` of the stable order are shown: every entry
        // up to the limit-th smallest distance, in the order collected, is
        // all the stable sort needs to see.
        std::vector<double> distances(located.size());
        std::transform(located.begin(), located.end(), distances.begin(),
                       [](const Located& entry) { return entry.distance; });
        std::nth_element(distances.begin(),
                         distances.begin() + static_cast<std::ptrdiff_t>(limit - 1),
                         distances.end());
        const double threshold = distances[limit - 1];
        std::erase_if(located,
                      [threshold](const Located& entry) { return !(entry.distance <= threshold); });
    }
    // A record keeps its asset once it has one (the pass gives it a newer
    // form of the same asset).
    const auto infoOf = [](const Located& entry) -> std::optional<NearbyImageInfo> {
        std::optional<PHAsset> asset = entry.record->asset();
        if (!asset)
            return std::nullopt;
        return NearbyImageInfo{std::move(*asset), entry.distance};
    };
    std::vector<NearbyImageInfo> infos;
    infos.reserve(located.size());
    for (const Located& entry : located) {
        if (auto info = infoOf(entry))
            infos.push_back(std::move(*info));
    }
    sortNearbyImageInfos(infos);
    // The reference leads even when other images share its place.
    const auto found = std::find_if(infos.begin(), infos.end(), [&](const NearbyImageInfo& info) {
        return info.asset.localIdentifier() == reference.localIdentifier();
    });
    if (found != infos.end()) {
        std::iter_swap(infos.begin(), found);
    } else if (self && !infos.empty()) {
        if (auto info = infoOf(*self))
            infos.front() = std::move(*info);
    }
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
