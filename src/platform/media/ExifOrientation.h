#pragma once
// The EXIF orientation of an image file (1 = up ... 8, in the EXIF numbering),
// read with exiv2. Files without one, or that exiv2 cannot read, give 1.
// Safe from any thread.

#include "platform/system/FilePath.h"

namespace vorla::ExifOrientation {

int read(const FilePath& path);

}  // namespace vorla::ExifOrientation
