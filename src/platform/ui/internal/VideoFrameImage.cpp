/*
 * Gives the picture of a decoded frame as a QImage. A frame in one of the two planar formats is
 * mapped, its planes go to YCbCrConversion with the matrix picked from the frame's format, and the
 * result is mirrored and turned here. A frame in another format, or one whose conversion came back
 * null, goes to QVideoFrame::toImage(), so a failure in the fast path costs time but not the
 * picture.
 */
#include "platform/ui/internal/VideoFrameImage.h"

#include <QThread>
#include <QTransform>

#include <algorithm>
#include <optional>

namespace vorla::internal {

namespace {

// The planes of Cb and Cr of the 4:2:0 formats converted here; none for any
// other format.
struct ChromaPlanes {
    int cb = 1;
    int cr = 2;
};

std::optional<ChromaPlanes> chromaPlanes(QVideoFrameFormat::PixelFormat format) {
    switch (format) {
        case QVideoFrameFormat::Format_YUV420P:
            return ChromaPlanes{1, 2};
        case QVideoFrameFormat::Format_YV12:
            // YV12 stores Cr ahead of Cb, so the two indexes swap; mixing them up would exchange
            // blue and red.
            return ChromaPlanes{2, 1};
        default:
            return std::nullopt;
    }
}

QImage upright(QImage image, const QVideoFrame& frame) {
    if (image.isNull())
        return image;
    const bool bottomUp =
        frame.surfaceFormat().scanLineDirection() == QVideoFrameFormat::BottomToTop;
    // Mirroring comes before the turn, and the order matters: after a turn of 90 degrees the same
    // mirroring would flip the picture's other axis.
    if (frame.mirrored() || bottomUp)
        image.mirror(frame.mirrored(), bottomUp);
    const int degrees = int(frame.rotationAngle());
    if (degrees != 0)
        image = image.transformed(QTransform().rotate(degrees));
    return image;
}

QImage convertPlanes(QVideoFrame frame, const ChromaPlanes& chroma) {
    // A null image here tells imageOfVideoFrame to fall back to toImage().
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    QImage image;
    if (frame.planeCount() >= 3) {
        YCbCrConversion::Planes planes;
        planes.y = frame.bits(0);
        planes.yStride = frame.bytesPerLine(0);
        planes.cb = frame.bits(chroma.cb);
        planes.cr = frame.bits(chroma.cr);
        planes.chromaStride = frame.bytesPerLine(chroma.cb);
        planes.lumaSize = frame.size();
        // One stride for both chroma planes is what the converter takes.
        if (frame.bytesPerLine(chroma.cr) == planes.chromaStride) {
            // Worked out once, at the first conversion, and then shared by later calls.
            static const int threads = std::max(1, QThread::idealThreadCount());
            image = YCbCrConversion::toRgb32(planes, videoFrameMatrix(frame.surfaceFormat()), 1,
                                             threads);
        }
    }
    // The plane pointers hold only while the frame is mapped, so the conversion has to be finished
    // by here.
    frame.unmap();
    return image;
}

}  // namespace

YCbCrConversion::Matrix videoFrameMatrix(const QVideoFrameFormat& format) {
    // Matrix coefficient codes of ISO/IEC 23091-2, which the converter knows.
    constexpr int bt709 = 1, bt601 = 6, bt2020 = 9;
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    // Only a default, kept for an undefined colour space: 1080 rows give BT.709, exactly 576 rows
    // still BT.601.
    int code = format.frameHeight() > 576 ? bt709 : bt601;
    switch (format.colorSpace()) {
        case QVideoFrameFormat::ColorSpace_BT601:
            code = bt601;
            break;
        case QVideoFrameFormat::ColorSpace_BT709:
            code = bt709;
            break;
        case QVideoFrameFormat::ColorSpace_BT2020:
            code = bt2020;
            break;
        case QVideoFrameFormat::ColorSpace_AdobeRgb:
            // JPEG's full-range BT.601.
            return *YCbCrConversion::Matrix::forCoefficients(bt601, true);
        case QVideoFrameFormat::ColorSpace_Undefined:
            break;
    }
    // The result is dereferenced without a check, so a code added above must be one that
    // forCoefficients accepts.
    return *YCbCrConversion::Matrix::forCoefficients(code, full);
}

QImage imageOfVideoFrame(const QVideoFrame& frame) {
    if (!frame.isValid())
        return {};
    if (const std::optional<ChromaPlanes> chroma = chromaPlanes(frame.pixelFormat())) {
        QImage converted = convertPlanes(frame, *chroma);
        if (!converted.isNull())
            return upright(std::move(converted), frame);
    }
    // No upright() here: toImage() has already applied the frame's turn and mirroring.
    return frame.toImage();
}

}  // namespace vorla::internal
