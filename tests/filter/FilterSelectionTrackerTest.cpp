/*
 * Checks when a filter selection counts as changed since the last snapshot. The tests build a set
 * of records, mostly let the tracker take a snapshot, edit the same records and then ask
 * hasChanged. The records of the collection type now shown are looked up in the snapshot, so an
 * added record counts, a removed one doesn't, and records of other types are left out. When
 * everything was selected at the snapshot and still is, neither the type nor single flags matter.
 * The snapshot has to come before the edits, since later answers are measured against it.
 */
#include "FilterRecordsFixture.h"
#include "filter/FilterSelectionTracker.h"
#include "model/ImageInfoStorage.h"
#include "sorting/Map.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vorla {
namespace {

using test::addAlbum;
using test::makeSearch;
using test::makeYear;
using Subtype = PHAssetCollectionSubtype;

// Gives the collection types something to compare. The cases rely on how the records are split:
// "bert" counts while people are shown, "trip" doesn't, and the search collection is compared
// along with the albums.
FilterRecords library() {
    FilterRecords records;
    addAlbum(records, {"trip", "Trip"});
    addAlbum(records, {"shared", "Nature", Subtype::albumCloudShared});
    addAlbum(records, {"anna", "Anna", Subtype::albumSyncedFaces});
    addAlbum(records, {"bert", "Bert", Subtype::albumSyncedFaces});
    records.smartCollectionInfos.insert(
        0, makeSearch(SmartCollectionType::lastSimilaritySearchResult, 0));
    for (long long year : {0, 2019, 2020})
        records.yearInfos.insert(year, makeYear(year));
    return records;
}

TEST(FilterSelectionTracker, ComparesTheCurrentTypeWithTheSnapshot) {
    struct Case {
        const char* name;
        CollectionType snapshotType;
        bool allThen;
        // Changes the records after the snapshot; gives the type now and
        // whether everything is selected now.
        std::function<void(FilterRecords&, CollectionType&, bool&)> change;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"nothing", CollectionType::years, false, [](auto&, auto&, bool&) {}, false},
        {"a year off", CollectionType::years, false,
         [](FilterRecords& r, auto&, bool&) { r.yearInfos[2019]->setEnabled(false); }, true},
        {"a year off and on again", CollectionType::years, false,
         [](FilterRecords& r, auto&, bool&) {
             // Final values are compared, not edits: 2019 goes from on to off to on and so equals
             // its snapshot again.
             r.yearInfos[2019]->setEnabled(false);
             r.yearInfos[2019]->setEnabled(true);
         },
         false},
        {"type switched and back", CollectionType::years, false,
         [](auto&, CollectionType& t, bool&) {
             t = CollectionType::albums;
             t = CollectionType::years;
         },
         false},
        {"type switched", CollectionType::years, false,
         [](auto&, CollectionType& t, bool&) { t = CollectionType::albums; }, true},
        {"all years, then all albums", CollectionType::years, true,
         [](FilterRecords& r, CollectionType& t, bool&) {
             // The flag for "everything selected now" stays true although a record goes off: the
             // tracker relies on the flag it is handed and doesn't work it out from the records.
             t = CollectionType::albums;
             r.smartCollectionInfos[0]->setEnabled(false);
         },
         false},
        {"an album of another type off", CollectionType::years, false,
         [](FilterRecords& r, auto&, bool&) { r.collectionInfos["trip"]->setEnabled(false); },
         false},
        {"a person off", CollectionType::faces, false,
         [](FilterRecords& r, auto&, bool&) { r.collectionInfos["bert"]->setEnabled(false); },
         true},
        {"an album off, people shown", CollectionType::faces, false,
         [](FilterRecords& r, auto&, bool&) { r.collectionInfos["trip"]->setEnabled(false); },
         false},
        {"a search collection off", CollectionType::albums, false,
         [](FilterRecords& r, auto&, bool&) { r.smartCollectionInfos[0]->setEnabled(false); },
         true},
        {"an album added", CollectionType::albums, false,
         [](FilterRecords& r, auto&, bool&) {
             // The snapshot has no entry for "new", which is a difference by itself. Removing
             // "trip" in the next case leaves an entry that no current record asks for.
             addAlbum(r, {"new", "New"});
         },
         true},
        {"an album removed", CollectionType::albums, false,
         [](FilterRecords& r, auto&, bool&) { r.collectionInfos.remove("trip"); }, false},
        {"a year added", CollectionType::years, false,
         [](FilterRecords& r, auto&, bool&) { r.yearInfos.insert(1990, makeYear(1990)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterRecords records = library();
        FilterSelectionTracker tracker;
        tracker.take(records, c.allThen, c.snapshotType);
        CollectionType type = c.snapshotType;
        bool allNow = c.allThen;
        // The edits reach the records in place through their pointers, so the snapshot must hold
        // the flags themselves. If it merely shared the records, its values would change along
        // with them.
        c.change(records, type, allNow);
        ImageInfoStorage store;
        // A map is stored first, so that a null one afterwards can only come from hasChanged.
        store.setSortedMap(std::make_shared<Map>());
        EXPECT_EQ(tracker.hasChanged(records, allNow, type, &store), c.changed);
        // A change drops the stored map, no change keeps it.
        EXPECT_EQ(store.sortedMap() == nullptr, c.changed);
        // Asked again without a new snapshot: the same answer.
        EXPECT_EQ(tracker.hasChanged(records, allNow, type, nullptr), c.changed);
    }
}

TEST(FilterSelectionTracker, ASearchCollectionMadeAgainMeetsItsStaleEntry) {
    FilterRecords records = library();
    // Switched off before the snapshot, so that the entry kept for key 0 is false and differs from
    // a newly made, enabled record.
    records.smartCollectionInfos[0]->setEnabled(false);
    FilterSelectionTracker tracker;
    tracker.take(records, false, CollectionType::albums);

    // The collection goes and a new snapshot is taken: its entry stays.
    records.smartCollectionInfos.remove(0);
    tracker.take(records, false, CollectionType::albums);
    // A missing entry would give the default, true, so false shows that the entry has outlived its
    // record.
    EXPECT_EQ(tracker.originalEnabledSmartCollections().value(0, true), false);

    // Made again, enabled as new records are: compared with the old entry.
    records.smartCollectionInfos.insert(
        0, makeSearch(SmartCollectionType::lastSimilaritySearchResult, 0, true));
    EXPECT_TRUE(tracker.hasChanged(records, false, CollectionType::albums, nullptr));
    records.smartCollectionInfos[0]->setEnabled(false);
    EXPECT_FALSE(tracker.hasChanged(records, false, CollectionType::albums, nullptr));
}

TEST(FilterSelectionTracker, BeforeTheFirstSnapshotEveryRecordIsNew) {
    FilterRecords records = library();
    FilterSelectionTracker tracker(CollectionType::faces);
    EXPECT_EQ(tracker.originalSelectedCollectionType(), CollectionType::faces);
    EXPECT_FALSE(tracker.originalIsAllSelected());
    // Passing true for "everything selected" doesn't settle it, because the original flag is still
    // false. The people are compared, and none of them has an entry.
    EXPECT_TRUE(tracker.hasChanged(records, true, CollectionType::faces, nullptr));
    // Nothing to compare and the same type: no change.
    EXPECT_FALSE(tracker.hasChanged(FilterRecords(), false, CollectionType::faces, nullptr));
}

}  // namespace
}  // namespace vorla
