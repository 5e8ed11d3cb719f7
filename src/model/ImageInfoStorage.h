#pragma once
// Root of "images.archive": the image records by local identifier, the sorted
// map as last built (none when it must be sorted again) and the history of
// viewed images (kept in "history.plist", not in the archive).
//
// Threading contract: any thread. The three fields are replaced whole under
// the storage's mutex and read as snapshots: a reader takes the dictionary
// (an implicitly shared copy) once and works on that value. Encoding takes
// one snapshot of the dictionary and the map; the records then encode their
// fields under their own locks.

#include "model/History.h"
#include "model/ImageInfo.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "sorting/Map.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace vorla {

using ImageInfoDictionary = QHash<QString, std::shared_ptr<ImageInfo>>;

class ImageInfoStorage : public KeyedCodable {
  public:
    static inline const QString className = QStringLiteral("Vorla.ImageInfoStorage");

    ImageInfoStorage() = default;

    ImageInfoDictionary imageInfos() const;
    void setImageInfos(ImageInfoDictionary infos);
    std::shared_ptr<Map> sortedMap() const;
    void setSortedMap(std::shared_ptr<Map> map);
    History<QString> history() const;
    void setHistory(History<QString> history);
    // Runs `change` on the history under the storage's lock (the viewer's
    // steps, the settings screen's clearing).
    void updateHistory(const std::function<void(History<QString>&)>& change);

    QString archiveClassName() const override { return className; }
    void encode(KeyedEncoder& coder) const override;
    // Also rebuilds localFavorites from the decoded records.
    static std::shared_ptr<KeyedCodable> decode(const KeyedDecoder& coder);

  private:
    mutable std::mutex mutex_;
    ImageInfoDictionary imageInfos_;  // guarded by mutex_
    std::shared_ptr<Map> sortedMap_;  // guarded by mutex_
    History<QString> history_;        // guarded by mutex_
};

}  // namespace vorla
