#include "imageviews/SlideshowTime.h"

#include "model/Settings.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(SlideshowTime, StoredValueOrThreeAndNonPositiveBecomesThree) {
    UserDefaults& defaults = UserDefaults::standard();
    // The first read of the run, with the key absent (each test process has
    // a settings file of its own).
    defaults.removeObjectForKey("slideshowTime");
    EXPECT_EQ(SlideshowTime::value(), 3);
    const struct { double stored, afterSetUp; } rows[] = {{2.5, 2.5}, {0, 3}, {-1, 3}, {10, 10}};
    for (const auto& row : rows) {
        Settings::slideshowTime.store(row.stored);
        EXPECT_EQ(SlideshowTime::value(), row.stored);
        EXPECT_EQ(Settings::slideshowTime.stored(defaults), row.stored);
        SlideshowTime::replaceNonPositive();
        EXPECT_EQ(SlideshowTime::value(), row.afterSetUp) << row.stored;
    }
}

}  // namespace
}  // namespace vorla
