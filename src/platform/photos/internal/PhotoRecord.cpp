/*
 * Flattens a catalog record into the public asset snapshot, and compares two such snapshots field
 * by field. The primary file supplies the values; a paired video adds the live flag and its path,
 * and lends its date or location only where the primary has none.
 */
#include "platform/photos/internal/PhotoRecord.h"

namespace vorla {

PHAsset makePhotoAsset(const PhotoRecord& record, const QString& localIdentifier, bool isFavorite,
                       bool isHidden, const std::optional<QDateTime>& modificationDate) {
    auto d = std::make_shared<PHAssetData>();
    const PhotoFileMetadata& p = record.primary;
    d->localIdentifier = localIdentifier;
    d->mediaType = p.mediaType;
    d->mediaSubtypes = p.mediaSubtypes;
    if (record.paired)
        d->mediaSubtypes |= PHAssetMediaSubtype::photoLive;
    d->sourceType = record.sharedAlbum.isEmpty() ? PHAssetSourceType::userLibrary
                                                 : PHAssetSourceType::cloudShared;
    d->creationDate = p.creationDate;
    if (!d->creationDate && record.paired)
        d->creationDate = record.paired->creationDate;
    // From here on the date is set: 1,500,000,000 ns becomes 1500 ms, 1.5 s after the epoch in
    // UTC.
    if (!d->creationDate)
        d->creationDate = QDateTime::fromMSecsSinceEpoch(p.file.mtimeNs / 1000000, Qt::UTC);
    d->modificationDate = modificationDate;
    d->location = p.location;
    if (!d->location && record.paired)
        d->location = record.paired->location;
    d->pixelWidth = p.pixelWidth;
    d->pixelHeight = p.pixelHeight;
    // A still paired with a video keeps 0 here; the clip's length is not carried over.
    d->duration = p.mediaType == PHAssetMediaType::video ? p.duration : 0;
    d->isFavorite = isFavorite;
    d->isHidden = isHidden;
    d->filePath = p.file.path;
    if (record.paired)
        d->pairedVideoFilePath = record.paired->file.path;
    return PHAsset(std::move(d));
}

// True when the compared fields are equal. A field newly added to the snapshot must join this
// list, or its changes go unnoticed. Creation dates compare as instants, whatever their time
// zones.
bool sameAssetContent(const PHAssetData& a, const PHAssetData& b) {
    return a.localIdentifier == b.localIdentifier && a.mediaType == b.mediaType &&
           a.mediaSubtypes == b.mediaSubtypes && a.sourceType == b.sourceType &&
           a.creationDate == b.creationDate && a.location == b.location &&
           a.pixelWidth == b.pixelWidth && a.pixelHeight == b.pixelHeight &&
           a.duration == b.duration && a.isFavorite == b.isFavorite && a.isHidden == b.isHidden &&
           a.filePath == b.filePath && a.pairedVideoFilePath == b.pairedVideoFilePath;
}

}  // namespace vorla
