// Which records a rebuild of the global map takes, on records made in code:
// the identifiers of every record or of the selected collections of each
// kind and whether they changed, and the source of a rebuild that goes
// ahead, with the widening of a selection that yields no image.

#include "mapscreen/GlobalMapSelection.h"

#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vorla {
namespace {

using Ids = QSet<QString>;
using Subtype = PHAssetCollectionSubtype;

std::shared_ptr<ImageInfo> record(const QString& id) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    return std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt);
}

// The subtype is what sets a face album apart from the others: with "trip" and "anna" both
// enabled, the albums take p1 and p3 and the faces take p2.
std::shared_ptr<CollectionInfo> album(const QString& id, Subtype subtype) {
    auto data = std::make_shared<PHAssetCollectionData>();
    data->localIdentifier = id;
    data->assetCollectionSubtype = subtype;
    return std::make_shared<CollectionInfo>(PHAssetCollection(data), true, id, std::nullopt,
                                            std::nullopt);
}

// Photos p1 to p4 and a record without an asset; the years 2019 (p1, p2)
// and 2020 (p3); the albums "trip" (p1, p3), "empty" and the face album
// "anna" (p2); the search results (p4). Everything enabled.
struct Library {
    // The records are made first because the years are handed the same shared pointers, taken out
    // of the dictionary by identifier.
    Library() {
        for (const char* id : {"p1", "p2", "p3", "p4"})
            records.insert(id, record(id));
        // A record without an asset is still a record, so a rebuild from all records counts 5
        // images here, not 4.
        records.insert("none", std::make_shared<ImageInfo>());
        years.insert(2019, std::make_shared<YearInfo>(2019));
        years[2019]->setImageInfos({records["p1"], records["p2"]});
        years.insert(2020, std::make_shared<YearInfo>(2020));
        years[2020]->setImageInfos({records["p3"]});
        albums.insert("trip", album("trip", Subtype::albumRegular));
        albums.insert("empty", album("empty", Subtype::albumRegular));
        albums.insert("anna", album("anna", Subtype::albumSyncedFaces));
        auto search = std::make_shared<SmartCollectionInfo>(
            SmartCollectionType::lastSimilaritySearchResult, 1);
        search->setPhotos({"p4"});
        searches.insert(0, search);
    }
    // Bundles the library for the functions under test. The closure holds this library's address,
    // so the library must outlive the result. In place of a real fetch it notes the album in the
    // list that matches the fresh flag and answers from contents, so a test can tell afterwards
    // which kind of fetch was asked for.
    GlobalMapRecords from(CollectionType type) {
        return {type, years, albums, searches, records, [this](CollectionInfo& a, bool fresh) {
                    (fresh ? freshFetches : keptFetches).push_back(a.asset().localIdentifier());
                    // An album that contents does not list would get an empty set here, since
                    // std::map's operator[] adds a missing entry.
                    return contents[a.asset().localIdentifier()];
                }};
    }
    // Sets the flag of each album, year and the search, on or off, so nothing of the state they
    // were built with remains. Face albums are named in albumIds like the others.
    void enableOnly(const std::vector<const char*>& albumIds, const std::vector<long long>& yearIds,
                    bool search) {
        for (const auto& a : albums)
            a->setEnabled(std::find_if(albumIds.begin(), albumIds.end(), [&](const char* id) {
                              return a->asset().localIdentifier() == id;
                          }) != albumIds.end());
        for (const auto& y : years)
            y->setEnabled(std::find(yearIds.begin(), yearIds.end(), y->year()) != yearIds.end());
        searches[0]->setEnabled(search);
    }

    ImageInfoDictionary records;
    YearInfoDictionary years;
    CollectionInfoDictionary albums;
    SmartCollectionInfoDictionary searches;
    // What a fetch of each album yields, kept apart from the albums themselves so that a test can
    // empty one without building it anew.
    std::map<QString, Ids> contents{{"trip", {"p1", "p3"}}, {"empty", {}}, {"anna", {"p2"}}};
    std::vector<QString> keptFetches;
    std::vector<QString> freshFetches;
};

TEST(GlobalMapSelection, TheIdentifiersOfTheSelectionAndWhetherTheyChanged) {
    const Ids everyRecord{"p1", "p2", "p3", "p4", ""};
    // The fields all and shown go in as arguments, shown being what the map displays at present;
    // albums, years and search say what is enabled. The fields expected and changed are the
    // answer.
    struct Row {
        const char* name;
        CollectionType type;
        bool all;
        std::vector<const char*> albums;
        std::vector<long long> years;
        bool search;
        Ids shown;
        Ids expected;
        bool changed;
    };
    // In "one year, another shown" the map holds p1 and p2 while 2020 yields p3, so the set is
    // replaced and counts as changed. With 2019 the same two identifiers come back and nothing has
    // changed.
    const std::vector<Row> rows = {
        // All records over a map of all records (or none yet): a change
        // without a look at the records, and the set stays empty.
        {"all, nothing shown", CollectionType::years, true, {}, {2019, 2020}, false, {}, {}, true},
        {"all, the same shown",
         CollectionType::years,
         true,
         {},
         {},
         false,
         everyRecord,
         everyRecord,
         false},
        {"all, a part shown",
         CollectionType::years,
         true,
         {},
         {},
         false,
         {"p1"},
         everyRecord,
         true},
        {"one year, the same shown",
         CollectionType::years,
         false,
         {},
         {2019},
         false,
         {"p1", "p2"},
         {"p1", "p2"},
         false},
        {"one year, another shown",
         CollectionType::years,
         false,
         {},
         {2020},
         false,
         {"p1", "p2"},
         {"p3"},
         true},
        // Face albums do not count among the albums; the searches do.
        {"albums and the search",
         CollectionType::albums,
         false,
         {"trip", "anna"},
         {},
         true,
         {},
         {"p1", "p3", "p4"},
         true},
        {"faces", CollectionType::faces, false, {"trip", "anna"}, {}, true, {}, {"p2"}, true},
        // An empty set is never the same as the map's.
        {"an empty selection", CollectionType::albums, false, {"empty"}, {}, false, {}, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new library for each row, so that flags and fetch lists do not carry over from the row
        // before.
        Library library;
        library.enableOnly(row.albums, row.years, row.search);
        const GlobalMapIdentifiers ids =
            updatedGlobalMapIdentifiers(library.from(row.type), row.all, row.shown);
        EXPECT_EQ(ids.shown, row.expected);
        EXPECT_EQ(ids.changed, row.changed);
        // The selection's albums use their kept fetch results.
        EXPECT_TRUE(library.freshFetches.empty());
    }
}

TEST(GlobalMapSelection, ASelectionWithoutImagesIsWidenedByItsKind) {
    // The fields up to annaHolds are the input, the rest is the outcome. The three flags at the
    // end tell which kind of collection the widening has switched on.
    struct Row {
        const char* name;
        CollectionType type;
        bool all;
        Ids shown;
        Ids annaHolds;
        bool widened;
        bool allAfter;
        Ids shownAfter;
        CollectionType typeAfter;
        long long count;
        bool albumsEnabled, faceEnabled, yearsEnabled;
    };
    // The faces have two ways out. If "anna" holds p2, the selection becomes that one image and
    // the type stays. If she holds nothing, the rebuild goes over to the years with all records,
    // and the face album stays enabled beside them. Albums and years go straight to all records.
    const std::vector<Row> rows = {
        {"all records",
         CollectionType::years,
         true,
         {},
         {"p2"},
         false,
         true,
         {},
         CollectionType::years,
         5,
         false,
         false,
         false},
        {"a selection",
         CollectionType::albums,
         false,
         {"p1", "p3"},
         {"p2"},
         false,
         false,
         {"p1", "p3"},
         CollectionType::albums,
         2,
         false,
         false,
         false},
        {"albums: all but the faces",
         CollectionType::albums,
         false,
         {},
         {"p2"},
         true,
         true,
         {},
         CollectionType::albums,
         5,
         true,
         false,
         false},
        {"faces with images",
         CollectionType::faces,
         false,
         {},
         {"p2"},
         true,
         false,
         {"p2"},
         CollectionType::faces,
         1,
         false,
         true,
         false},
        {"faces without images: the years",
         CollectionType::faces,
         false,
         {},
         {},
         true,
         true,
         {},
         CollectionType::years,
         5,
         false,
         true,
         true},
        {"years",
         CollectionType::years,
         false,
         {},
         {"p2"},
         true,
         true,
         {},
         CollectionType::years,
         5,
         false,
         false,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Library library;
        // All is switched off first, so a flag found on after the call was set by the call itself.
        library.enableOnly({}, {}, false);
        // Must come before the call, because the fetch closure reads contents when it is run.
        library.contents["anna"] = row.annaHolds;
        const GlobalMapSource source = globalMapSource(library.from(row.type), row.all, row.shown);
        EXPECT_EQ(source.widened, row.widened);
        EXPECT_EQ(source.all, row.allAfter);
        // With all records the set stays empty and the flag all carries the meaning; the count is
        // then 5 although shown holds nothing.
        EXPECT_EQ(source.shown, row.shownAfter);
        EXPECT_EQ(source.type, row.typeAfter);
        EXPECT_EQ(source.count, row.count);
        // "trip" and "empty" are switched on together, so the widening does not depend on what an
        // album holds. The search goes with the albums, the face album does not.
        EXPECT_EQ(library.albums["trip"]->isEnabled(), row.albumsEnabled);
        EXPECT_EQ(library.albums["empty"]->isEnabled(), row.albumsEnabled);
        EXPECT_EQ(library.searches[0]->isEnabled(), row.albumsEnabled);
        EXPECT_EQ(library.albums["anna"]->isEnabled(), row.faceEnabled);
        EXPECT_EQ(library.years[2019]->isEnabled(), row.yearsEnabled);
        EXPECT_EQ(library.years[2020]->isEnabled(), row.yearsEnabled);
        // The faces' widening fetches the albums anew.
        EXPECT_EQ(library.freshFetches.size(), row.faceEnabled ? 1u : 0u);
        // No row asks for a kept fetch result, neither those that are widened nor the two whose
        // source stays as it was.
        EXPECT_TRUE(library.keptFetches.empty());
    }
}

}  // namespace
}  // namespace vorla
