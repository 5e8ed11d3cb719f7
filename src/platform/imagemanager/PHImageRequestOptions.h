#pragma once
// Options of an image, image-data or live-photo request, and the names of the
// result-information keys. Plain values: copy them freely.

#include <QSize>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>

namespace vorla {

using PHImageRequestID = std::int32_t;
inline constexpr PHImageRequestID PHInvalidImageRequestID = 0;

// A target size that asks for the full-size image.
inline const QSize PHImageManagerMaximumSize(-1, -1);

enum class PHImageContentMode { aspectFit = 0, aspectFill = 1 };
inline constexpr PHImageContentMode PHImageContentModeDefault = PHImageContentMode::aspectFit;

enum class PHImageRequestOptionsVersion { current = 0, unadjusted = 1, original = 2 };

enum class PHImageRequestOptionsDeliveryMode {
    // Asynchronous: degraded results may come first, then one final result.
    // Synchronous: one result, as with high quality.
    opportunistic = 0,
    highQualityFormat = 1,  // one final result
    // One result, quick rather than sharp; synchronous: what is at hand
    // (PHImageManager.h).
    fastFormat = 2,
};

enum class PHImageRequestOptionsResizeMode {
    // Aspect fit: the fitted size exactly (long side = the target's), never
    // larger than the original; aspect fill: the covering size, never larger.
    none = 0,
    fast = 1,   // as none, with fast filtering
    exact = 2,  // the fitted or covering size exactly, enlarging small originals
};

// Result-information keys (QVariantMap keys). The error is a QString
// describing the failure; the flags are bools.
inline const QString PHImageErrorKey = QStringLiteral("PHImageErrorKey");
inline const QString PHImageCancelledKey = QStringLiteral("PHImageCancelledKey");
inline const QString PHImageResultIsDegradedKey = QStringLiteral("PHImageResultIsDegradedKey");
inline const QString PHImageResultIsInCloudKey = QStringLiteral("PHImageResultIsInCloudKey");
inline const QString PHImageResultRequestIDKey = QStringLiteral("PHImageResultRequestIDKey");

// Download progress of an original that is not on this machine: progress 0..1,
// the failure when one is reported, a stop flag the handler may set to
// abandon the request, and information (the request identifier). Called on
// one of the image manager's worker threads, in order, never after the
// request's final result.
using PHAssetImageProgressHandler = std::function<void(
    double progress, const std::optional<QString>& error, bool* stop, const QVariantMap& info)>;

struct PHImageRequestOptions {
    PHImageRequestOptionsVersion version = PHImageRequestOptionsVersion::current;
    PHImageRequestOptionsDeliveryMode deliveryMode =
        PHImageRequestOptionsDeliveryMode::opportunistic;
    PHImageRequestOptionsResizeMode resizeMode = PHImageRequestOptionsResizeMode::fast;
    bool networkAccessAllowed = false;
    bool synchronous = false;
    PHAssetImageProgressHandler progressHandler;
};

enum class PHVideoRequestOptionsVersion { current = 0, original = 1 };

enum class PHVideoRequestOptionsDeliveryMode {
    automatic = 0,
    highQualityFormat = 1,
    mediumQualityFormat = 2,
    fastFormat = 3,
};

struct PHVideoRequestOptions {
    PHVideoRequestOptionsVersion version = PHVideoRequestOptionsVersion::current;
    PHVideoRequestOptionsDeliveryMode deliveryMode = PHVideoRequestOptionsDeliveryMode::automatic;
    bool networkAccessAllowed = false;
    PHAssetImageProgressHandler progressHandler;
};

struct PHLivePhotoRequestOptions {
    PHImageRequestOptionsVersion version = PHImageRequestOptionsVersion::current;
    PHImageRequestOptionsDeliveryMode deliveryMode =
        PHImageRequestOptionsDeliveryMode::opportunistic;
    bool networkAccessAllowed = false;
    PHAssetImageProgressHandler progressHandler;
};

// Reads a flag of a result's information the way the callers do: false when
// absent or not a Boolean.
inline bool PHImageInfoFlag(const QVariantMap& info, const QString& key) {
    const auto it = info.constFind(key);
    return it != info.constEnd() && it->typeId() == QMetaType::Bool && it->toBool();
}

}  // namespace vorla
