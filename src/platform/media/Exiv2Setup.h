#pragma once
// exiv2's set-up for the whole process: every use of exiv2 (image metadata,
// EXIF orientation, XMP) calls prepareExiv2() first. The first call, from any
// thread, initialises the XMP parser once, with a lock that serialises the
// XMP toolkit across threads (it is not thread-safe by itself), turns on the
// reading of HEIF metadata and mutes exiv2's warnings about odd files;
// later calls return at once. Safe from any thread.

namespace vorla {

void prepareExiv2();

}  // namespace vorla
