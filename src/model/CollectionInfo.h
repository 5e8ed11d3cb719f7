#pragma once
// One record per album, shared album, smart album or people album. The filter
// switches `isEnabled` in place; library loading fills the collection, title,
// key photo and fetch results; the archive keeps the flag and the title.
//
// Threading contract: any thread. isEnabled is atomic; every other field is a
// Guarded value handed out as a copy (collections, assets
// and fetch results are cheap shared snapshots).

#include "model/Guarded.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchResult.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace vorla {

class CollectionInfo : public KeyedCodable {
  public:
    static inline const QString className = QStringLiteral("Vorla.CollectionInfo");

    // A placeholder: an empty collection object that is in no library,
    // enabled, nothing else.
    CollectionInfo() = default;
    CollectionInfo(PHAssetCollection asset, bool isEnabled, std::optional<QString> title,
                   std::optional<PHAsset> keyAsset,
                   std::optional<PHFetchResult<PHAsset>> keyAssetFetchResult);

    bool isEnabled() const { return isEnabled_.load(); }
    void setEnabled(bool enabled) { isEnabled_.store(enabled); }
    std::optional<QString> title() const { return title_.get(); }
    void setTitle(std::optional<QString> title) { title_.set(std::move(title)); }
    std::optional<QString> titleDate() const { return titleDate_.get(); }
    PHAssetCollection asset() const { return asset_.get(); }
    void setAsset(PHAssetCollection asset) { asset_.set(std::move(asset)); }
    std::optional<PHAsset> keyAsset() const { return keyAsset_.get(); }
    void setKeyAsset(std::optional<PHAsset> asset) { keyAsset_.set(std::move(asset)); }
    std::optional<PHFetchResult<PHAsset>> keyAssetFetchResult() const {
        return keyAssetFetchResult_.get();
    }
    void setKeyAssetFetchResult(std::optional<PHFetchResult<PHAsset>> result) {
        keyAssetFetchResult_.set(std::move(result));
    }
    std::optional<QDateTime> keyAssetModificationDate() const {
        return keyAssetModificationDate_.get();
    }
    void setKeyAssetModificationDate(std::optional<QDateTime> date) {
        keyAssetModificationDate_.set(std::move(date));
    }
    std::optional<PHFetchResult<PHAsset>> assetsFetchResult() const {
        return assetsFetchResult_.get();
    }
    void setAssetsFetchResult(std::optional<PHFetchResult<PHAsset>> result) {
        assetsFetchResult_.set(std::move(result));
    }

    // Whether the album holds a person's photos (a people album: an album of
    // subtype 4). The one test the map, the filter, the selection and the
    // library's passes share.
    bool isFaceAlbum() const;

    // Sets titleDate to the title's leading "dddd-dd-dd" (digits of any
    // script) when it has one; never clears it; nothing for people albums.
    void updateTitleDate();

    QString archiveClassName() const override { return className; }
    void encode(KeyedEncoder& coder) const override;
    static std::shared_ptr<KeyedCodable> decode(const KeyedDecoder& coder);

  private:
    std::atomic<bool> isEnabled_{true};
    Guarded<std::optional<QString>> title_;
    Guarded<std::optional<QString>> titleDate_;
    Guarded<PHAssetCollection> asset_;
    Guarded<std::optional<PHAsset>> keyAsset_;
    Guarded<std::optional<PHFetchResult<PHAsset>>> keyAssetFetchResult_;
    Guarded<std::optional<QDateTime>> keyAssetModificationDate_;
    Guarded<std::optional<PHFetchResult<PHAsset>>> assetsFetchResult_;
};

}  // namespace vorla
