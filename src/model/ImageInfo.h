#pragma once
// The image record: one per photo or video of the library, plus the filler
// copies that fill spare cells of the sorted map. Shared by reference between
// the archive root's dictionary, the cells of the maps, the year records and
// the screens.
//
// Threading contract: background work (library pass, feature pass, change
// analysis) writes a record's fields while screens read them on the main
// thread. The Boolean and integer fields are atomics; the vector, the asset,
// the clone identifier and the map position share the record's lock, a leaf
// one (nothing else is locked while it is held), and their getters hand out
// copies. A vector never changes once the record has it: a writer gives the
// record a new one, so a reader that took one (`sharedFeatures`) reads it
// without any lock while the record moves on. The exception is `features()`,
// the in-place access the sorter and the similarity ranking use: while
// either runs, nothing may replace the vectors of the records it sorts (they
// run under the library-processing semaphore, as do the writers).
// creationDate, modificationDate and lockSemaphore never change after
// construction.

#include "model/ImageMapPosition.h"
#include "model/SharedFeatures.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/dispatch/CompactMutex.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/photos/PHAsset.h"
#include "platform/system/BoxedOptional.h"
#include "sorting/MapPlace.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vorla {

class AppDelegate;
class FeatureGenerator;
struct PHImageRequestOptions;

class ImageInfo final : public KeyedCodable, public MapPlace {
  public:
    // The record a map cell is, or null (an empty cell, a place of another
    // kind). The maps' loops ask this of every cell: an exact type test,
    // which the class being final makes the same as a dynamic_cast at a
    // fraction of its cost.
    static const ImageInfo* fromPlace(const MapPlace* place) {
        return place && typeid(*place) == typeid(ImageInfo) ? static_cast<const ImageInfo*>(place)
                                                            : nullptr;
    }
    static ImageInfo* fromPlace(MapPlace* place) {
        return const_cast<ImageInfo*>(fromPlace(static_cast<const MapPlace*>(place)));
    }
    // The size in pixels of the image requested for a feature computation.
    static constexpr QSize featureImageSize{128, 128};
    // The options of a feature computation's request (the opportunistic one
    // or the synchronous one). Whatever decodes ahead for the computation asks
    // with the same options, so that the image manager's cache answers it.
    static PHImageRequestOptions featureRequestOptions(bool opportunistic);
    static inline const QString className = QStringLiteral("Vorla.ImageInfo");

    // Set by decoding when a record's vector came from the old key
    // "features"; the archive loader clears it before and reads it after.
    static std::atomic<bool> legacyFeaturesDecoded;

    ImageInfo();
    ImageInfo(std::optional<PHAsset> asset, std::optional<QDateTime> creationDate,
              std::optional<QDateTime> modificationDate);
    ImageInfo(const ImageInfo&) = delete;
    ImageInfo& operator=(const ImageInfo&) = delete;
    ~ImageInfo() override;

    // The cell's vector in place (see the threading contract above).
    std::span<const float> features() const override { return features_.values(); }
    // The vector, taken under the record's lock: it stays as it is for as
    // long as the caller holds it, whatever the record is given meanwhile.
    SharedFeatures sharedFeatures() const;
    std::vector<float> featuresSnapshot() const;
    // Appends the first `length` values of the vector to `out` under the
    // record's lock and answers true; appends nothing and answers false when
    // the vector is shorter. For readers that copy many vectors into one
    // buffer without an allocation each.
    bool appendFeatures(std::vector<float>& out, std::size_t length) const;
    void setFeatures(const std::vector<float>& features);
    void setFeatures(SharedFeatures features);

    bool isFeatureVectorValid() const { return isFeatureVectorValid_.load(); }
    void setFeatureVectorValid(bool valid) { isFeatureVectorValid_.store(valid); }
    bool movable() const override { return movable_.load(); }
    void setMovable(bool movable) { movable_.store(movable); }
    std::optional<QString> isCloneOfLocalIdentifier() const {
        std::lock_guard lock(mutex_);
        return isCloneOfLocalIdentifier_ ? std::optional<QString>(*isCloneOfLocalIdentifier_)
                                         : std::nullopt;
    }
    void setCloneOfLocalIdentifier(std::optional<QString> localIdentifier) {
        BoxedOptional<QString> mark(std::move(localIdentifier));
        std::lock_guard lock(mutex_);
        std::swap(isCloneOfLocalIdentifier_, mark);
    }
    bool isLocalFavorite() const { return isLocalFavorite_.load(); }
    void setLocalFavorite(bool favorite) { isLocalFavorite_.store(favorite); }
    const std::optional<QDateTime>& creationDate() const { return creationDate_; }
    const std::optional<QDateTime>& modificationDate() const { return modificationDate_; }
    long long year() const { return year_.load(); }
    void setYear(long long year) { year_.store(year); }
    std::optional<PHAsset> asset() const {
        std::lock_guard lock(mutex_);
        return asset_;
    }
    // Answers read(asset) with the asset read under its lock, for a reader of
    // many records that needs no copy of each one; `read` must not call into
    // the record.
    template <class Read>
    decltype(auto) readAsset(Read&& read) const {
        std::lock_guard lock(mutex_);
        return std::forward<Read>(read)(asset_);
    }
    void setAsset(std::optional<PHAsset> asset) {
        std::lock_guard lock(mutex_);
        asset_.swap(asset);
    }
    ImageMapPosition mapPosition() const {
        std::lock_guard lock(mutex_);
        return mapPosition_;
    }
    void setMapPosition(ImageMapPosition position) {
        std::lock_guard lock(mutex_);
        mapPosition_ = position;
    }
    // Made at its first use: a start with stored vectors computes none, and
    // a library holds a record per photo.
    DispatchSemaphore& lockSemaphore();

    // The filler copy: same asset, dates, vector, validity, movability, year
    // and favourite mark, with isCloneOfLocalIdentifier set to the asset's
    // identifier. Never writes to the photo library.
    std::shared_ptr<ImageInfo> clone() const;
    // The record that replaces this one when the library changed its photo:
    // `changed` with its dates and the year they give (0 without a creation
    // date); of this record only the program's favourite mark carries over.
    // The vector (none, not valid), the map position, the clone mark and
    // movability start anew. Never writes to the photo library.
    std::shared_ptr<ImageInfo> replacementFor(const PHAsset& changed) const;
    // Sets `year` from creationDate; unchanged without one.
    void calculateYear();
    bool hasSameDates(const ImageInfo& other) const;

    // The asset's own flag when its properties may be edited, else the
    // program's mark; false without an asset.
    bool isFavorite() const;
    // Editable asset: asks the shared library to set its flag (asynchronous,
    // no completion). Otherwise sets the program's mark and localFavorites.
    // Without an asset nothing happens.
    void setFavorite(bool favorite);

    // The record's feature vector from the asset's image, requested at
    // featureImageSize with network access, and its tiny picture for the
    // mean colour. On success features holds the vector and
    // isFeatureVectorValid is true; otherwise the vector is featureVectorLength
    // zeros, isFeatureVectorValid false and the delegate's
    // hasMissingFeatureVectors true. A photo-library error sets requestError.
    // Runs on a feature pass's threads, which compute several records at
    // once, each record on one thread at a time (never on the main thread:
    // the opportunistic request's results arrive there).
    void calculateFeatures(const PHAsset& asset, std::atomic<bool>& requestError,
                           FeatureGenerator& featureGenerator, AppDelegate& appDelegate);
    // The same with one opportunistic, asynchronous request: degraded
    // previews are skipped, the final image (or an error) ends the wait.
    void calculateFeaturesOpportunistic(const PHAsset& asset, std::atomic<bool>& requestError,
                                        FeatureGenerator& featureGenerator,
                                        AppDelegate& appDelegate);
    // A 5 x 5 point picture of the asset (at the image manager's scale),
    // centre-cropped, for the mean colour; none when no image came.
    static std::optional<QImage> requestTinyImage(const PHAsset& asset);

    QString archiveClassName() const override { return className; }
    void encode(KeyedEncoder& coder) const override;
    static std::shared_ptr<KeyedCodable> decode(const KeyedDecoder& coder);

  private:
    void finishFeatures(const PHAsset& asset, const std::optional<QImage>& image,
                        FeatureGenerator& featureGenerator, AppDelegate& appDelegate);

    SharedFeatures features_;  // guarded by mutex_ (but see above)
    // Only the filler copies have one: boxed, the empty slot costs a pointer.
    BoxedOptional<QString> isCloneOfLocalIdentifier_;  // guarded by mutex_
    std::optional<PHAsset> asset_;                     // guarded by mutex_
    ImageMapPosition mapPosition_;                     // guarded by mutex_
    std::atomic<bool> isFeatureVectorValid_{false};
    std::atomic<bool> movable_{true};
    std::atomic<bool> isLocalFavorite_{false};
    // One lock for the four, of one word, in the flags' padding: a record
    // per photo with a std::mutex for each of them cost a library of
    // 100,000 photos 16 MB, and one std::mutex 4 MB.
    mutable CompactMutex mutex_;
    std::atomic<long long> year_{0};
    const std::optional<QDateTime> creationDate_;
    const std::optional<QDateTime> modificationDate_;
    std::atomic<DispatchSemaphore*> lockSemaphore_{nullptr};
};

}  // namespace vorla
