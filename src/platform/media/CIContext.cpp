#include "platform/media/CIContext.h"

#include "platform/media/HeifImageReader.h"
#include "platform/media/JpegImageWriter.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

// H.273 colour primaries: 12 is SMPTE EG 432-1, the Display P3 of phone
// cameras; 1 (BT.709) and everything unknown are taken as sRGB.
QByteArray profileForPrimaries(int primaries) {
    if (primaries == 12) {
        static const QByteArray displayP3 =
            QColorSpace(QColorSpace::Primaries::DciP3D65, QColorSpace::TransferFunction::SRgb)
                .iccProfile();
        return displayP3;
    }
    static const QByteArray sRgb = QColorSpace(QColorSpace::SRgb).iccProfile();
    return sRgb;
}

}  // namespace

std::optional<QByteArray> CIContext::jpegRepresentation(const QByteArray& heifData,
                                                        double quality) const {
    if (!std::isfinite(quality))
        return std::nullopt;
    std::optional<HeifImageReader::Picture> picture = HeifImageReader::decodePicture(heifData);
    if (!picture)
        return std::nullopt;
    const QByteArray profile = picture->iccProfile.isEmpty()
                                   ? profileForPrimaries(picture->colourPrimaries)
                                   : picture->iccProfile;
    const int jpegQuality = std::clamp(int(std::lround(quality * 100)), 1, 100);
    return JpegImageWriter::encode(picture->image, jpegQuality, profile);
}

}  // namespace vorla
