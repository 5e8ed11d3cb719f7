#pragma once
// Which records a rebuild of the global map puts on it, decided over the
// shared records and plain sets, in the rebuild's two steps:
// - updatedGlobalMapIdentifiers: the identifiers of every record (when all
//   collections of the kind are selected) or of the selected collections'
//   images, and whether they differ from what the map shows. A set equal to
//   the map's counts as unchanged only when it is not empty (an empty set
//   stands for all records, or for no map yet); with all records and an
//   empty set shown it is a change without a look at the records.
// - globalMapSource: for a rebuild that goes ahead, the records that take
//   part. When the selection yields no image it is widened:
//   - albums: every album that is not a face album and every search
//     collection is enabled; all records take part;
//   - faces: every face album is enabled and its images and videos, fetched
//     anew, take part; when there are none, the kind falls back to the years,
//     every year is enabled and all records take part;
//   - years: every year is enabled; all records take part.
//
// Runs on the rebuild's background thread; the enabled flags are the shared
// records' own (atomic), an album's images come from the caller.

#include "model/CollectionSelection.h"
#include "model/ImageInfoStorage.h"

#include <QSet>
#include <QString>

#include <functional>

namespace vorla {

class AppDelegate;

// The identifiers of an album's images and videos: `fresh` fetches the
// album's assets anew, otherwise the album's kept fetch result is used (and
// kept on its first use).
using AlbumIdentifiers = std::function<QSet<QString>(CollectionInfo& album, bool fresh)>;

// What the selection is made of: the kind, the shared records and the way to
// an album's images.
struct GlobalMapRecords {
    CollectionType type = CollectionType::years;
    YearInfoDictionary years;
    CollectionInfoDictionary albums;
    SmartCollectionInfoDictionary searches;
    ImageInfoDictionary records;
    AlbumIdentifiers albumIdentifiers;
};

// The delegate's records of the current kind with `records`, and the photo
// library's albums.
GlobalMapRecords globalMapRecords(const AppDelegate& delegate, ImageInfoDictionary records);
// The photo library's images and videos of an album (AlbumIdentifiers).
QSet<QString> libraryAlbumIdentifiers(CollectionInfo& album, bool fresh);

struct GlobalMapIdentifiers {
    // What the map shows from now on: the new set when it changed, else `shown`.
    QSet<QString> shown;
    bool changed = false;
};
GlobalMapIdentifiers updatedGlobalMapIdentifiers(const GlobalMapRecords& from, bool all,
                                                 const QSet<QString>& shown);

struct GlobalMapSource {
    // Every record takes part (`shown` is then empty).
    bool all = false;
    QSet<QString> shown;
    // The selection was widened: the filter screens show the new ticks.
    bool widened = false;
    // The kind, years after the faces' fallback.
    CollectionType type = CollectionType::years;
    // The records that take part.
    long long count = 0;
};
// `all` and `shown` as updatedGlobalMapIdentifiers left them.
GlobalMapSource globalMapSource(const GlobalMapRecords& from, bool all, const QSet<QString>& shown);

}  // namespace vorla
