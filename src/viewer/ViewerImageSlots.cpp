/*
 * Keeps three views of the container, the centre and its two neighbours, loaded with the photos
 * around the shown one. A fill works out the number each slot should have, empties a slot whose
 * number is 0 and loads those whose view carries another number. Loading may exchange the view
 * itself for one of the other kind, so the container's slot pointers, not pointers kept from
 * before, are the truth about which view stands where.
 */
#include "viewer/ViewerImageSlots.h"

#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgView.h"
#include "imageviews/ImgViewProtocol.h"
#include "imageviews/LivePhotoView.h"
#include "viewer/ViewerCollections.h"
#include "viewer/ViewerDisplay.h"

#include <tuple>

namespace vorla {

namespace {

constexpr unsigned flexibleAll = 63;

// The subtypes are a set of flags, so the bit is tested on its own; a live photo may carry others
// besides it.
bool isLivePhoto(const PHAsset& asset) {
    return (asset.mediaSubtypes() & PHAssetMediaSubtype::photoLive) != 0;
}

void empty(ImgViewProtocol* view) {
    if (!view)
        return;
    view->setAsset(std::nullopt);
    view->setIndex(0);
}

}  // namespace

ImgViewProtocol* ViewerImageSlots::centre() const {
    return container_ ? container_->centerView : nullptr;
}

void ViewerImageSlots::emptyNeighbours() {
    if (!container_)
        return;
    empty(container_->leftView);
    empty(container_->rightView);
}

void ViewerImageSlots::emptyCentre() {
    empty(centre());
}

// The pointer passed in may be deleted here when the photo needs the other kind of view, so a
// caller must not use it afterwards but ask the container again. A position beyond the list never
// changes the kind: the view stays and just loses its photo.
void ViewerImageSlots::makeImageView(const QVector<PHAsset>& photos, qint64 index,
                                     ImgViewProtocol* view, BorderType slot) {
    if (!container_ || !view)
        return;
    // The last photo's location must not enable the location buttons for a
    // photo without one.
    view->setLocation(std::nullopt);
    const std::optional<PHAsset> photo = photoAt(photos, index);
    if (photo && isLivePhoto(*photo) != view->isLivePhotoView())
        view = replaceView(view, isLivePhoto(*photo), slot);
    view->setAsset(photo);
    if (photo)
        if (const auto location = usableLocation(photo->location()))
            view->setLocation(location);
    view->setIndex(index + 1);
}

// The order matters: border type and frame are read from the old view while it still exists, the
// slot is pointed at the new view next, and the old one is deleted last. That way no slot is left
// with a pointer to a deleted view.
ImgViewProtocol* ViewerImageSlots::replaceView(ImgViewProtocol* view, bool livePhoto,
                                               BorderType slot) {
    ImgViewProtocol* replacement = nullptr;
    UIView* fresh = nullptr;
    if (livePhoto) {
        auto* live = new LivePhotoView(container_->frame());
        replacement = live;
        fresh = live;
    } else {
        auto* still = new ImgView(container_->frame());
        replacement = still;
        fresh = still;
    }
    replacement->setBorderType(view->borderType());
    replacement->setAutoresizingMask(flexibleAll);
    fresh->setContentMode(UIViewContentMode::scaleAspectFit);
    fresh->setBackgroundColor(QColor());
    container_->addSubview(fresh);
    replacement->setFrame(view->frame());
    // The old view goes, which ends its request.
    UIView* old = viewOf(*view);
    view->removeFromSuperview();
    switch (slot) {
        case BorderType::none:
            container_->centerView = replacement;
            break;
        case BorderType::left:
            container_->leftView = replacement;
            break;
        case BorderType::right:
            container_->rightView = replacement;
            break;
        case BorderType::top:
            container_->topView = replacement;
            break;
        case BorderType::bottom:
            container_->bottomView = replacement;
            break;
    }
    delete old;
    return replacement;
}

// With a centre view and a viewed photo, `shown` must be a position in `photos`, as the list is
// indexed without a check. Taking the new number first makes the loop below find the centre up to
// date and leave its image alone.
void ViewerImageSlots::fill(const QVector<PHAsset>& photos, qint64 shown,
                            const std::optional<PHAsset>& viewed) {
    if (!container_)
        return;
    ImgViewProtocol* middle = container_->centerView;
    if (middle && viewed && viewed->localIdentifier() == photos[shown].localIdentifier())
        middle->setIndex(shown + 1);
    const SlotNumbers numbers = slotNumbers(shown, photos.size());
    const std::tuple<ImgViewProtocol*, BorderType, qint64> row[] = {
        {middle, BorderType::none, numbers.centre},
        {container_->leftView, BorderType::left, numbers.left},
        {container_->rightView, BorderType::right, numbers.right},
    };
    // A number is a position plus one: number 5 loads photos[4], and the view then carries 5, so
    // the next fill with the same number skips it. The row holds the pointers from before the
    // loop, which is fine since each is used for one load and not touched again after it may have
    // been replaced.
    for (const auto& [view, slot, number] : row) {
        if (!view)
            continue;
        if (number == 0)
            empty(view);
        else if (view->index() != number)
            makeImageView(photos, number - 1, view, slot);
    }
}

void ViewerImageSlots::fitCentre() {
    if (!container_)
        return;
    if (ImgViewProtocol* middle = container_->centerView)
        middle->setFrame(container_->fittedCenterFrame(container_->frame()));
    container_->placeNeighbourViews();
}

bool ViewerImageSlots::centreHasLocation() const {
    ImgViewProtocol* middle = centre();
    return middle && middle->location().has_value();
}

bool ViewerImageSlots::centreIsLivePhoto() const {
    ImgViewProtocol* middle = centre();
    return middle && middle->isLivePhotoView();
}

}  // namespace vorla
