#include "platform/media/ExifOrientation.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace vorla::ExifOrientation {

namespace {

// exiv2's XMP parser must be set up once before threads use it, and its
// warnings about odd files would otherwise go to standard error.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

}  // namespace

int read(const FilePath& path) {
    initialiseOnce();
    try {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        if (!image.get())
            return 1;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it == exif.end() || it->count() == 0)
            return 1;
        const long value = it->toLong();
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

}  // namespace vorla::ExifOrientation
