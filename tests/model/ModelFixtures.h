#pragma once
// Small fixtures for the record tests: assets made in code and an archivable
// stand-in that writes any keys under any class name, to build archives of
// older or odd forms.

#include "platform/archive/KeyedArchiver.h"
#include "platform/photos/PHAsset.h"

#include <QDateTime>

#include <memory>
#include <utility>
#include <vector>

namespace vorla::test {

// An asset of the user's library (editable) or of a shared album (not).
inline PHAsset makeAsset(const QString& id, bool editable, bool favorite = false) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->mediaType = PHAssetMediaType::image;
    data->sourceType = editable ? PHAssetSourceType::userLibrary : PHAssetSourceType::cloudShared;
    data->isFavorite = favorite;
    data->pixelWidth = 400;
    data->pixelHeight = 300;
    return PHAsset(data);
}

inline QDateTime utc(const char* iso) {
    QDateTime d = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    d.setTimeSpec(Qt::UTC);
    return d;
}

class RawObject : public KeyedCodable {
  public:
    RawObject(QString className, std::vector<std::pair<std::string, ArchiveValue>> fields)
        : className_(std::move(className)), fields_(std::move(fields)) {}
    QString archiveClassName() const override { return className_; }
    void encode(KeyedEncoder& coder) const override {
        for (const auto& [key, value] : fields_) {
            if (const bool* b = value.toBool()) {
                coder.encodeBool(key, *b);
            } else if (const long long* i = value.toInteger()) {
                coder.encodeInteger(key, *i);
            } else {
                coder.encodeObject(key, value);
            }
        }
    }

  private:
    QString className_;
    std::vector<std::pair<std::string, ArchiveValue>> fields_;
};

inline ArchiveValue raw(const QString& className,
                        std::vector<std::pair<std::string, ArchiveValue>> fields) {
    return ArchiveValue::object(std::make_shared<RawObject>(className, std::move(fields)));
}

}  // namespace vorla::test
