// Which collections count as selected, the one rule the map's rebuild and
// the library's change analysis share: per collection type, with a disabled
// collection of each kind that decides "all" and one that does not; and
// which albums are face albums.

#include "model/CollectionSelection.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

std::shared_ptr<CollectionInfo> album(const QString& id, PHAssetCollectionSubtype subtype,
                                      bool enabled) {
    auto data = std::make_shared<PHAssetCollectionData>();
    data->localIdentifier = id;
    data->assetCollectionSubtype = subtype;
    return std::make_shared<CollectionInfo>(PHAssetCollection(data), enabled, id, std::nullopt,
                                            std::nullopt);
}

std::shared_ptr<YearInfo> year(long long value, bool enabled) {
    auto record = std::make_shared<YearInfo>(value);
    record->setEnabled(enabled);
    return record;
}

std::shared_ptr<SmartCollectionInfo> search(bool enabled) {
    auto record =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 0);
    record->setEnabled(enabled);
    return record;
}

// The one test of a face album, which the selection, the filter's lists and
// snapshot, the map's fallback and the key-photo pass all ask; a face album's
// title is a name and never carries a date.
TEST(CollectionSelection, OnlyAnAlbumOfPeopleIsAFaceAlbum) {
    using Subtype = PHAssetCollectionSubtype;
    struct Row {
        Subtype subtype;
        bool face;
    };
    const Row rows[] = {
        {Subtype::albumRegular, false},          {Subtype::albumCloudShared, false},
        {Subtype::albumMyPhotoStream, false},    {Subtype::smartAlbumFavorites, false},
        {Subtype::smartAlbumUserLibrary, false}, {Subtype::albumSyncedFaces, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<long long>(row.subtype));
        const auto record = album(QStringLiteral("2019-05-01 Anna"), row.subtype, true);
        EXPECT_EQ(record->isFaceAlbum(), row.face);
        record->updateTitleDate();
        EXPECT_EQ(record->titleDate().has_value(), !row.face);
    }
    EXPECT_FALSE(CollectionInfo().isFaceAlbum());
}

TEST(CollectionSelection, SelectedCollectionsPerTypeAndWhenAllAre) {
    constexpr auto regular = PHAssetCollectionSubtype::albumRegular;
    constexpr auto faces = PHAssetCollectionSubtype::albumSyncedFaces;
    struct Case {
        const char* name;
        CollectionType type;
        bool disabledYear, disabledAlbum, disabledFace, disabledSearch;
        std::size_t years, albums, searches;
        bool all;
    };
    const Case cases[] = {
        {"years, all enabled", CollectionType::years, false, false, false, false, 2, 0, 0, true},
        {"years, one off", CollectionType::years, true, false, false, false, 1, 0, 0, false},
        {"albums, all enabled", CollectionType::albums, false, false, false, false, 0, 2, 1, true},
        // A face album or a search collection switched off leaves "all".
        {"albums, a face album off", CollectionType::albums, false, false, true, false, 0, 2, 1,
         true},
        {"albums, a search off", CollectionType::albums, false, false, false, true, 0, 2, 0, true},
        {"albums, one off", CollectionType::albums, false, true, false, false, 0, 1, 1, false},
        {"faces, all enabled", CollectionType::faces, false, false, false, false, 0, 2, 0, false},
        {"faces, one off", CollectionType::faces, false, false, true, false, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YearInfoDictionary years{{2020, year(2020, true)}, {2021, year(2021, !c.disabledYear)}};
        CollectionInfoDictionary albums{
            {"a", album("a", regular, true)},
            {"b", album("b", regular, !c.disabledAlbum)},
            {"f", album("f", faces, true)},
            {"g", album("g", faces, !c.disabledFace)},
        };
        SmartCollectionInfoDictionary searches{{0, search(!c.disabledSearch)}};
        const SelectedCollections selected = selectedCollections(c.type, years, albums, searches);
        EXPECT_EQ(selected.years.size(), c.years);
        EXPECT_EQ(selected.albums.size(), c.albums);
        EXPECT_EQ(selected.searches.size(), c.searches);
        EXPECT_EQ(selected.all, c.all);
        for (const auto& record : selected.albums) {
            EXPECT_TRUE(record->isEnabled());
            EXPECT_EQ(record->isFaceAlbum(), c.type == CollectionType::faces);
        }
    }
    // Nothing to select: all, for the kinds that can be all.
    EXPECT_TRUE(selectedCollections(CollectionType::years, {}, {}, {}).all);
    EXPECT_TRUE(selectedCollections(CollectionType::albums, {}, {}, {}).all);
    EXPECT_FALSE(selectedCollections(CollectionType::faces, {}, {}, {}).all);
}

}  // namespace
}  // namespace vorla
