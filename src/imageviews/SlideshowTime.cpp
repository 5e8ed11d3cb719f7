#include "imageviews/SlideshowTime.h"

#include "model/Settings.h"

namespace vorla::SlideshowTime {

double value() {
    return Settings::slideshowTime.value();
}

void replaceNonPositive() {
    // NaN cannot time a slideshow either.
    if (!(Settings::slideshowTime.value() > 0))
        Settings::slideshowTime.set(fallback);
}

}  // namespace vorla::SlideshowTime
