#pragma once
// The size of the XMP packet a still carries, found from its container's
// structure alone (chunk and tag headers; the packet is never read), so that
// the metadata reader can leave a packet no photo needs to the side before
// the XMP parser spends seconds on it.
//
// Formats whose packet can be of any size: PNG (an "iTXt" chunk with the
// keyword "XML:com.adobe.xmp"), WebP (the "XMP " chunk) and TIFF (tag 700 of
// the first directory). A JPEG's packet is one APP1 segment, at most 64 KB,
// and the others carry none the reader parses: 0.
//
// Stateless; safe from any thread.

#include <QByteArray>
#include <QIODevice>

namespace vorla::XmpPacketProbe {

// Bytes of the largest XMP packet of the file open in `device` (its format
// told by its first bytes, not its name); 0 when it has none, the format is
// not one of the above, or the structure cannot be read (the reader then
// finds out itself). `start` holds the file's first bytes as far as the
// caller has read them (possibly none): what lies within them is not read
// again. Other headers are read through seeks; the device is left at some
// place within the file.
qint64 packetSize(QIODevice& device, const QByteArray& start = {});

}  // namespace vorla::XmpPacketProbe
