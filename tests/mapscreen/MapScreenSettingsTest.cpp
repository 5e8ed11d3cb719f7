// The map screen's six settings values and the selected collection type's
// once-only read. Each case runs in its own process (the values are read
// once), so each sets the store up first.

#include "model/CollectionSelection.h"
#include "model/Settings.h"
#include "platform/system/UserDefaults.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorla {
namespace {

// Checks how stored user defaults become the values the map screen works with: what an absent key
// gives, which stored numbers are accepted, and when the store is read. Later cases write the
// store before the first read, because the selected type is then kept in memory and a later change
// to its key has no effect. The last two cases separate an assignment that also writes the key
// from one that changes only the value in memory.
TEST(MapScreenSettings, EveryKeyAbsentGivesTheDefaults) {
    EXPECT_TRUE(Settings::limitZoom.value());
    EXPECT_EQ(Settings::filterButtonMode.value(), 0);
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::years);
    EXPECT_EQ(Settings::featureType.value(), 2);
    EXPECT_EQ(Settings::ssmVersion.value(), 0);
    EXPECT_EQ(Settings::featureWeigthing.value(), 1.0f);
}

// Values outside the accepted range fall back to the default rather than to the nearest valid one:
// type 3 becomes years, feature type 7 becomes 2, version 5 becomes 0. The filter button mode and
// the weighting are taken as stored.
TEST(MapScreenSettings, StoredValuesAreCheckedAsTheirRowsSay) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBool("limitZoom", false);
    defaults.setInteger("filterButtonMode", 9);
    defaults.setInteger("selectedCollectionType", 3);
    defaults.setInteger("featureType", 7);
    defaults.setInteger("ssmVersion", 5);
    defaults.setDouble("featureWeigthing", 0.3);
    EXPECT_FALSE(Settings::limitZoom.value());
    EXPECT_EQ(Settings::filterButtonMode.value(), 9);
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::years);
    EXPECT_EQ(Settings::featureType.value(), 2);
    EXPECT_EQ(Settings::ssmVersion.value(), 0);
    // The store holds a double and the setting a float, so 0.3 is compared with float tolerance.
    EXPECT_FLOAT_EQ(Settings::featureWeigthing.value(), 0.3f);
}

TEST(MapScreenSettings, NegativeValuesFallBackAndValidOnesCount) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger("selectedCollectionType", -1);
    defaults.setInteger("featureType", -1);
    // The highest accepted version in these cases, as 5 falls back to 0 in the case above.
    defaults.setInteger("ssmVersion", 4);
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::years);
    EXPECT_EQ(Settings::featureType.value(), 2);
    EXPECT_EQ(Settings::ssmVersion.value(), 4);
}

TEST(MapScreenSettings, TheSelectedTypeIsReadOnceAndFollowsAssignments) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger("selectedCollectionType", 2);
    // First use from several threads at once reads the key once.
    std::vector<std::thread> readers;
    // Sized before the threads start, so each one writes its own element and nothing moves. The
    // values are read only after the joins.
    std::vector<CollectionType> seen(4);
    for (int i = 0; i < 4; ++i)
        readers.emplace_back(
            [&seen, i] { seen[i] = CollectionSelection::selectedCollectionType(); });
    for (auto& reader : readers)
        reader.join();
    // The key holds 2, which is faces. A thread that got the default before the read was complete
    // would show years here.
    for (CollectionType type : seen)
        EXPECT_EQ(type, CollectionType::faces);

    defaults.setInteger("selectedCollectionType", 1);  // not read again
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::faces);
    // This call writes both places: the key becomes 0, the number of years, and the value in
    // memory changes with it.
    CollectionSelection::storeSelectedCollectionType(CollectionType::years);
    EXPECT_EQ(defaults.integerForKey("selectedCollectionType"), 0);
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::years);
}

TEST(MapScreenSettings, AnAssignmentBeforeTheFirstReadCountsAsTheFirstUse) {
    UserDefaults& defaults = UserDefaults::standard();
    // The key differs from the assigned type on purpose: if the first read still went to the
    // store, the result would be faces instead of albums.
    defaults.setInteger("selectedCollectionType", 2);
    // What loading "selection.archive" does: the value alone, the key kept.
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::albums);
    EXPECT_EQ(defaults.integerForKey("selectedCollectionType"), 2);
}

}  // namespace
}  // namespace vorla
