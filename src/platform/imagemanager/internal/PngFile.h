#pragma once
// PNG files for the thumbnail cache, whose files are small 8-bit RGBA or RGB
// images read thousands of times a second while a map is drawn.
//
// Reading gives exactly the image that QImageReader gives for the same bytes:
// format, pixels, text chunks and dots per metre. The 8-bit RGB and RGBA
// files without colour-space chunks and with no chunk beyond the texts,
// pHYs and tIME are decoded here, straight into the image's rows, their
// pixel data inflated in one go (libpng inflates a row at a time) and
// without QImageReader's per-read plugin look-up and device layers; every
// other kind of PNG, and any file with a fault (a CRC, a text or the pixel
// data), is handed to QImageReader, so the result never differs from its own.
//
// Writing (through libpng) makes 8-bit RGBA files whose rows are all filtered
// with Sub: undoing it costs little next to the inflate, where the Paeth rows
// that libpng's own choice mostly picks for photographs cost about as much
// again, for files of about the same size.
//
// Stateless and safe to call from any thread at once.

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>

#include <functional>

namespace vorla::PngFile {

// The text chunks met so far, by key (a later chunk of the same key wins, as
// in QImage::text).
using Texts = QMap<QString, QString>;
// Sees the text chunks that come before the pixels; false refuses the file
// before its pixels are decoded. Not called for files left to QImageReader.
using TextCheck = std::function<bool(const Texts& textsBeforePixels)>;

// The image of `data`, a null image when it is no PNG that QImageReader reads
// or when `check` refused it.
QImage read(const QByteArray& data, const TextCheck& check = {});

// `image` as an 8-bit RGBA PNG (converted to ARGB32 first), with its texts
// as text chunks before the pixels: tEXt where the value is Latin-1, else
// iTXt. Keys that a PNG cannot hold (empty, longer than 79 bytes or not
// Latin-1) are left out. Empty on failure.
QByteArray write(const QImage& image);

}  // namespace vorla::PngFile
