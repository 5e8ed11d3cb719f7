#include "model/YearInfo.h"

#include "platform/archive/KeyedArchiver.h"

namespace vorla {

std::optional<PHAsset> YearInfo::keyAsset() const {
    std::lock_guard lock(mutex_);
    return keyAsset_;
}

void YearInfo::setKeyAsset(std::optional<PHAsset> asset) {
    std::lock_guard lock(mutex_);
    keyAsset_ = std::move(asset);
}

std::vector<std::shared_ptr<ImageInfo>> YearInfo::imageInfos() const {
    std::lock_guard lock(mutex_);
    return imageInfos_;
}

void YearInfo::setImageInfos(std::vector<std::shared_ptr<ImageInfo>> infos) {
    std::lock_guard lock(mutex_);
    imageInfos_ = std::move(infos);
}

void YearInfo::encode(KeyedEncoder& coder) const {
    coder.encodeInteger("year", year_);
    coder.encodeBool("isEnabled", isEnabled());
}

std::shared_ptr<KeyedCodable> YearInfo::decode(const KeyedDecoder& coder) {
    const ArchiveValue year = coder.decodeObject("year");
    auto info = std::make_shared<YearInfo>(year.toInteger() ? *year.toInteger()
                                                            : coder.decodeInteger("year"));
    const ArchiveValue enabled = coder.decodeObject("isEnabled");
    info->setEnabled(enabled.toBool() ? *enabled.toBool() : coder.decodeBool("isEnabled"));
    return info;
}

}  // namespace vorla
