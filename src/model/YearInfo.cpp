/*
 * Archives a year record's number and filter switch and rebuilds the record from them; the key
 * photo and image list are not written.
 */
#include "model/YearInfo.h"

#include "platform/archive/KeyedArchiver.h"

namespace vorla {

void YearInfo::encode(KeyedEncoder& coder) const {
    coder.encodeInteger("year", year_);
    coder.encodeBool("isEnabled", isEnabled());
}

std::shared_ptr<KeyedCodable> YearInfo::decode(const KeyedDecoder& coder) {
    if (!coder.spend(sizeof(YearInfo)))
        return nullptr;
    // An integer object under the key wins; otherwise the coder's own integer lookup supplies the
    // year.
    const ArchiveValue year = coder.decodeObject("year");
    auto info = std::make_shared<YearInfo>(year.toInteger() ? *year.toInteger()
                                                            : coder.decodeInteger("year"));
    const ArchiveValue enabled = coder.decodeObject("isEnabled");
    info->setEnabled(enabled.toBool() ? *enabled.toBool() : coder.decodeBool("isEnabled"));
    return info;
}

}  // namespace vorla
