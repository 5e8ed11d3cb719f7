#pragma once
// One record per album, shared album, smart album or people album. The filter
// switches `isEnabled` in place; library loading fills the collection, title,
// key photo and fetch results; the archive keeps the flag and the title.
//
// Threading contract: any thread. isEnabled is atomic; every other field is
// guarded by the record's mutex and handed out as a copy (collections, assets
// and fetch results are cheap shared snapshots).

#include "platform/archive/KeyedUnarchiver.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchResult.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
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
    std::optional<QString> title() const;
    void setTitle(std::optional<QString> title);
    std::optional<QString> titleDate() const;
    PHAssetCollection asset() const;
    void setAsset(PHAssetCollection asset);
    std::optional<PHAsset> keyAsset() const;
    void setKeyAsset(std::optional<PHAsset> asset);
    std::optional<PHFetchResult<PHAsset>> keyAssetFetchResult() const;
    void setKeyAssetFetchResult(std::optional<PHFetchResult<PHAsset>> result);
    std::optional<QDateTime> keyAssetModificationDate() const;
    void setKeyAssetModificationDate(std::optional<QDateTime> date);
    std::optional<PHFetchResult<PHAsset>> assetsFetchResult() const;
    void setAssetsFetchResult(std::optional<PHFetchResult<PHAsset>> result);

    // Sets titleDate to the title's leading "dddd-dd-dd" (digits of any
    // script) when it has one; never clears it; nothing for people albums.
    void updateTitleDate();

    QString archiveClassName() const override { return className; }
    void encode(KeyedEncoder& coder) const override;
    static std::shared_ptr<KeyedCodable> decode(const KeyedDecoder& coder);

  private:
    std::atomic<bool> isEnabled_{true};
    mutable std::mutex mutex_;
    std::optional<QString> title_;                               // guarded by mutex_
    std::optional<QString> titleDate_;                           // guarded by mutex_
    PHAssetCollection asset_;                                    // guarded by mutex_
    std::optional<PHAsset> keyAsset_;                            // guarded by mutex_
    std::optional<PHFetchResult<PHAsset>> keyAssetFetchResult_;  // guarded by mutex_
    std::optional<QDateTime> keyAssetModificationDate_;          // guarded by mutex_
    std::optional<PHFetchResult<PHAsset>> assetsFetchResult_;    // guarded by mutex_
};

}  // namespace vorla
