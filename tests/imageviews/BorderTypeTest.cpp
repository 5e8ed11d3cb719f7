/*
 * Checks that the sequence lists the five border types by raw value 0 to 4, steps through them
 * with a counter, and gives no case for raw values just outside that range.
 */
#include "imageviews/BorderType.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(BorderType, CasesInRawValueOrderAndTheCaseStep) {
    using Sequence = EnumSequence<BorderType>;
    const std::vector<BorderType> all = Sequence::allCases();
    ASSERT_EQ(all.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rawValue(all[std::size_t(i)]), i);
    EXPECT_EQ(all.front(), BorderType::none);
    EXPECT_EQ(all.back(), BorderType::bottom);

    long long counter = 0;
    for (BorderType expected : all) {
        EXPECT_EQ(Sequence::nextCase(counter), expected);
    }
    EXPECT_EQ(counter, 5);
    // A call past the end still raises the counter, so two empty results take it from 5 to 7.
    EXPECT_FALSE(Sequence::nextCase(counter).has_value());
    EXPECT_FALSE(Sequence::nextCase(counter).has_value());
    EXPECT_EQ(counter, 7);

    EXPECT_FALSE(Sequence::fromRawValue(-1).has_value());
    EXPECT_FALSE(Sequence::fromRawValue(5).has_value());
    EXPECT_EQ(Sequence::fromRawValue(2), BorderType::right);
}

}  // namespace
}  // namespace vorla
