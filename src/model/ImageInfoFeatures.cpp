// The image record's feature computation: the requests for its feature image
// and its tiny mean-colour picture, and the hand-over to FeatureGenerator.

#include "features/FeatureGenerator.h"
#include "features/FeatureVector.h"
#include "model/AppDelegate.h"
#include "model/ImageCacheShared.h"
#include "model/ImageInfo.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/system/DebugLog.h"
#include "sorting/SSM.h"

#include <cmath>

namespace vorla {

// The sorter reads the vectors the feature pass writes; both name the layout.
static_assert(SSM::descriptorLength == descriptorLength);
static_assert(SSM::classifierLength == classifierFeatureCount);
static_assert(SSM::featureVectorLength == featureVectorLength);

namespace {

// The tiny picture's size in points.
constexpr QSizeF tinyImageSize(5, 5);

}  // namespace

PHImageRequestOptions ImageInfo::featureRequestOptions(bool opportunistic) {
    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::none;
    options.deliveryMode = opportunistic ? PHImageRequestOptionsDeliveryMode::opportunistic
                                         : PHImageRequestOptionsDeliveryMode::highQualityFormat;
    options.synchronous = !opportunistic;
    options.networkAccessAllowed = true;
    return options;
}

std::optional<QImage> ImageInfo::requestTinyImage(const PHAsset& asset) {
    // A square target large enough that the shorter side of the fitted
    // picture is about 10 pixels.
    const int side = ImageCacheShared::squareTargetSide(asset, 10.0);
    std::optional<QImage> holder;
    PHImageManager::defaultManager().requestImage(
        asset, QSize(side, side), PHImageContentMode::aspectFit,
        ImageCacheShared::sharedRequestOptions(),
        [&holder](const QImage& result, const QVariantMap& info) {
            ImageCacheShared::imageRequestHandler(result, info, holder, tinyImageSize);
        });
    return holder;
}

void ImageInfo::finishFeatures(const PHAsset& asset, const std::optional<QImage>& image,
                               FeatureGenerator& featureGenerator, AppDelegate& appDelegate) {
    const std::optional<QImage> tiny = requestTinyImage(asset);
    QString reason;
    if (image && tiny) {
        // With the reason of its own: the feature pass computes several
        // records at once on the one generator.
        if (auto vector = featureGenerator.computeFeatureVector(*image, *tiny, reason)) {
            setFeatures(std::move(*vector));
            setFeatureVectorValid(true);
            return;
        }
    } else {
        // The generator never ran: its last error is another image's.
        reason = image ? QStringLiteral("no tiny image") : QStringLiteral("no feature image");
    }
    setFeatureVectorValid(false);
    appDelegate.hasMissingFeatureVectors = true;
    setFeatures(std::vector<float>(featureVectorLength, 0.0f));
    debugLog(QStringLiteral("calculateFeatures: no feature vector for %1 (%2)")
                 .arg(asset.localIdentifier(), reason));
}

void ImageInfo::calculateFeatures(const PHAsset& asset, std::atomic<bool>& requestError,
                                  FeatureGenerator& featureGenerator, AppDelegate& appDelegate) {
    std::optional<QImage> holder;
    PHImageManager::defaultManager().requestImage(
        asset, featureImageSize, PHImageContentMode::aspectFit, featureRequestOptions(false),
        [&holder, &requestError](const QImage& result, const QVariantMap& info) {
            if (info.contains(PHImageErrorKey)) {
                requestError = true;
                debugLog(QStringLiteral("calculateFeatures: %1")
                             .arg(info.value(PHImageErrorKey).toString()));
            }
            if (!result.isNull())
                holder = result;
        });
    finishFeatures(asset, holder, featureGenerator, appDelegate);
}

namespace {

// What the opportunistic request's handler and the waiting requester share.
// The handler may run after the requester has moved on (a late call), so the
// state is owned by both.
struct OpportunisticResult {
    std::mutex mutex;
    std::optional<QImage> image;  // guarded by mutex
    std::atomic<bool> signalled{false};
};

}  // namespace

void ImageInfo::calculateFeaturesOpportunistic(const PHAsset& asset,
                                               std::atomic<bool>& requestError,
                                               FeatureGenerator& featureGenerator,
                                               AppDelegate& appDelegate) {
    auto shared = std::make_shared<OpportunisticResult>();
    lockSemaphore().wait();
    // The handler gives the semaphore back at most once per request,
    // whatever it receives: a second signal would leave the semaphore at 2
    // and let a later computation of this record skip its wait.
    auto release = [this, shared] {
        if (!shared->signalled.exchange(true))
            lockSemaphore().signal();
    };
    PHImageManager::defaultManager().requestImage(
        asset, featureImageSize, PHImageContentMode::aspectFit, featureRequestOptions(true),
        [shared, release, &requestError](const QImage& result, const QVariantMap& info) {
            if (shared->signalled)
                return;
            if (info.contains(PHImageErrorKey)) {
                requestError = true;
                debugLog(QStringLiteral("calculateFeaturesOpportunistic: %1")
                             .arg(info.value(PHImageErrorKey).toString()));
                release();
                return;
            }
            const bool degraded = PHImageInfoFlag(info, PHImageResultIsDegradedKey);
            if (degraded) {
                if (!result.isNull())
                    debugLog("calculateFeaturesOpportunistic: degraded image skipped");
                return;
            }
            if (!result.isNull()) {
                std::lock_guard lock(shared->mutex);
                shared->image = result;
            }
            release();
        });
    lockSemaphore().wait();
    lockSemaphore().signal();
    std::optional<QImage> image;
    {
        std::lock_guard lock(shared->mutex);
        image = shared->image;
    }
    finishFeatures(asset, image, featureGenerator, appDelegate);
}

}  // namespace vorla
