#pragma once
// The demo library: a few hundred photos for a newcomer without a photo
// folder, cut from the photographs of the principal-component corpus (the
// photographs that Debian packages ship, tools/pca/corpus.txt).
//
// From each source photograph it makes `imagesPerSource` JPEGs: the whole
// picture and crops of different sizes, places and shapes, every other one
// mirrored. Each photo gets an EXIF capture date; the photos of one source
// share a day (a "session"), and the sessions spread over several years. The
// sessions of about two sources in five carry a GPS position near one of a
// few places. Photos go into a folder per corpus package; the nature
// pictures form a shared album.
//
// Deterministic: the same sources give byte-identical files (a fixed seed, our
// own random numbers, fixed JPEG quality, file times set to the capture date).
// The library is written into "OUTPUT.partial" and renamed to OUTPUT when it is
// complete, so a half-made library is never taken for a finished one.

#include <QString>
#include <QStringList>

#include <vector>

namespace vorla::demo {

struct SourcePhoto {
    QString package;
    QString path;
};

struct DemoOptions {
    int imagesPerSource = 8;
    // The longest side of a written photo, in pixels.
    int maximumSide = 1280;
    int jpegQuality = 88;
};

struct DemoResult {
    bool ok = false;
    int photos = 0;
    int sourcesUsed = 0;
    QStringList missingSources;
    QString error;
};

// The corpus list: "PACKAGE PATH" per line; '#' starts a comment.
std::vector<SourcePhoto> readCorpus(const QString& listPath);

DemoResult makeDemoLibrary(const std::vector<SourcePhoto>& sources, const QString& output,
                           const DemoOptions& options = {});

}  // namespace vorla::demo
