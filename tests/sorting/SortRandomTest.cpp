/*
 * Checks that SortRandom gives the same 2000 numbers as the C library's rand after srand, for four
 * seeds including 0.
 */
#include "sorting/SortRandom.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(SortRandom, FollowsTheCLibrarySequenceForItsSeed) {
    for (const unsigned seed : {8u, 1u, 0u, 123456789u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        SortRandom random(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(random.next(), std::rand()) << "draw " << i;
    }
}

}  // namespace
}  // namespace vorla
