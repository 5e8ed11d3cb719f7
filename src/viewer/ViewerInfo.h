#pragma once
// The viewer's information dialog: the text it shows for a photo and the
// collection its Apply chooses. Pure functions; main thread only, since the
// texts are looked up in the translation tables.

#include "viewer/ViewerCollections.h"

#include <QDateTime>
#include <QSizeF>
#include <QStringList>

#include <optional>
#include <vector>

namespace vorla {

struct InfoInput {
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    // The "showImageSizeInfo" setting: the original and loaded sizes.
    bool showSizes = false;
    // What the centre view has loaded; empty before it has loaded anything.
    QSizeF loadedSize;
    QStringList collectionTitles;
};

// The dates in the local time zone ("dd.MM.yyyy HH:mm:ss"), the sizes when
// asked for ("4032 x 3024", the loaded one truncated), then "Show image in:"
// for a choice of collections or "Image contained in: " with the only one.
// Commas, blanks and line breaks at either end are trimmed, so a photo with
// neither date and no collection gives an empty text.
QString infoMessage(const InfoInput& input);

// The collection that Apply on `row` of the listed identifiers chooses,
// as an index into `collections` as they are now: a library change may
// have rebuilt them while the dialog was open, and an empty picker answers
// -1. None when the row lists nothing or its collection has gone.
std::optional<qint64> chosenCollectionIndex(const QStringList& listedIdentifiers, int row,
                                            const std::vector<ViewerCollection>& collections);

}  // namespace vorla
