#pragma once
// One record per year of the library (year 0 gathers the images without a
// creation date). The filter switches `isEnabled` in place; library loading
// fills the key photo and the year's image records.
//
// Threading contract: any thread. isEnabled is atomic; the key photo and the
// image list are Guarded values handed out as copies; the
// image list is replaced whole.

#include "model/Guarded.h"
#include "model/ImageInfo.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/photos/PHAsset.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class YearInfo : public KeyedCodable {
  public:
    static inline const QString className = QStringLiteral("Vorla.YearInfo");

    explicit YearInfo(long long year) : year_(year) {}

    bool isEnabled() const { return isEnabled_.load(); }
    void setEnabled(bool enabled) { isEnabled_.store(enabled); }
    long long year() const { return year_; }
    std::optional<PHAsset> keyAsset() const { return keyAsset_.get(); }
    void setKeyAsset(std::optional<PHAsset> asset) { keyAsset_.set(std::move(asset)); }
    std::vector<std::shared_ptr<ImageInfo>> imageInfos() const { return imageInfos_.get(); }
    void setImageInfos(std::vector<std::shared_ptr<ImageInfo>> infos) {
        imageInfos_.set(std::move(infos));
    }

    // The year in decimal without grouping ("2019", "0"); also the year
    // collection's identifier.
    QString title() const { return QString::number(year_); }

    QString archiveClassName() const override { return className; }
    void encode(KeyedEncoder& coder) const override;
    static std::shared_ptr<KeyedCodable> decode(const KeyedDecoder& coder);

  private:
    std::atomic<bool> isEnabled_{true};
    const long long year_;
    Guarded<std::optional<PHAsset>> keyAsset_;
    Guarded<std::vector<std::shared_ptr<ImageInfo>>> imageInfos_;
};

}  // namespace vorla
