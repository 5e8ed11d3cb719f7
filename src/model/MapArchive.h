#pragma once
// The archived form of the sorted map (class "Vorla.Map", also read under the
// older name "SSM.Map"): the grid under "places" as an array of rows, each an
// array of the cells' image records, which the archive stores once and shares
// with the image dictionary.
//
// The map handed in must not change while it is archived (the stored sorted
// map is replaced whole, never edited in place).

#include "platform/archive/KeyedUnarchiver.h"
#include "sorting/Map.h"

#include <memory>

namespace vorla {

class MapArchive : public KeyedCodable {
  public:
    static inline const QString className = QStringLiteral("Vorla.Map");
    static inline const QString legacyClassName = QStringLiteral("SSM.Map");

    explicit MapArchive(std::shared_ptr<Map> map) : map_(std::move(map)) {}

    const std::shared_ptr<Map>& map() const { return map_; }

    QString archiveClassName() const override { return className; }
    void encode(KeyedEncoder& coder) const override;
    // A map whose grid is the stored one when "places" is a non-empty,
    // rectangular grid of image records, else a map without rows.
    static std::shared_ptr<KeyedCodable> decode(const KeyedDecoder& coder);

  private:
    std::shared_ptr<Map> map_;
};

}  // namespace vorla
