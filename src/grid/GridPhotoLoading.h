#pragma once
// What a grid shows of one album, year or search collection: the identifier
// its cells hand to the viewer, its title and its photos in display order.
// Main thread (fetches from the shared library are synchronous).
//
// - albumContents: the album's assets by creation date, oldest first. The
//   library's favourites album (subtype 203) also lists the local
//   favourites, each once (an identifier the fetch already listed is
//   skipped), all sorted by creation date with undated assets last.
// - yearContents: the year's records in their order; title and identifier
//   are the year in digits.
// - smartCollectionContents: the records of the collection's identifiers in
//   order; its title is title and identifier.
// Records or assets that are missing are skipped; `records` is the archive
// root's dictionary (empty without the application delegate).

#include "model/ImageInfoStorage.h"
#include "platform/photos/PHAsset.h"

#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

namespace vorla {

class CollectionInfo;
class SmartCollectionInfo;
class YearInfo;

struct GridContents {
    QString identifier;
    std::optional<QString> title;
    QVector<PHAsset> photos;
};

GridContents albumContents(const CollectionInfo& album, const ImageInfoDictionary& records,
                           const QSet<QString>& localFavorites);
GridContents yearContents(const YearInfo& year);
GridContents smartCollectionContents(const SmartCollectionInfo& collection,
                                     const ImageInfoDictionary& records);

}  // namespace vorla
