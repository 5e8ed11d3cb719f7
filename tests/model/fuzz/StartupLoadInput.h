#pragma once
// What the start-up load's fuzz target and its corpus replay test feed every
// input through: the readers of "images.archive", "selection.archive" and
// "history.plist" with the classes the program registers, as loadData calls
// them. Each result is walked, so that every record, cell and list is
// touched, and two promises are checked: decoding changes nothing outside
// what it returns (the program's own favourites stay as they were), and what
// it returns stays within the budget of the input's size.

#include "model/LocalFavorites.h"
#include "model/ModelArchive.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vorla::fuzz {

struct StartupLoadResult {
    bool imagesDecoded = false;
    bool selectionDecoded = false;
    bool historyDecoded = false;
    bool favoritesTouched = false;
    // About the bytes of the decoded state, and what the budget allows.
    std::uint64_t bytesMade = 0;
    std::uint64_t bytesAllowed = 0;

    bool kept() const { return !favoritesTouched && bytesMade <= bytesAllowed; }
};

inline std::uint64_t textBytes(const QString& text) {
    return sizeof(QString) + 2 * static_cast<std::uint64_t>(text.size());
}

inline std::uint64_t touch(const ImageInfo& info) {
    std::uint64_t n = sizeof(ImageInfo) + info.featuresSnapshot().size() * sizeof(float);
    if (const auto clone = info.isCloneOfLocalIdentifier())
        n += textBytes(*clone);
    if (info.creationDate())
        n += static_cast<std::uint64_t>(info.creationDate()->toMSecsSinceEpoch() & 1);
    return n + static_cast<std::uint64_t>(info.year() & 1);
}

inline std::uint64_t touch(const ImageInfoStorage& storage) {
    const auto [infos, map] = storage.contents();
    std::uint64_t n = sizeof(ImageInfoStorage);
    for (auto it = infos.cbegin(); it != infos.cend(); ++it)
        n += textBytes(it.key()) + touch(*it.value());
    if (map) {
        for (const Map::Row& row : map->places) {
            n += sizeof(Map::Row) + row.size() * sizeof(Map::Row::value_type);
            for (const auto& cell : row) {
                const auto info = std::dynamic_pointer_cast<ImageInfo>(cell);
                if (!info)
                    __builtin_trap();  // the decoder promises image records only
                if (info->isCloneOfLocalIdentifier())
                    n += touch(*info);
            }
        }
    }
    return n;
}

inline std::uint64_t touch(const ImageSelectionStorage& selection) {
    std::uint64_t n =
        sizeof(ImageSelectionStorage) + textBytes(selection.localIdentifierShownInMapCenter);
    for (auto it = selection.collectionInfos.cbegin(); it != selection.collectionInfos.cend();
         ++it) {
        n += textBytes(it.key()) + sizeof(CollectionInfo);
        if (const auto title = it.value()->title())
            n += textBytes(*title);
    }
    for (const auto& search : selection.smartCollectionInfos) {
        n += sizeof(SmartCollectionInfo) + textBytes(search->keyAssetLocalizedIdentifier());
        for (const QString& photo : search->photos())
            n += sizeof(QString) + static_cast<std::uint64_t>(photo.size() & 1);
        n += static_cast<std::uint64_t>(search->photoSet().size()) * sizeof(QString);
    }
    for (const auto& year : selection.yearInfos)
        n += sizeof(YearInfo) + static_cast<std::uint64_t>(year->year() & 1);
    return n;
}

inline StartupLoadResult feedStartupLoad(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    StartupLoadResult result;
    result.bytesAllowed = static_cast<std::uint64_t>(size) * KeyedUnarchiver::budgetPerFileByte +
                          KeyedUnarchiver::fixedBudget;
    const QSet<QString> sentinel{QStringLiteral("favourite before the load")};
    LocalFavorites::replace(sentinel);

    if (const auto storage = ModelArchive::decodeImageInfoStorage(bytes)) {
        result.imagesDecoded = true;
        result.bytesMade = std::max(result.bytesMade, touch(*storage));
    }
    if (const auto selection = ModelArchive::decodeImageSelectionStorage(bytes)) {
        result.selectionDecoded = true;
        result.bytesMade = std::max(result.bytesMade, touch(*selection));
    }
    if (const auto history = ModelArchive::decodeHistory(bytes)) {
        result.historyDecoded = true;
        std::uint64_t n = 0;
        for (const QString& item : history->items)
            n += textBytes(item);
        result.bytesMade = std::max(result.bytesMade, n);
    }
    result.favoritesTouched = LocalFavorites::snapshot() != sentinel;
    return result;
}

}  // namespace vorla::fuzz
