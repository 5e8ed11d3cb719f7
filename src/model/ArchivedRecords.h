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
template <class Key, class Record, class Take>
std::optional<QHash<Key, std::shared_ptr<Record>>> decode(const ArchiveDictionary& dictionary,
                                                          const KeyedDecoder& coder, Take take,
                                                          long long& skipped) {
    constexpr std::uint64_t entryBytes = sizeof(Key) + sizeof(std::shared_ptr<Record>) + 8;
    if (!coder.spend(dictionary.size() * entryBytes))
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

}  // namespace vorla::ArchivedRecords
