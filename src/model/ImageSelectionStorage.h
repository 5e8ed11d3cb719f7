#pragma once
// Root of "selection.archive": the album, search-collection and year records
// with their enabled flags, the collection type shown and the image at the
// map centre. Exists only while it is written or read; saveData fills one from
// the application delegate, loadData copies a decoded one into it.

#include "model/CollectionInfo.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/archive/KeyedUnarchiver.h"

#include <QHash>
#include <QString>

#include <memory>

namespace vorla {

using CollectionInfoDictionary = QHash<QString, std::shared_ptr<CollectionInfo>>;
using SmartCollectionInfoDictionary = QHash<long long, std::shared_ptr<SmartCollectionInfo>>;
using YearInfoDictionary = QHash<long long, std::shared_ptr<YearInfo>>;

class ImageSelectionStorage : public KeyedCodable {
  public:
    static inline const QString className = QStringLiteral("Vorla.ImageSelectionStorage");

    CollectionInfoDictionary collectionInfos;
    SmartCollectionInfoDictionary smartCollectionInfos;
    YearInfoDictionary yearInfos;
    long long selectedCollectionTypeRawValue = 0;
    QString localIdentifierShownInMapCenter;

    QString archiveClassName() const override { return className; }
    void encode(KeyedEncoder& coder) const override;
    // Each dictionary is taken only when every key and value has the right
    // type; otherwise it stays empty.
    static std::shared_ptr<KeyedCodable> decode(const KeyedDecoder& coder);
};

}  // namespace vorla
