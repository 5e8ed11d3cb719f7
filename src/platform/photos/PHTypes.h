#pragma once
// Value types and enumerations of the photo library stand-in. The numeric
// values are the ones the program's code compares against and stores, so they
// are part of the interface and never change.

#include <QtGlobal>

#include <cstdint>
#include <limits>

namespace vorla {

// Index or count that is not known or not found (the largest signed integer).
inline constexpr qint64 PHNotFound = std::numeric_limits<qint64>::max();

enum class PHAuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

enum class PHAssetMediaType { unknown = 0, image = 1, video = 2, audio = 3 };

// Bit set of asset subtypes.
namespace PHAssetMediaSubtype {
inline constexpr quint32 none = 0;
inline constexpr quint32 photoPanorama = 1u << 0;
inline constexpr quint32 photoHDR = 1u << 1;
inline constexpr quint32 photoScreenshot = 1u << 2;
inline constexpr quint32 photoLive = 1u << 3;
inline constexpr quint32 photoDepthEffect = 1u << 4;
inline constexpr quint32 videoStreamed = 1u << 16;
inline constexpr quint32 videoHighFrameRate = 1u << 17;
inline constexpr quint32 videoTimelapse = 1u << 18;
}  // namespace PHAssetMediaSubtype

// Bit set of asset source types; fetch options take a set of them.
namespace PHAssetSourceType {
inline constexpr quint32 none = 0;
inline constexpr quint32 userLibrary = 1u << 0;
inline constexpr quint32 cloudShared = 1u << 1;
inline constexpr quint32 iTunesSynced = 1u << 2;
}  // namespace PHAssetSourceType

enum class PHAssetCollectionType : qint64 { album = 1, smartAlbum = 2, moment = 3 };

// Subtypes of asset collections. `any` matches every subtype in a fetch.
enum class PHAssetCollectionSubtype : qint64 {
    albumRegular = 2,
    albumSyncedEvent = 3,
    albumSyncedFaces = 4,
    albumSyncedAlbum = 5,
    albumImported = 6,
    albumMyPhotoStream = 100,
    albumCloudShared = 101,
    smartAlbumGeneric = 200,
    smartAlbumPanoramas = 201,
    smartAlbumVideos = 202,
    smartAlbumFavorites = 203,
    smartAlbumTimelapses = 204,
    smartAlbumAllHidden = 205,
    smartAlbumRecentlyAdded = 206,
    smartAlbumBursts = 207,
    smartAlbumSlomoVideos = 208,
    smartAlbumUserLibrary = 209,
    smartAlbumSelfPortraits = 210,
    smartAlbumScreenshots = 211,
    smartAlbumDepthEffect = 212,
    smartAlbumLivePhotos = 213,
    smartAlbumAnimated = 214,
    smartAlbumLongExposures = 215,
    any = std::numeric_limits<qint64>::max(),
};

// What may be done to an asset.
enum class PHAssetEditOperation { deleteAsset = 1, content = 2, properties = 3 };

// What may be done to a collection.
enum class PHCollectionEditOperation {
    deleteContent = 1,
    removeContent = 2,
    addContent = 3,
    createContent = 4,
    rearrangeContent = 5,
    rename = 6,
    deleteCollection = 7,
};

}  // namespace vorla
