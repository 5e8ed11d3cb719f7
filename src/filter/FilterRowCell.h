#pragma once
// What a filter row's cell shows of its record (FilterRowItem): the record
// itself (the other two record fields emptied), the title, the count and
// date line (FilterTableRows' texts), the tick, the thumbnail `side` points
// wide and whether the row is enabled:
// - a search collection: its title; the key photo's month when the store
//   holds the key photo's record; dimmed while every cell edits;
// - an album: the library's title; dimmed while every cell edits unless the
//   library lets it be renamed;
// - a year: its title and its count without "Empty Collection"; always
//   enabled.
// The cell's tick button and alpha are updated. Main thread only.

#include "filter/FilterTableRows.h"

namespace vorla {

class DetailTableViewCell2;
class FilterThumbnails;
class ImageInfoStorage;
class MapScreenServices;

struct FilterRowCellContext {
    const FilterThumbnails& thumbnails;
    // The records of the search collections' key photos, or none.
    const ImageInfoStorage* store = nullptr;
    // Fetches an album's missing key photo, or none.
    MapScreenServices* map = nullptr;
    // The program's own favourites, which the favourites album counts too.
    qint64 localFavorites = 0;
    // The albums are shown (their subtitles carry the date; people's not).
    bool showsAlbums = false;
    bool editingAllCells = false;
    double side = 0;
};

void fillFilterRowCell(DetailTableViewCell2& cell, const FilterRowItem& item,
                       const FilterRowCellContext& context);

}  // namespace vorla
