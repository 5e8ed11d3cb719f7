// The grid's searches over image records made in memory: the similar-image
// ranking against SimilaritySorter::sort and against the search that put
// every place in order, the nearby order, the result collection, the
// alignment after a library change, and a vector replaced by another thread
// while a search holds it.
#include "grid/GridSearch.h"
#include "model/ImageInfo.h"
#include "model/SmartCollectionInfo.h"
#include "sorting/SSM.h"
#include "sorting/SimilarityArray.h"
#include "sorting/SimilaritySorter.h"

#include "GridTestSupport.h"
#include "SearchRankingEveryPlace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace vorla {
namespace {

using gridtest::day;
using gridtest::makeAsset;

// The result depends only on seed and length, so two records given the same seed hold equal
// vectors and tie exactly, which the tie tests rely on. The factor runs from 1 to 7 with seed % 7:
// seed 8 gives a sine scaled by 2, so vectors differ in size as well as in phase.
std::vector<float> vectorFor(int seed, size_t length = SSM::featureVectorLength) {
    std::vector<float> v(length);
    for (size_t i = 0; i < length; ++i)
        v[i] = std::sin(static_cast<float>(seed) * 0.37f + static_cast<float>(i) * 0.11f) *
               (1.0f + static_cast<float>(seed % 7));
    return v;
}

// Both containers share ownership of the same records: the dictionary is what the searches take,
// while inOrder lets a test reach a record by the number it was added under. A record put only
// into the dictionary leaves those numbers undisturbed.
struct Library {
    ImageInfoDictionary records;
    std::vector<std::shared_ptr<ImageInfo>> inOrder;

    // The vector is set before the record goes into either container. An empty vector is allowed
    // and stands for a record without computed features.
    std::shared_ptr<ImageInfo> add(const PHAsset& asset, std::vector<float> features) {
        auto record = std::make_shared<ImageInfo>(asset, asset.creationDate(), std::nullopt);
        record->setFeatures(std::move(features));
        records.insert(asset.localIdentifier(), record);
        inOrder.push_back(record);
        return record;
    }
};

// Keeps the order of the assets, so comparing two of these lists checks the ranking and not just
// which photos were found.
QStringList idsOf(const QVector<PHAsset>& assets) {
    QStringList ids;
    for (const PHAsset& asset : assets)
        ids << asset.localIdentifier();
    return ids;
}

TEST(GridSimilarSearch, QueryFirstInTheirOrderThenTheNearestAsTheSorterRanks) {
    Library library;
    for (int i = 0; i < 130; ++i)
        library.add(makeAsset(QStringLiteral("p%1").arg(i), day(i)), vectorFor(i));
    // Short vectors (never computed) are ranked after the others.
    library.add(makeAsset(QStringLiteral("short")), vectorFor(999, 10));
    // The numbers are neither ascending nor in the order added, so the check on the first three
    // results shows that the order of the query itself is kept.
    const QVector<PHAsset> query = {*library.inOrder[40]->asset(), *library.inOrder[5]->asset(),
                                    *library.inOrder[77]->asset()};
    const GridSearchResult result = similarImageSearch(library.records, query, 2.0f);
    ASSERT_EQ(result.photos.size(), 120);
    EXPECT_FALSE(result.nearby);
    EXPECT_EQ(idsOf(result.photos.mid(0, 3)), QStringList({"p40", "p5", "p77"}));

    // The expected ranking is built by hand: the query photos become the references and are left
    // out of the places, because the search shows them first and must not list them again. The
    // weight has to equal the 2.0 passed to the search.
    SimilarityArray array;
    array.firstDimensionsWeight = 2.0f;
    for (const auto& record : library.inOrder)
        if (!query.contains(*record->asset()))
            array.places.push_back(record);
    for (const PHAsset& asset : query)
        array.references.push_back(library.records.value(asset.localIdentifier()));
    SimilaritySorter::sort(array, 0);
    QStringList expected;
    // 117 is the 120 results less the three query photos. With 127 full vectors left to rank, the
    // list is filled before the short one could appear.
    for (size_t i = 0; i < 117; ++i)
        expected
            << std::static_pointer_cast<ImageInfo>(array.places[i])->asset()->localIdentifier();
    EXPECT_EQ(idsOf(result.photos.mid(3)), expected);
}

// Compares the search with searchRankingEveryPlace on data full of awkward cases. Whole id lists
// are compared, so photos at equal distance must also come out in the same order, not merely be
// the same set.
TEST(GridSimilarSearch, ShowsWhatRankingEveryPlaceShowedWithTiesShortVectorsAndNaNs) {
    Library library;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 1500; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        std::vector<float> v = vectorFor(i);
        if (i % 5 != 0)
            v = vectorFor(i % 7);  // ties: seven vectors shared by most records
        // The steps from here on override one another, so their order decides what a record ends
        // up with. Record 3 gets a NaN and keeps it, record 4 ends with ten values, and record 6
        // with none. Writing v[80] is valid only while the vector still has its full length, hence
        // before the shortening.
        if (i % 61 == 3)
            v[80] = nan;
        if (i % 97 == 4)
            v = vectorFor(i, 10);
        if (i % 89 == 6)
            v.clear();
        library.add(makeAsset(id, day(i % 30)), std::move(v));
    }
    // Records without an asset are never candidates.
    for (int i = 0; i < 3; ++i) {
        auto record = std::make_shared<ImageInfo>(std::nullopt, std::nullopt, std::nullopt);
        record->setFeatures(vectorFor(i));
        library.records.insert(QStringLiteral("no-asset-%1").arg(i), record);
    }
    // Dereferencing the asset is sound because the records without one were put into the
    // dictionary only and never into inOrder.
    const auto assetOf = [&](int i) { return *library.inOrder[static_cast<size_t>(i)]->asset(); };
    const std::vector<QVector<PHAsset>> queries = {
        {assetOf(10), assetOf(21), assetOf(33)},
        // A query with a NaN (every distance to it infinite), one with a short
        // vector, one without a record.
        {assetOf(3), assetOf(4), makeAsset(QStringLiteral("unknown"))},
        // Only a query whose distances are all infinite: the order collected.
        {assetOf(64)},
        {assetOf(5), assetOf(6), assetOf(7), assetOf(8)},
    };
    for (const float weight : {1.0f, 2.5f}) {
        for (size_t q = 0; q < queries.size(); ++q) {
            // The limits cover nothing at all, fewer than the three or four photos of the larger
            // queries, the usual maximum, a larger cut, and more than the 1503 records, where
            // nothing is cut off.
            for (const qsizetype maxResults :
                 {qsizetype(0), qsizetype(2), maxSearchResults, qsizetype(200), qsizetype(5000)}) {
                SCOPED_TRACE(testing::Message() << "weight " << weight << ", query " << q
                                                << ", at most " << maxResults);
                const GridSearchResult result =
                    similarImageSearch(library.records, queries[q], weight, maxResults);
                EXPECT_EQ(idsOf(result.photos),
                          idsOf(searchRankingEveryPlace(library.records, queries[q], weight,
                                                        maxResults)));
            }
        }
    }
}

// Six records are fewer than the result limit, so all of them must appear whether or not the query
// can rank anything. The unknown photo must not raise the count to seven.
TEST(GridSimilarSearch, QueriesWithoutRecordOrVectorAndSmallLibraries) {
    Library library;
    for (int i = 0; i < 5; ++i)
        library.add(makeAsset(QStringLiteral("p%1").arg(i)), vectorFor(i));
    library.add(makeAsset(QStringLiteral("short")), {});
    // A query without a record is neither shown nor a reference.
    const GridSearchResult unknown =
        similarImageSearch(library.records, {makeAsset(QStringLiteral("none"))}, 1.0f);
    EXPECT_EQ(unknown.photos.size(), 6);
    EXPECT_EQ(unknown.photos.back().localIdentifier(), QStringLiteral("short"));
    // A query whose vector is short is shown but ranks nothing.
    const GridSearchResult shortQuery = similarImageSearch(
        library.records, {*library.records.value(QStringLiteral("short"))->asset()}, 1.0f);
    EXPECT_EQ(shortQuery.photos.size(), 6);
    EXPECT_EQ(shortQuery.photos.front().localIdentifier(), QStringLiteral("short"));
    EXPECT_TRUE(runGridSearch(library.records, {}, false, 1.0f).photos.isEmpty());
}

// Records are added out of their expected order so that the result can't come from insertion
// order. The twin lies at the same spot as the reference and has an earlier date, so sorting by
// distance and date alone would put it first; the reference has to be moved ahead explicitly.
TEST(GridNearbySearch, ReferenceFirstThenByDistanceTiesByDateAndTheLimit) {
    Library library;
    const GeoLocation home{48.0, 11.0, std::nullopt};
    // Turns metres into degrees of latitude, about 111195 metres to a degree: 100 metres adds
    // roughly 0.0009. The longitude stays fixed, so distance grows with the argument alone. The
    // conversion is approximate, which is why the distances below are checked with a tolerance.
    const auto at = [](double metresNorth) {
        return GeoLocation{48.0 + metresNorth / 111195.0, 11.0, std::nullopt};
    };
    library.add(makeAsset("near-late", day(9), PHAssetMediaType::image, at(100)), {});
    library.add(makeAsset("far", day(1), PHAssetMediaType::image, at(5000)), {});
    library.add(makeAsset("near-early", day(2), PHAssetMediaType::image, at(100)), {});
    library.add(makeAsset("twin", day(0), PHAssetMediaType::image, home), {});
    const PHAsset reference = makeAsset("ref", day(5), PHAssetMediaType::image, home);
    library.add(reference, {});
    library.add(makeAsset("nowhere", day(3)), {});
    const GridSearchResult result =
        runGridSearch(library.records, {reference}, true, 1.0f, maxSearchResults);
    ASSERT_TRUE(result.nearby);
    EXPECT_EQ(idsOf(result.photos), QStringList({"ref", "twin", "near-early", "near-late", "far"}));
    // Five of the six records: the one without a location can't be placed and is left out.
    ASSERT_EQ(result.nearbyImageInfos.size(), 5u);
    EXPECT_NEAR(result.nearbyImageInfos[2].distance, 100, 1);
    EXPECT_NEAR(result.nearbyImageInfos[4].distance, 5000, 5);

    // Without a location the similar search runs instead.
    const GridSearchResult fallback =
        runGridSearch(library.records, {makeAsset("nowhere", day(3))}, true, 1.0f);
    EXPECT_FALSE(fallback.nearby);
    EXPECT_TRUE(fallback.nearbyImageInfos.empty());

    // One count below the limit of 120 and one above it. Photos stand ten metres apart in the
    // order of their numbers, so the last hit must be g49 in the first case and g119 in the
    // second.
    for (int count : {50, 500}) {
        Library many;
        for (int i = 0; i < count; ++i)
            many.add(makeAsset(QStringLiteral("g%1").arg(i), day(i), PHAssetMediaType::image,
                               at(i * 10.0)),
                     {});
        const GridSearchResult hits =
            nearbyImageSearch(many.records, *many.inOrder[0]->asset(), maxSearchResults);
        EXPECT_EQ(hits.photos.size(), std::min(count, 120));
        EXPECT_EQ(hits.nearbyImageInfos.size(), static_cast<size_t>(hits.photos.size()));
        EXPECT_EQ(hits.photos.back().localIdentifier(),
                  QStringLiteral("g%1").arg(std::min(count, 120) - 1));
    }
}

// The nearby search as it was before it copied only the assets it may show.
std::vector<NearbyImageInfo> nearbyCopyingEveryAsset(const ImageInfoDictionary& records,
                                                     const PHAsset& reference, size_t limit) {
    // The reference must have a location, and limit must be at least 1, since limit - 1 is used as
    // an index below.
    const GeoLocation origin = *reference.location();
    std::vector<NearbyImageInfo> infos;
    for (const auto& record : records) {
        std::optional<PHAsset> asset = record->asset();
        if (asset && asset->location())
            infos.push_back({*asset, asset->location()->distance(origin)});
    }
    if (infos.size() > limit) {
        std::vector<double> distances;
        for (const NearbyImageInfo& info : infos)
            distances.push_back(info.distance);
        // Moves the limit-th smallest distance to index limit - 1 without sorting the rest. Only
        // this copy is reordered; infos keeps its order.
        std::nth_element(distances.begin(), distances.begin() + static_cast<long>(limit - 1),
                         distances.end());
        // Everything tied with the cutoff stays, so more than limit entries may remain; which of
        // them are shown is settled by the sort that follows. Written as a negated <=, the test
        // also drops a NaN distance.
        std::erase_if(infos, [&](const NearbyImageInfo& info) {
            return !(info.distance <= distances[limit - 1]);
        });
    }
    sortNearbyImageInfos(infos);
    const auto found = std::find_if(infos.begin(), infos.end(), [&](const NearbyImageInfo& info) {
        return info.asset.localIdentifier() == reference.localIdentifier();
    });
    // A swap, not a shift: A, B, reference becomes reference, B, A. The search under test must
    // give this same order among photos at the reference's own place.
    if (found != infos.end())
        std::iter_swap(infos.begin(), found);
    // Cutting comes after the swap. With limit 1 and several photos at the same place, the
    // reference may sort behind others and would be lost if the list were cut first.
    if (infos.size() > limit)
        infos.resize(limit);
    return infos;
}

TEST(GridNearbySearch, ShowsWhatCopyingEveryAssetShowedWithManyEqualDistances) {
    Library library;
    const auto at = [](int metresNorth) {
        return GeoLocation{48.0 + metresNorth / 111195.0, 11.0, std::nullopt};
    };
    // There are 37 places 25 metres apart and nine dates, so many photos tie on distance and some
    // on date too. Every fourth photo has no date and every thirteenth no place, which leaves 830
    // that can be found.
    for (int i = 0; i < 900; ++i) {
        // Places repeat, dates repeat or are missing, some have no place.
        std::optional<QDateTime> date;
        if (i % 4 != 0)
            date = day(i % 9);
        std::optional<GeoLocation> place;
        if (i % 13 != 0)
            place = at((i % 37) * 25);
        library.add(makeAsset(QStringLiteral("g%1").arg(i), date, PHAssetMediaType::image, place),
                    {});
    }
    // All three have a place, as the search for nearby photos needs. Records 1 and 38 share one,
    // 25 metres north, and record 500 has no date, so its rank among ties is decided without one.
    for (const int reference : {1, 38, 500}) {
        for (const size_t limit : {size_t(1), size_t(120), size_t(2000)}) {
            SCOPED_TRACE(testing::Message() << "reference " << reference << ", limit " << limit);
            const PHAsset asset = *library.inOrder[static_cast<size_t>(reference)]->asset();
            const GridSearchResult result =
                nearbyImageSearch(library.records, asset, static_cast<qsizetype>(limit));
            const std::vector<NearbyImageInfo> expected =
                nearbyCopyingEveryAsset(library.records, asset, limit);
            // Stops the test on a size mismatch, as the loop indexes both lists up to the expected
            // size.
            ASSERT_EQ(result.nearbyImageInfos.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(result.photos[static_cast<qsizetype>(i)], expected[i].asset) << i;
                EXPECT_EQ(result.nearbyImageInfos[i].distance, expected[i].distance) << i;
            }
        }
    }
}

TEST(GridSearchResultCollection, EmptyRemovesEnabledCarriesOver) {
    EXPECT_EQ(searchResultCollection({}, nullptr), nullptr);
    const QVector<PHAsset> photos = {makeAsset("a"), makeAsset("b")};
    const auto first = searchResultCollection(photos, nullptr);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(first->type(), SmartCollectionType::lastSimilaritySearchResult);
    EXPECT_EQ(first->tempCount(), 1);
    EXPECT_EQ(first->photos(), QStringList({"a", "b"}));
    EXPECT_EQ(first->keyAssetLocalizedIdentifier(), QStringLiteral("a"));
    // The earlier collection serves as input for the next one: its disabled state must pass to the
    // new collection, whereas the first, made with no predecessor, starts enabled.
    first->setEnabled(false);
    EXPECT_FALSE(searchResultCollection(photos, first)->isEnabled());
}

// The two lists are parallel: entry i of infos holds the distance of photo i. Removing n1 and n3
// must take their distances out as well, leaving 0, 20 and 40; with photos alone shortened, n2
// would be paired with 10.
TEST(GridSearchResultCollection, DroppingPhotosKeepsTheDistancesAligned) {
    Library library;
    QVector<PHAsset> photos;
    std::vector<NearbyImageInfo> infos;
    for (int i = 0; i < 5; ++i) {
        const PHAsset asset = makeAsset(QStringLiteral("n%1").arg(i));
        photos << asset;
        infos.push_back({asset, i * 10.0});
        if (i != 1 && i != 3)
            library.add(asset, {});
    }
    dropPhotosWithoutRecord(library.records, photos, infos);
    EXPECT_EQ(idsOf(photos), QStringList({"n0", "n2", "n4"}));
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[1].asset, photos[1]);
    EXPECT_DOUBLE_EQ(infos[2].distance, 40);
}

// The feature pass replaces vectors while the main thread searches; the
// search takes each vector under its record's lock and holds it
// (ThreadSanitizer sees any read in place, AddressSanitizer any read of a
// vector that went).
TEST(GridSimilarSearch, VectorsReplacedDuringASearchAreReadSafely) {
    Library library;
    for (int i = 0; i < 400; ++i)
        library.add(makeAsset(QStringLiteral("p%1").arg(i)), vectorFor(i));
    std::atomic<bool> stop{false};
    // Even rounds write zeros and odd rounds a sine vector, so contents change between rounds
    // while the length stays full. The thread changes only the vectors; neither container is
    // altered while the searches run.
    std::thread writer([&] {
        int round = 0;
        while (!stop.load()) {
            for (const auto& record : library.inOrder)
                record->setFeatures(round % 2 ? vectorFor(round)
                                              : std::vector<float>(SSM::featureVectorLength, 0));
            ++round;
        }
    });
    // The ranking depends on which vectors a search happens to meet, so only what holds regardless
    // is checked: a full list with the query photo first. The checks are non-fatal, because
    // leaving the test early would destroy a thread that hasn't been joined, which ends the
    // program.
    for (int i = 0; i < 20; ++i) {
        const GridSearchResult result =
            similarImageSearch(library.records, {*library.inOrder[i]->asset()}, 1.0f);
        EXPECT_EQ(result.photos.size(), 120);
        EXPECT_EQ(result.photos.front(), *library.inOrder[i]->asset());
    }
    // Must come before the join, as the writer loops until it sees the flag.
    stop.store(true);
    writer.join();
}

}  // namespace
}  // namespace vorla
