#pragma once
// A virtual collection made of search results: "Recently Searched" and
// "Similar Images". The filter switches `isEnabled` in place; the grid's
// search and the change analysis write the photo list.
//
// Threading contract: any thread. isEnabled and tempCount are atomic; the
// photo list, its set and the key photo's identifier are guarded by the
// record's mutex, written together and handed out as copies.

#include "model/Guarded.h"
#include "platform/archive/KeyedUnarchiver.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace vorla {

enum class SmartCollectionType : long long {
    lastSimilaritySearchResult = 0,
    tempSimilaritySearch = 1
};

// The kind of a raw value; none for values other than 0 and 1.
std::optional<SmartCollectionType> smartCollectionType(long long rawValue);

class SmartCollectionInfo : public KeyedCodable {
  public:
    static inline const QString className = QStringLiteral("Vorla.SmartCollectionInfo");

    SmartCollectionInfo(SmartCollectionType type, long long tempCount)
        : type_(type), tempCount_(tempCount) {}

    SmartCollectionType type() const { return type_; }
    long long tempCount() const { return tempCount_.load(); }
    bool isEnabled() const { return isEnabled_.load(); }
    void setEnabled(bool enabled) { isEnabled_.store(enabled); }
    QStringList photos() const { return photos_.get().list; }
    QSet<QString> photoSet() const { return photos_.get().set; }
    bool containsPhoto(const QString& localIdentifier) const;
    // Sets the list and, from it, the set.
    void setPhotos(QStringList photos);
    QString keyAssetLocalizedIdentifier() const { return keyAssetLocalizedIdentifier_.get(); }
    void setKeyAssetLocalizedIdentifier(QString localIdentifier) {
        keyAssetLocalizedIdentifier_.set(std::move(localIdentifier));
    }

    // "Recently Searched", or "Similar Images" followed by a blank and
    // tempCount when it is 2 or more; localised.
    QString title() const;
    QString identifier() const { return title(); }

    QString archiveClassName() const override { return className; }
    void encode(KeyedEncoder& coder) const override;
    static std::shared_ptr<KeyedCodable> decode(const KeyedDecoder& coder);

  private:
    const SmartCollectionType type_;
    std::atomic<long long> tempCount_;
    std::atomic<bool> isEnabled_{true};
    // The list and its set change together.
    struct Photos {
        QStringList list;
        QSet<QString> set;
    };
    Guarded<Photos> photos_;
    Guarded<QString> keyAssetLocalizedIdentifier_;
};

}  // namespace vorla
