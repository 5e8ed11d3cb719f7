#pragma once
// The one decoder of the record dictionaries of the program's archives (the
// image records of "images.archive", the album, search and year records of
// "selection.archive"), entry by entry: an entry whose key is not of the
// dictionary's key type, or whose value is not one of its records (also one
// whose reference pointed nowhere, which the unarchiver hands on as absent),
// costs only itself. Refusing the whole dictionary for one such entry lost
// every record of the file to a single flipped byte.
//
// Every storage object of a file builds its own dictionary, also from one
// that many of them share; so the entries are paid for from the archive's
// budget first. Runs inside a class's decoding, on its thread.

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedUnarchiver.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::ArchivedRecords {

inline const QString* keyOf(const ArchiveValue& value, const QString*) {
    return value.toString();
}
inline const long long* keyOf(const ArchiveValue& value, const long long*) {
    return value.toInteger();
}

// The records of `dictionary`: `take(value)` gives the record an entry's
// value holds, or none for anything else; `skipped` counts the entries
// left out. None when the archive's budget cannot pay for the entries (the
// whole archive is refused then).
// What one entry costs the budget in the dictionary a reader builds.
template <class Key, class Record>
constexpr std::uint64_t entryBytes = sizeof(Key) + sizeof(std::shared_ptr<Record>) + 8;

template <class Key, class Record, class Take>
std::optional<QHash<Key, std::shared_ptr<Record>>> decode(const ArchiveDictionary& dictionary,
                                                          const KeyedDecoder& coder, Take take,
                                                          long long& skipped) {
    if (!coder.spend(dictionary.size() * entryBytes<Key, Record>))
        return std::nullopt;
    QHash<Key, std::shared_ptr<Record>> records;
    records.reserve(static_cast<qsizetype>(dictionary.size()));
    for (const auto& [key, value] : dictionary) {
        const Key* k = keyOf(key, static_cast<const Key*>(nullptr));
        std::shared_ptr<Record> record = k ? take(value) : nullptr;
        if (!record) {
            ++skipped;
            continue;
        }
        records.insert(*k, std::move(record));
    }
    return records;
}

// The same records under the same keys, for a dictionary of many entries
// keyed by texts that the reader may find equal copies of, alive anyway:
// while the records decode, the keys wait in one block (a heap text of each
// among the records would stay as long as they do), and `finish` makes each
// key as `share` finds it (an equal text held elsewhere, whose text the key
// then shares) or as a text of its own.
template <class Record>
class TextKeyedRecords {
  public:
    // Reads the entries under `field` (see `decode`); false when the
    // archive's budget cannot pay for them (the whole archive is refused
    // then).
    template <class Take>
    bool read(const KeyedDecoder& coder, std::string_view field, Take take, long long& skipped) {
        bool paid = true;
        isDictionary_ = coder.decodeEntries(
            field, [&](const KeyedDecoder::EntryKey& key, const ArchiveValue& value) {
                paid = paid && coder.spend(entryBytes<QString, Record>);
                if (!paid)
                    return;
                const QString* text = key.ascii ? nullptr : key.decoded.toString();
                std::shared_ptr<Record> record = key.ascii || text ? take(value) : nullptr;
                if (!record) {
                    ++skipped;
                    return;
                }
                if (key.ascii) {
                    entries_.push_back({asciiKeys_.size(), key.ascii->size(), std::move(record)});
                    asciiKeys_.append(*key.ascii);
                } else {
                    entries_.push_back({otherKeys_.size(), otherKey, std::move(record)});
                    otherKeys_.push_back(*text);
                }
            });
        return paid;
    }
    // Whether the field held a dictionary.
    bool isDictionary() const { return isDictionary_; }

    // The records by their keys; `share(const QString& key)` gives a
    // pointer to an equal text that is alive anyway, or null.
    template <class Share>
    QHash<QString, std::shared_ptr<Record>> finish(Share share) && {
        QHash<QString, std::shared_ptr<Record>> records;
        records.reserve(static_cast<qsizetype>(entries_.size()));
        // Each key is looked up in one text whose room stays, so that a
        // lookup makes nothing on the heap.
        QString scratch;
        for (Entry& entry : entries_) {
            if (entry.length == otherKey) {
                const QString& key = otherKeys_[entry.at];
                const QString* known = share(key);
                records.insert(known ? *known : key, std::move(entry.record));
                continue;
            }
            const char* ascii = asciiKeys_.data() + entry.at;
            const auto length = static_cast<qsizetype>(entry.length);
            scratch.resize(length);
            QChar* out = scratch.data();
            for (qsizetype i = 0; i < length; ++i)
                out[i] = QLatin1Char(ascii[i]);
            const QString* known = share(scratch);
            records.insert(known ? *known : QString::fromLatin1(ascii, length),
                           std::move(entry.record));
        }
        return records;
    }

  private:
    static constexpr std::size_t otherKey = std::size_t(-1);
    // An ASCII key lies in asciiKeys_ at `at`, `length` characters; any
    // other is otherKeys_[at] (length otherKey).
    struct Entry {
        std::size_t at;
        std::size_t length;
        std::shared_ptr<Record> record;
    };
    std::vector<Entry> entries_;
    std::string asciiKeys_;
    std::vector<QString> otherKeys_;
    bool isDictionary_ = false;
};

}  // namespace vorla::ArchivedRecords
