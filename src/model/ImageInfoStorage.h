#pragma once
// Root of "images.archive": the image records by local identifier, the sorted
// map as last built (none when it must be sorted again) and the history of
// viewed images (kept in "history.plist", not in the archive).
//
// Threading contract: any thread. The three fields are Guarded values,
// replaced whole and read as snapshots: a reader takes the dictionary
// (an implicitly shared copy) once and works on that value. Encoding takes
// one snapshot of the dictionary and the map; the records then encode their
// fields under their own locks.

#include "model/Guarded.h"
#include "model/History.h"
#include "model/ImageInfo.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "sorting/Map.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace vorla {

using ImageInfoDictionary = QHash<QString, std::shared_ptr<ImageInfo>>;

class ImageInfoStorage : public KeyedCodable {
  public:
    static inline const QString className = QStringLiteral("Vorla.ImageInfoStorage");

    ImageInfoStorage() = default;

    ImageInfoDictionary imageInfos() const { return imageInfos_.get(); }
    void setImageInfos(ImageInfoDictionary infos) { imageInfos_.set(std::move(infos)); }
    std::shared_ptr<Map> sortedMap() const { return sortedMap_.get(); }
    void setSortedMap(std::shared_ptr<Map> map) { sortedMap_.set(std::move(map)); }
    History<QString> history() const { return history_.get(); }
    void setHistory(History<QString> history) { history_.set(std::move(history)); }
    // Runs `change` on the history under its lock (the viewer's steps, the
    // settings screen's clearing).
    void updateHistory(const std::function<void(History<QString>&)>& change) {
        history_.update(change);
    }

    // The identifiers of the records that carry the program's own favourite
    // mark: what localFavorites is rebuilt from once a decoded storage has
    // become the program's store.
    QSet<QString> localFavoriteIdentifiers() const;

    QString archiveClassName() const override { return className; }
    void encode(KeyedEncoder& coder) const override;
    static std::shared_ptr<KeyedCodable> decode(const KeyedDecoder& coder);

  private:
    Guarded<ImageInfoDictionary> imageInfos_;
    Guarded<std::shared_ptr<Map>> sortedMap_;
    Guarded<History<QString>> history_;
};

}  // namespace vorla
