#pragma once
// Root of "images.archive": the image records by local identifier, the sorted
// map as last built (none when it must be sorted again) and the history of
// viewed images (kept in "history.plist", not in the archive).
//
// Threading contract: any thread. One lock of the storage (`contentMutex_`)
// guards imageInfos and sortedMap together, so that a reader can take both
// from one moment: `contents()` does, and so does encoding, which then lets
// the records encode their fields under their own locks. A writer that
// changes which records exist replaces the dictionary and the map together
// (`setContents`, `updateContents`); dropping the map alone
// (`setSortedMap(nullptr)`) is always consistent. The lock is held for the
// copy or the replacement only (the dictionary is implicitly shared, the map
// a shared pointer), never across work, so it nests inside any other lock
// (the library-processing semaphore, the save lock) and is taken on any
// thread, the main thread included. The history has a lock of its own.
//
// The map handed in is not changed afterwards (the stored sorted map is
// replaced whole, never edited in place).
//
// Decoding keeps what decodes: an entry of the dictionary that does not is
// left out, and a map is kept only when every cell is a record of the
// dictionary, a filler copy of one, or an empty filler. What was left out is
// told by `decodingDamage()`, set before the decoded storage is handed out
// and never changed afterwards. Decoding may wait a while for the shared
// library's catalog (catalogWaitMs): never on the main thread.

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
#include <mutex>

namespace vorla {

using ImageInfoDictionary = QHash<QString, std::shared_ptr<ImageInfo>>;

class ImageInfoStorage : public KeyedCodable {
  public:
    static inline const QString className = QStringLiteral("Vorla.ImageInfoStorage");

    ImageInfoStorage() = default;

    // The dictionary and the map of one moment.
    struct Contents {
        ImageInfoDictionary imageInfos;
        std::shared_ptr<Map> sortedMap;
    };

    Contents contents() const;
    void setContents(ImageInfoDictionary infos, std::shared_ptr<Map> map);
    // Runs `change` on both under the lock; it must be quick (no sorting, no
    // waiting).
    void updateContents(const std::function<void(Contents&)>& change);

    ImageInfoDictionary imageInfos() const;
    void setImageInfos(ImageInfoDictionary infos);
    std::shared_ptr<Map> sortedMap() const;
    void setSortedMap(std::shared_ptr<Map> map);
    History<QString> history() const { return history_.get(); }
    void setHistory(History<QString> history) { history_.set(std::move(history)); }
    // Runs `change` on the history under its lock (the viewer's steps, the
    // settings screen's clearing).
    void updateHistory(const std::function<void(History<QString>&)>& change) {
        history_.update(change);
    }

    // What decoding could not keep of the stored storage; nothing for a
    // storage made in memory or decoded whole.
    struct DecodingDamage {
        // Dictionary entries left out: a key that is no text, a value that
        // is no image record.
        long long skippedRecords = 0;
        // Records kept whose vector is neither whole nor empty (the library
        // pass computes it again).
        long long brokenVectors = 0;
        // The dictionary was stored but is no dictionary.
        bool dictionaryLost = false;
        // A map was stored but is not kept: no usable grid, or cells that
        // are not the dictionary's records.
        bool mapDropped = false;
        // The archiver writes both fields, the map as the null object when
        // there is none: a field the file does not hold lost its key to
        // damage, and with it whatever the field held.
        bool dictionaryKeyLost = false;
        bool mapKeyLost = false;

        bool any() const {
            return skippedRecords > 0 || brokenVectors > 0 || dictionaryLost || mapDropped ||
                   dictionaryKeyLost || mapKeyLost;
        }
    };
    const DecodingDamage& decodingDamage() const { return damage_; }

    // The identifiers of the records that carry the program's own favourite
    // mark: what localFavorites is rebuilt from once a decoded storage has
    // become the program's store.
    QSet<QString> localFavoriteIdentifiers() const;

    QString archiveClassName() const override { return className; }
    void encode(KeyedEncoder& coder) const override;
    static std::shared_ptr<KeyedCodable> decode(const KeyedDecoder& coder);
    // How long decoding waits for the shared library's catalog, whose
    // identifiers the dictionary's keys share (see decode).
    static constexpr int catalogWaitMs = 2000;

  private:
    mutable std::mutex contentMutex_;
    Contents contents_;  // guarded by contentMutex_
    Guarded<History<QString>> history_;
    DecodingDamage damage_;  // written by decode only, before the storage is shared
};

}  // namespace vorla
