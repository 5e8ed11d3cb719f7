// The back-and-forward list of viewed images and its property-list form.

#include "model/History.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

using Strings = std::vector<QString>;

// Sets the fields directly instead of going through addItem, so a test can start at any position.
// nextIndex is one past the current item: 1 makes items[0] current, and 0 means that no item is
// current.
History<QString> made(const Strings& items, long long nextIndex) {
    History<QString> h;
    h.items = items;
    h.nextIndex = nextIndex;
    return h;
}

TEST(History, AddingAndSteppingLikeABrowser) {
    History<QString> h;
    EXPECT_FALSE(h.canGoBack());
    EXPECT_FALSE(h.goBack());
    EXPECT_FALSE(h.goForward());
    for (const char* id : {"A", "B", "C"})
        EXPECT_TRUE(h.addItem(id));
    EXPECT_EQ(h.items, (Strings{"A", "B", "C"}));
    EXPECT_EQ(h.nextIndex, 3);
    EXPECT_FALSE(h.canGoForward());

    // With three items and nextIndex 3 the current item is C. The step lowers nextIndex to 2 and
    // returns items[1], which is B.
    EXPECT_EQ(h.goBack(), "B");
    EXPECT_EQ(h.nextIndex, 2);
    EXPECT_EQ(h.goBack(), "A");
    EXPECT_EQ(h.nextIndex, 1);
    EXPECT_FALSE(h.canGoBack());
    // A refused step leaves the position alone. Going from 1 to 0 would leave the list with no
    // current item.
    EXPECT_FALSE(h.goBack());
    EXPECT_EQ(h.nextIndex, 1);
    EXPECT_TRUE(h.canGoForward());
    EXPECT_EQ(h.goForward(), "B");
    EXPECT_EQ(h.goBack(), "A");

    // Adding from the middle cuts off the forward part.
    EXPECT_TRUE(h.addItem("D"));
    EXPECT_EQ(h.items, (Strings{"A", "D"}));
    EXPECT_EQ(h.nextIndex, 2);

    // The current item again adds nothing; duplicates elsewhere are kept.
    EXPECT_FALSE(h.addItem("D"));
    EXPECT_EQ(h.items, (Strings{"A", "D"}));
    EXPECT_TRUE(h.addItem("A"));
    EXPECT_EQ(h.items, (Strings{"A", "D", "A"}));

    // From here on addItem takes out earlier copies of the item being added. A, D, A plus D
    // becomes A, A, D: the old D goes, while the two A entries stay because they are not the item
    // added.
    h.noDuplicates = true;
    EXPECT_TRUE(h.addItem("D"));
    EXPECT_EQ(h.items, (Strings{"A", "A", "D"}));
}

TEST(History, OverflowDropsTheOldestTwenty) {
    History<QString> h;
    for (int i = 0; i < 200; ++i)
        h.addItem(QString::number(i));
    EXPECT_EQ(h.count(), 200);
    h.addItem("200");
    // The 200 items filled the list to its limit exactly. One more drops the oldest 20 and is then
    // appended: 200 - 20 + 1 = 181, with "20" now in front.
    EXPECT_EQ(h.count(), 181);
    EXPECT_EQ(h.nextIndex, 181);
    EXPECT_EQ(h.items.front(), "20");
    EXPECT_EQ(h.items.back(), "200");
}

TEST(History, RemovingTheCurrentItem) {
    struct Case {
        long long nextIndex;
        Strings items;
        long long nextAfter;
    };
    const Case cases[] = {
        {2, {"A", "C"}, 2},  // C becomes current
        {3, {"A", "B"}, 2},  // the last one: the one before becomes current
        {1, {"B", "C"}, 1},
        {0, {"A", "B", "C"}, 0},  // no current item: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nextIndex);
        History<QString> h = made({"A", "B", "C"}, c.nextIndex);
        // nextIndex stays where it is unless it would pass the end. Removing B at 2 leaves A, C
        // and 2, so C is current; removing C at 3 leaves two items, so 3 comes down to 2.
        h.removeCurrentItem();
        EXPECT_EQ(h.items, c.items);
        EXPECT_EQ(h.nextIndex, c.nextAfter);
    }
}

TEST(History, PropertyListFormAndItsFallbacks) {
    History<QString> h = made({"A/L0/001", QString::fromUtf8("\xc3\xa9")}, 1);
    // These three values differ from the defaults of 200, 20 and false, so the checks on the
    // decoded list would show it if any of them had been stored.
    h.limit = 5;
    h.shrinkCount = 2;
    h.noDuplicates = true;
    const auto back = History<QString>::fromPropertyList(
        *PropertyList::fromBinaryData(h.propertyList().binaryData()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->items, h.items);
    EXPECT_EQ(back->nextIndex, 1);
    // Only the items and the position are stored.
    EXPECT_EQ(back->limit, 200);
    EXPECT_EQ(back->shrinkCount, 20);
    EXPECT_FALSE(back->noDuplicates);

    using PL = PropertyList;
    const PL items = PL::array({PL::string("A"), PL::string("B")});
    struct Case {
        const char* what;
        PL plist;
        std::optional<long long> nextIndex;  // none: rejected
    };
    const Case cases[] = {
        {"no items", PL::dictionary({{"nextIndex", PL::integer(0)}}), std::nullopt},
        {"no index", PL::dictionary({{"items", items}}), std::nullopt},
        {"index of another type",
         PL::dictionary({{"items", items}, {"nextIndex", PL::string("1")}}), std::nullopt},
        {"an item that is no text",
         PL::dictionary({{"items", PL::array({PL::integer(3)})}, {"nextIndex", PL::integer(1)}}),
         std::nullopt},
        {"not a dictionary", items, std::nullopt},
        {"index past the end", PL::dictionary({{"items", items}, {"nextIndex", PL::integer(9)}}),
         2},
        {"negative index", PL::dictionary({{"items", items}, {"nextIndex", PL::integer(-4)}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = History<QString>::fromPropertyList(c.plist);
        // A missing or mistyped part rejects the whole list, but an integer index out of range is
        // brought into 0 to the item count: with two items 9 becomes 2 and -4 becomes 0.
        ASSERT_EQ(decoded.has_value(), c.nextIndex.has_value());
        if (decoded) {
            EXPECT_EQ(decoded->nextIndex, *c.nextIndex);
        }
    }
}

}  // namespace
}  // namespace vorla
