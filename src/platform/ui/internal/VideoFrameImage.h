#pragma once
// The picture of a decoded video frame as an image, turned and mirrored as
// the frame says (as QVideoFrame::toImage() does). Planar 8-bit 4:2:0
// frames (YUV420P and YV12, what FFmpeg's software decoders give for the
// videos of phones and cameras) are converted from their mapped planes on
// the CPU; other formats go through QVideoFrame::toImage(), which in Qt 6.4
// renders through a graphics context of its own and reads the result back
// (without a GPU about 100 ms a 1080p frame, and near a second for the
// first).
//
// Stateless; any thread.

#include "platform/media/YCbCrConversion.h"

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

namespace vorla::internal {

// RGB32 for the 4:2:0 formats above, else what toImage() gives; null for an
// invalid frame or one that cannot be mapped.
QImage imageOfVideoFrame(const QVideoFrame& frame);

// The conversion matrix of `format`'s colour space and range, as Qt's own
// conversion takes it: without a colour space, frames taller than 576 rows
// are BT.709 and others BT.601; without a range, video range.
YCbCrConversion::Matrix videoFrameMatrix(const QVideoFrameFormat& format);

}  // namespace vorla::internal
