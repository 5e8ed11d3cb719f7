#pragma once
// Deleting and renaming the user's own albums from the filter's rows.
//
// - confirmDeletion asks first (the library deletes albums without asking;
//   the photos stay, the album is gone for good). Cancel tells the screen
//   albumDeletionCancelled; Delete sends the library's change request and,
//   once the library reports success, tells the screen albumDeleted with the
//   record and the row it was asked for (the screen checks the row still
//   shows it). A failure changes nothing.
// - rename keeps the cell's old title for an empty or unchanged title and for
//   one another album already has (in the canonical comparison, with a
//   notice); otherwise the title goes to the library as a value and nowhere
//   else, and a refused rename shows the old title again in the cell, if it
//   still shows that album.
//
// The screen's calls come on the main thread; none arrives after this object
// is gone. Main thread only.

#include "model/ImageSelectionStorage.h"
#include "platform/ui/IndexPath.h"

#include <QString>

#include <memory>

namespace vorla {

class CollectionInfo;
class DetailTableViewCell2;
class UIAlertController;

class FilterAlbumScreen {
  public:
    virtual ~FilterAlbumScreen() = default;
    // Shows a question or a notice above the screen (which owns it then).
    virtual void presentAlert(UIAlertController* alert) = 0;
    virtual void albumDeletionCancelled() = 0;
    virtual void albumDeleted(const std::shared_ptr<CollectionInfo>& album,
                              const IndexPath& indexPath) = 0;
};

class FilterAlbumEditing {
  public:
    explicit FilterAlbumEditing(FilterAlbumScreen& screen);

    void confirmDeletion(const std::shared_ptr<CollectionInfo>& album, const IndexPath& indexPath);
    // `albums` are every album record the program knows.
    void rename(DetailTableViewCell2& cell, const QString& title,
                const CollectionInfoDictionary& albums);

  private:
    // Tells a late answer whether the screen is still there.
    std::shared_ptr<FilterAlbumScreen*> screen_;
};

}  // namespace vorla
