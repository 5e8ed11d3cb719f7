#include "imageviews/SlideshowTime.h"

#include "platform/system/UserDefaults.h"

#include <cmath>

namespace vorla::SlideshowTime {

namespace {

const QString key = QStringLiteral("slideshowTime");

double& stored() {
    static double seconds = initialValue(UserDefaults::standard());
    return seconds;
}

}  // namespace

double initialValue(const UserDefaults& defaults) {
    return defaults.hasObjectForKey(key) ? defaults.doubleForKey(key) : fallback;
}

double value() {
    return stored();
}

void setValue(double seconds) {
    stored() = seconds;
}

void replaceNonPositive() {
    // NaN cannot time a slideshow either.
    if (!(stored() > 0))
        stored() = fallback;
}

}  // namespace vorla::SlideshowTime
