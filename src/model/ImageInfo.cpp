#include "model/ImageInfo.h"

#include "model/GregorianCalendar.h"
#include "model/LocalFavorites.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHPhotoLibrary.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorla {

std::atomic<bool> ImageInfo::legacyFeaturesDecoded{false};

ImageInfo::ImageInfo() = default;

ImageInfo::~ImageInfo() {
    delete lockSemaphore_.load();
}

DispatchSemaphore& ImageInfo::lockSemaphore() {
    DispatchSemaphore* semaphore = lockSemaphore_.load(std::memory_order_acquire);
    if (semaphore)
        return *semaphore;
    auto made = std::make_unique<DispatchSemaphore>(1);
    // Two first users race: one semaphore wins, the other is dropped.
    if (lockSemaphore_.compare_exchange_strong(semaphore, made.get(), std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
        return *made.release();
    }
    return *semaphore;
}

ImageInfo::ImageInfo(std::optional<PHAsset> asset, std::optional<QDateTime> creationDate,
                     std::optional<QDateTime> modificationDate)
    : asset_(std::move(asset)),
      creationDate_(std::move(creationDate)),
      modificationDate_(std::move(modificationDate)) {}

SharedFeatures ImageInfo::sharedFeatures() const {
    std::lock_guard lock(mutex_);
    return features_;
}

std::vector<float> ImageInfo::featuresSnapshot() const {
    return sharedFeatures().toVector();
}

bool ImageInfo::appendFeatures(std::vector<float>& out, std::size_t length) const {
    const SharedFeatures features = sharedFeatures();
    if (features.size() < length)
        return false;
    out.insert(out.end(), features.data(), features.data() + length);
    return true;
}

void ImageInfo::setFeatures(const std::vector<float>& features) {
    setFeatures(SharedFeatures(features));
}

void ImageInfo::setFeatures(SharedFeatures features) {
    // The old vector goes once its last reader lets it go, outside the lock.
    std::unique_lock lock(mutex_);
    features_.swap(features);
    lock.unlock();
}

std::shared_ptr<ImageInfo> ImageInfo::clone() const {
    const std::optional<PHAsset> a = asset();
    auto copy = std::make_shared<ImageInfo>(a, creationDate_, modificationDate_);
    // The copy shares the vector: neither record changes it.
    copy->setFeatures(sharedFeatures());
    copy->setMovable(movable());
    copy->setYear(year());
    copy->setFeatureVectorValid(isFeatureVectorValid());
    // Only the program's own mark is copied. Assigning the favourite through
    // the setter for an editable asset would ask the photo library to write
    // the flag it already has, once for every filler copy; the copy reads
    // that flag from the shared asset anyway.
    if (a && !a->canPerformEditOperation(PHAssetEditOperation::properties)) {
        copy->setFavorite(isLocalFavorite());
    }
    copy->setCloneOfLocalIdentifier(a ? std::optional<QString>(a->localIdentifier())
                                      : std::nullopt);
    return copy;
}

std::shared_ptr<ImageInfo> ImageInfo::replacementFor(const PHAsset& changed) const {
    auto record =
        std::make_shared<ImageInfo>(changed, changed.creationDate(), changed.modificationDate());
    record->calculateYear();
    record->setLocalFavorite(isLocalFavorite());
    return record;
}

void ImageInfo::calculateYear() {
    if (creationDate_)
        setYear(gregorianYear(*creationDate_));
}

bool ImageInfo::hasSameDates(const ImageInfo& other) const {
    return creationDate_ == other.creationDate_ && modificationDate_ == other.modificationDate_;
}

bool ImageInfo::isFavorite() const {
    const std::optional<PHAsset> a = asset();
    if (!a)
        return false;
    if (a->canPerformEditOperation(PHAssetEditOperation::properties))
        return a->isFavorite();
    return isLocalFavorite();
}

void ImageInfo::setFavorite(bool favorite) {
    const std::optional<PHAsset> a = asset();
    if (!a)
        return;
    if (a->canPerformEditOperation(PHAssetEditOperation::properties)) {
        // The record sees the new flag once the change analysis has replaced
        // its asset with the changed one.
        if (auto library = PHPhotoLibrary::shared()) {
            const PHAsset target = *a;
            library->performChanges([target, favorite] {
                if (auto request = PHAssetChangeRequest::changeRequestForAsset(target)) {
                    request->setFavorite(favorite);
                }
            });
        }
        return;
    }
    setLocalFavorite(favorite);
    if (favorite) {
        LocalFavorites::insert(a->localIdentifier());
    } else {
        LocalFavorites::remove(a->localIdentifier());
    }
}

void ImageInfo::encode(KeyedEncoder& coder) const {
    const std::optional<QString> cloneOf = isCloneOfLocalIdentifier();
    // The vector as it is now, read without the lock while it is encoded.
    const SharedFeatures features = sharedFeatures();
    coder.encodeObject("isClone", cloneOf ? ArchiveValue::string(*cloneOf) : ArchiveValue::null());
    if (!cloneOf) {
        if (creationDate_) {
            coder.encodeObject("creationData",
                               ArchiveValue::date(ArchiveDate::fromDateTime(*creationDate_)));
        }
        coder.encodeInteger("year", year());
        if (modificationDate_) {
            coder.encodeObject("modificationDate",
                               ArchiveValue::date(ArchiveDate::fromDateTime(*modificationDate_)));
        }
        if (isFeatureVectorValid()) {
            QByteArray bytes(static_cast<qsizetype>(features.size() * sizeof(float)),
                             Qt::Uninitialized);
            // An empty vector has no storage to copy from (a null pointer,
            // which the byte-order copy must not be given).
            if (!features.empty()) {
                qToLittleEndian<float>(features.data(), static_cast<qsizetype>(features.size()),
                                       bytes.data());
            }
            coder.encodeObject("featuresData", ArchiveValue::data(bytes));
        }
    }
    if (isLocalFavorite())
        coder.encodeBool("isLocalFavorite", true);
}

namespace {

std::optional<QDateTime> decodeDate(const KeyedDecoder& coder, std::string_view key) {
    const ArchiveValue value = coder.decodeObject(key);
    return value.toDate() ? value.toDate()->toDateTime() : std::nullopt;
}

// The old form: an array of numbers. Anything else gives no vector.
std::vector<float> decodeLegacyFeatures(const ArchiveValue& value) {
    std::vector<float> features;
    const ArchiveArray* array = value.toArray();
    if (!array)
        return features;
    features.reserve(array->size());
    for (const ArchiveValue& item : *array) {
        if (const double* d = item.toReal()) {
            features.push_back(static_cast<float>(*d));
        } else if (const long long* i = item.toInteger()) {
            features.push_back(static_cast<float>(*i));
        } else {
            return {};
        }
    }
    return features;
}

}  // namespace

std::shared_ptr<KeyedCodable> ImageInfo::decode(const KeyedDecoder& coder) {
    if (!coder.spend(sizeof(ImageInfo)))
        return nullptr;
    auto info = std::make_shared<ImageInfo>(std::nullopt, decodeDate(coder, "creationData"),
                                            decodeDate(coder, "modificationDate"));
    const ArchiveValue cloneValue = coder.decodeObject("isClone");
    if (const QString* cloneOf = cloneValue.toString()) {
        info->setCloneOfLocalIdentifier(*cloneOf);
    }
    info->setLocalFavorite(coder.decodeBool("isLocalFavorite"));

    // Every record copies its vector, also from a data object or an array
    // that many records share; so each copy is paid for. The bytes are read
    // where they lie in the file: a copy of each vector on its way into its
    // record cost an allocation per record at every start.
    SharedFeatures features;
    if (const auto bytes = coder.decodeDataInPlace("featuresData")) {
        const std::size_t count = static_cast<std::size_t>(bytes->size()) / sizeof(float);
        if (!coder.spend(count * sizeof(float)))
            return nullptr;
        // Fewer than four bytes hold no value: the vector stays empty (and
        // without storage to copy into), so the record has no valid vector.
        features = SharedFeatures::filled(count, [&](float* values) {
            qFromLittleEndian<float>(bytes->constData(), static_cast<qsizetype>(count), values);
        });
    } else {
        const ArchiveValue legacy = coder.decodeObject("features");
        if (const ArchiveArray* array = legacy.toArray();
            array && !coder.spend(array->size() * sizeof(float))) {
            return nullptr;
        }
        features = SharedFeatures(decodeLegacyFeatures(legacy));
        if (!features.empty())
            legacyFeaturesDecoded.store(true);
    }
    // A damaged record can carry a NaN or an infinity, which a computed vector never
    // holds; without a vector the record is analysed again.
    const std::span<const float> values = features.values();
    if (!std::all_of(values.begin(), values.end(), [](float f) { return std::isfinite(f); }))
        features = SharedFeatures();
    info->setFeatureVectorValid(!features.empty());
    info->features_ = std::move(features);

    const ArchiveValue year = coder.decodeObject("year");
    if (const long long* y = year.toInteger()) {
        info->setYear(*y);
    } else {
        info->calculateYear();
    }
    return info;
}

}  // namespace vorla
