/*
 * Builds one list of at most maxResults photos in three runs: the query photos, the other photos
 * sorted by similarity to them, and last those whose features could not be appended. The vectors
 * lie end to end in a flat buffer, and each place given to the sort holds an index and a pointer
 * into it. The buffer must be full before a pointer is taken, since growing it may move the data;
 * hence the separate passes.
 */
#pragma once
// The similar-image search as it was before it ranked only the places it
// shows: every vector copied under its record's lock into one buffer, every
// candidate put in order. The tests compare the search with it; the grid's
// benchmark times it beside the search. Main thread, as the search.

#include "grid/GridSearch.h"
#include "model/ImageInfo.h"
#include "sorting/SSM.h"
#include "sorting/SimilarityRanking.h"

#include <QSet>

#include <memory>
#include <vector>

namespace vorla {

inline QVector<PHAsset> searchRankingEveryPlace(const ImageInfoDictionary& records,
                                                const QVector<PHAsset>& queryAssets, float weight,
                                                qsizetype maxResults) {
    QVector<PHAsset> photos;
    const size_t length = SSM::featureVectorLength;
    QSet<QString> queryIds;
    std::vector<std::shared_ptr<ImageInfo>> queryRecords;
    for (const PHAsset& asset : queryAssets) {
        queryIds.insert(asset.localIdentifier());
        if (auto it = records.constFind(asset.localIdentifier()); it != records.cend() && *it)
            queryRecords.push_back(*it);
    }
    // A query record without an asset is not listed, but its features still serve as a reference
    // below.
    for (const auto& record : queryRecords)
        if (photos.size() < maxResults && record->asset())
            photos.append(*record->asset());
    std::vector<PHAsset> candidates;
    std::vector<float> buffer;
    std::vector<PHAsset> shortOnes;
    for (const auto& record : records) {
        std::optional<PHAsset> asset = record->asset();
        if (!asset || queryIds.contains(asset->localIdentifier()))
            continue;
        // Candidate i must own the floats from i * length on, so a refused record may leave
        // nothing in the buffer.
        if (record->appendFeatures(buffer, length))
            candidates.push_back(*asset);
        else
            shortOnes.push_back(*asset);
    }
    std::vector<float> referenceBuffer;
    for (const auto& record : queryRecords)
        record->appendFeatures(referenceBuffer, length);
    std::vector<SimilarityPlace> places(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        places[i] = {static_cast<int32_t>(i), buffer.data() + i * length,
                     static_cast<int32_t>(length), 0.0f};
    std::vector<SimilarityReference> references;
    for (size_t r = 0; r < referenceBuffer.size() / length; ++r)
        references.push_back({referenceBuffer.data() + r * length, static_cast<int32_t>(length)});
    // Without references the candidates keep the order in which the records were walked.
    if (!references.empty() && !places.empty())
        sortBySimilarity(places.data(), static_cast<int>(places.size()), references.data(),
                         static_cast<int>(references.size()), SSM::descriptorLength, 0, weight);
    // Sorting moves the places but not the candidates, so the id leads back to the photo.
    for (const SimilarityPlace& place : places)
        if (photos.size() < maxResults)
            photos.append(candidates[static_cast<size_t>(place.id)]);
    for (const PHAsset& asset : shortOnes)
        if (photos.size() < maxResults)
            photos.append(asset);
    return photos;
}

}  // namespace vorla
