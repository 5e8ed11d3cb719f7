#include "platform/media/ExifOrientation.h"

#include "platform/media/Exiv2Setup.h"

#include <exiv2/exiv2.hpp>

namespace vorla::ExifOrientation {

int read(const FilePath& path) {
    prepareExiv2();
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
