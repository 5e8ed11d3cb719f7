#pragma once
// The library's own record of one asset: the public snapshot plus what the
// catalog and the scanner need (file identities, metadata that only smart
// albums and people albums read). Internal to the photo library.

#include "platform/photos/PHAsset.h"
#include "platform/system/BoxedOptional.h"
#include "platform/system/BoxedUnlessEmpty.h"
#include "platform/system/FilePath.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorla {

// Recognises a file without reading it: path, inode, size, modification time.
struct PhotoFileIdentity {
    FilePath path;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    bool operator==(const PhotoFileIdentity&) const = default;
};

// What the metadata reader finds in one file.
struct PhotoFileMetadata {
    PhotoFileIdentity file;
    PHAssetMediaType mediaType = PHAssetMediaType::unknown;
    quint32 mediaSubtypes = 0;
    std::optional<QDateTime> creationDate;
    std::optional<GeoLocation> location;
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    double duration = 0;
    double frameRate = 0;
    bool selfie = false;
    bool animated = false;
    // Few files name people: boxed, the empty list of each other file costs
    // a pointer (a catalog holds a record of each photo).
    BoxedUnlessEmpty<QStringList> people;
    bool operator==(const PhotoFileMetadata&) const = default;
};

struct PhotoRecord {
    PHAsset asset;
    PhotoFileMetadata primary;  // the still, or the video
    // A live photo's video. Few records have one, and a catalog holds one
    // record per photo, so the empty slot costs a pointer, not a metadata.
    BoxedOptional<PhotoFileMetadata> paired;
    qint64 addedMs = 0;  // when the catalog first saw it
    // The folder's name under "Shared Albums"; empty (and not held) for the
    // library's own photos, which are most.
    BoxedUnlessEmpty<QString> sharedAlbum;
    qint64 sequence = 0;  // the library's own order
};

}  // namespace vorla

namespace vorla {

// The public snapshot of a record: the metadata of its files and the
// catalog's own properties. The creation date is the date taken, else the
// video's creation time, else the file's modification time.
PHAsset makePhotoAsset(const PhotoRecord& record, const QString& localIdentifier, bool isFavorite,
                       bool isHidden, const std::optional<QDateTime>& modificationDate);

// Whether two snapshots differ in anything but the modification date.
bool sameAssetContent(const PHAssetData& a, const PHAssetData& b);

}  // namespace vorla
