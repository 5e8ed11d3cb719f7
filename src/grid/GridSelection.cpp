/*
 * Turns the numbers of selected photos and videos into localised texts and button states, and
 * keeps the selected assets in a hash keyed by local identifier beside an anchor index for range
 * clicks. The hash has no order to rely on, so a caller that needs the grid's order passes its
 * photo list to inOrderOf. Single clicks and valid range clicks move the anchor to the clicked
 * index. Replacing, clearing or filtering the selection drops it, because the index only means
 * something in the photo list it was taken from.
 */
#include "grid/GridSelection.h"

#include "platform/ui/Localization.h"

#include <QSet>

#include <algorithm>

namespace vorla {

namespace {

// The choice goes by which count is zero: 3 and 0 give the photo text, 0 and 2 the video text, 3
// and 2 the mixed one. Zero of both would give the photo text, but selectionText returns before
// that case gets here.
QString pick(qsizetype photos, qsizetype videos, const char* onlyPhotos, const char* onlyVideos,
             const char* both) {
    if (videos == 0)
        return NSLocalizedString(QString::fromLatin1(onlyPhotos));
    if (photos == 0)
        return NSLocalizedString(QString::fromLatin1(onlyVideos));
    return NSLocalizedString(QString::fromLatin1(both));
}

}  // namespace

QString selectionText(SelectionTextKind kind, qsizetype photoCount, qsizetype videoCount) {
    const qsizetype total = photoCount + videoCount;
    if (total <= 0)
        return kind == SelectionTextKind::selectionTitle
                   ? NSLocalizedString(QStringLiteral("Select Items"))
                   : QString();
    const bool video = videoCount > 0;
    // One item has whole sentences of its own, since more than the number changes in the wording.
    // The three kinds all return here, so for them the switch below starts at a total of 2.
    if (total == 1) {
        switch (kind) {
            case SelectionTextKind::selectionTitle:
                return NSLocalizedString(video ? QStringLiteral("1 Video Selected")
                                               : QStringLiteral("1 Photo Selected"));
            case SelectionTextKind::deleteQuestion:
                return NSLocalizedString(
                    video ? QStringLiteral(
                                "Do you want to delete this video or remove it from this album?")
                          : QStringLiteral(
                                "Do you want to delete this photo or remove it from this album?"));
            case SelectionTextKind::removeNote:
                return NSLocalizedString(
                    video ? QStringLiteral("This video will be removed from this album, but will "
                                           "remain in your Photo Library.")
                          : QStringLiteral("This photo will be removed from this album, but will "
                                           "remain in your Photo Library."));
        }
    }
    switch (kind) {
        case SelectionTextKind::selectionTitle:
            // The text is looked up with its "%d" still in place and filled afterwards: 2 photos
            // and 1 video take the mixed text with 3.
            return formatLocalized(pick(photoCount, videoCount, "%d Photos Selected",
                                        "%d Videos Selected", "%d Items Selected"),
                                   {static_cast<long long>(total)});
        case SelectionTextKind::deleteQuestion:
            return pick(photoCount, videoCount,
                        "Do you want to delete these photos or remove them from this album?",
                        "Do you want to delete these videos or remove them from this album?",
                        "Do you want to delete these objects or remove them from this album?");
        case SelectionTextKind::removeNote:
            return pick(photoCount, videoCount,
                        "These photos will be removed from this album, but will remain in your "
                        "Photo Library.",
                        "These videos will be removed from this album, but will remain in your "
                        "Photo Library.",
                        "These items will be removed from this album, but will remain in your "
                        "Photo Library.");
    }
    return {};
}

// An empty canDeleteSelectedAssets counts as a no, and with nothing selected the function is not
// called at all.
GridToolbarButtons gridToolbarButtons(qsizetype selectedCount, bool albumAllowsRemoving,
                                      const std::function<bool()>& canDeleteSelectedAssets,
                                      bool allowSimilaritySearch) {
    GridToolbarButtons buttons;
    const qsizetype n = selectedCount;
    buttons.exportEnabled = n >= 1 && n <= maxExportItems;
    buttons.addToEnabled = n >= 1;
    // The album's answer is cheap; the per-asset test only runs without it.
    buttons.deleteEnabled =
        n >= 1 && (albumAllowsRemoving || (canDeleteSelectedAssets && canDeleteSelectedAssets()));
    buttons.searchEnabled = allowSimilaritySearch && n >= 1 && n <= maxSearchItems;
    return buttons;
}

// Walks the list and looks each photo up in the hash, so a selected asset that is not in `photos`
// is left out.
QVector<PHAsset> GridSelection::inOrderOf(const QVector<PHAsset>& photos) const {
    QVector<PHAsset> ordered;
    for (const PHAsset& asset : photos)
        if (contains(asset))
            ordered.append(asset);
    return ordered;
}

qsizetype GridSelection::videoCount() const {
    return std::count_if(selected_.cbegin(), selected_.cend(), [](const PHAsset& asset) {
        return asset.mediaType() == PHAssetMediaType::video;
    });
}

// The anchor moves on deselecting too, so a range that follows starts at the photo just deselected
// and selects it again. `index` has to be the photo's place in the list that a later extendTo
// receives.
bool GridSelection::toggle(const PHAsset& asset, qsizetype index) {
    anchor_ = index;
    if (selected_.remove(asset.localIdentifier()) > 0)
        return false;
    selected_.insert(asset.localIdentifier(), asset);
    return true;
}

// An index outside `photos` changes neither the selection nor the anchor. With anchor 5, index 2
// and only 3 and 5 selected, the answer is 2 and 4, in ascending order.
QVector<qsizetype> GridSelection::extendTo(qsizetype index, const QVector<PHAsset>& photos) {
    QVector<qsizetype> changed;
    if (index < 0 || index >= photos.size())
        return changed;
    // An anchor beyond the end of a list that became shorter cannot start a range. The single
    // click used instead may also deselect, which a range does not.
    if (!anchor_ || *anchor_ >= photos.size()) {
        toggle(photos[index], index);
        changed.append(index);
        return changed;
    }
    const qsizetype from = std::min(*anchor_, index);
    const qsizetype to = std::max(*anchor_, index);
    for (qsizetype i = from; i <= to; ++i) {
        const PHAsset& asset = photos[i];
        if (!selected_.contains(asset.localIdentifier())) {
            selected_.insert(asset.localIdentifier(), asset);
            changed.append(i);
        }
    }
    // The next range starts here and not at the first click: a click on 2, then Shift+click on 6
    // and on 4, leaves 2 to 6 selected.
    anchor_ = index;
    return changed;
}

void GridSelection::selectAll(const QVector<PHAsset>& photos) {
    set(photos);
}

// Assets with the same local identifier become one entry, so count() can be lower than the size of
// `assets`.
void GridSelection::set(const QVector<PHAsset>& assets) {
    selected_.clear();
    for (const PHAsset& asset : assets)
        selected_.insert(asset.localIdentifier(), asset);
    anchor_.reset();
}

void GridSelection::clear() {
    selected_.clear();
    anchor_.reset();
}

void GridSelection::keepOnly(const QVector<PHAsset>& photos) {
    QSet<QString> shown;
    for (const PHAsset& asset : photos)
        shown.insert(asset.localIdentifier());
    // erase answers the entry after the removed one, so only the branch that keeps an entry steps
    // forward.
    for (auto it = selected_.begin(); it != selected_.end();) {
        if (shown.contains(it.key()))
            ++it;
        else
            it = selected_.erase(it);
    }
    anchor_.reset();
}

}  // namespace vorla
