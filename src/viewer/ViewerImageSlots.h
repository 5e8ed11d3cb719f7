#pragma once
// The image container's slots as the viewer fills them. Each view keeps a
// number (`index`): p + 1 once the photo at position p of the shown list was
// loaded into it (also when p lay beyond the list and the view was left
// empty), 0 once it was emptied, or when the viewer starts over and clears
// the centre's number while it still shows its last image. A fill loads a
// view again only when its number is not the one its slot should show, so a
// browse loads one new neighbour and a rebuilt list around the same photo
// keeps the centre's image; a centre that shows the photo the viewer views
// only takes the new number.
//
// Loading a photo into a slot first clears what the view held for its last
// photo (its location, which the location and nearby buttons read), and
// swaps the view between a still and a live-photo view when the photo asks
// for the other kind: the new view takes the old one's place, frame and
// side and the slot's standard look; nothing else of the old view carries
// over.
//
// The container belongs to the page's view tree and outlives this object.
// Main thread only.

#include "platform/photos/PHAsset.h"

#include <QVector>

#include <optional>

namespace vorla {

class ImgContainerView;
class ImgViewProtocol;
enum class BorderType;

class ViewerImageSlots {
  public:
    explicit ViewerImageSlots(ImgContainerView* container) : container_(container) {}

    ImgViewProtocol* centre() const;

    // The left and right views hold nothing.
    void emptyNeighbours();
    // Neither does the centre.
    void emptyCentre();
    // Loads `photos[index]` (nothing when beyond the list) into `view`,
    // which stands in `slot`, as the number index + 1.
    void makeImageView(const QVector<PHAsset>& photos, qint64 index, ImgViewProtocol* view,
                       BorderType slot);
    // The centre and its neighbours for the photo at `shown`; a centre that
    // already shows `viewed`, the same photo, only takes its new number.
    void fill(const QVector<PHAsset>& photos, qint64 shown, const std::optional<PHAsset>& viewed);
    // The centre fitted to the container, the neighbours beside it.
    void fitCentre();

    bool centreHasLocation() const;
    bool centreIsLivePhoto() const;

  private:
    // A view of the other kind in `view`'s place; the new one.
    ImgViewProtocol* replaceView(ImgViewProtocol* view, bool livePhoto, BorderType slot);

    ImgContainerView* container_ = nullptr;
};

}  // namespace vorla
