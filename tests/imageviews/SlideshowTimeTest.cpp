#include "imageviews/SlideshowTime.h"

#include "platform/system/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(SlideshowTime, StoredValueOrThreeAndNonPositiveBecomesThree) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("settings.conf"));
    EXPECT_EQ(SlideshowTime::initialValue(defaults), 3);
    const struct { double stored, afterSetUp; } rows[] = {{2.5, 2.5}, {0, 3}, {-1, 3}, {10, 10}};
    for (const auto& row : rows) {
        defaults.setDouble("slideshowTime", row.stored);
        SlideshowTime::setValue(SlideshowTime::initialValue(defaults));
        EXPECT_EQ(SlideshowTime::value(), row.stored);
        SlideshowTime::replaceNonPositive();
        EXPECT_EQ(SlideshowTime::value(), row.afterSetUp) << row.stored;
    }
    // An integer written by another program counts as its value.
    defaults.setInteger("slideshowTime", 4);
    EXPECT_EQ(SlideshowTime::initialValue(defaults), 4);
}

}  // namespace
}  // namespace vorla
