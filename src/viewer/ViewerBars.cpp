#include "viewer/ViewerBars.h"

#include "platform/ui/Localization.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWidgetView.h"
#include "viewer/ViewerLayout.h"
#include "viewer/ViewerOverlays.h"

#include <QFont>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

UILabel* makeTitleLabel(const QRectF& frame) {
    auto* label = new UILabel(frame);
    label->setTextAlignment(NSTextAlignment::center);
    return label;
}

}  // namespace

ViewerBars::ViewerBars(UIView* page, UINavigationItem& item, QObject* owner) {
    titleView = new UIView(QRectF(0, 0, 240, 40));
    titleLabel = makeTitleLabel(QRectF(0, 0, 240, 22));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    dateLabel = makeTitleLabel(QRectF(0, 22, 240, 18));
    // The desktop's font may be sized in pixels, which leaves no point size
    // to scale.
    QFont small = dateLabel->font();
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.85);
    else
        small.setPixelSize(std::max(1, int(std::lround(small.pixelSize() * 0.85))));
    dateLabel->setFont(small);
    titleView->addSubview(titleLabel);
    titleView->addSubview(dateLabel);
    item.setTitleView(titleView);

    gotoMapButton = new UIBarButtonItem(NSLocalizedString(QStringLiteral("Map")), owner);
    item.setRightBarButtonItem(gotoMapButton);

    // Off until the display says what the shown photo allows.
    const auto button = [owner](const char* title) {
        auto* made = new UIBarButtonItem(NSLocalizedString(QString::fromLatin1(title)), owner);
        made->setEnabled(false);
        return made;
    };
    const auto space = [this, owner](bool flexible) {
        auto* made = new UIBarButtonItem(
            flexible ? UIBarButtonSystemItem::flexibleSpace : UIBarButtonSystemItem::fixedSpace,
            owner);
        if (!flexible)
            toolbarSpaces.push_back(made);
        return made;
    };
    showHistoryOverlayButton = button("History");
    historyBackButton = button("Back");
    historyFwdButton = button("Forward");
    previousButton = button("Previous");
    nextButton = button("Next");
    playButton = button("Play");
    infoButton = button("Info");
    locationButton = button("Location");
    showInMapButton = button("Show in Map");
    searchSimilarButton = button("Similar");
    searchNearbyButton = button("Nearby");
    showMoreOverlayButton = button("More");
    favoritesButton = button("Favorite");
    addToAlbumButton = button("Add to Album");
    exportButton = button("Export");
    deleteImageButton = button("Delete");
    filterButton = button("Filter");
    cameraButton = button("Camera");
    slideshowButton = button("Slideshow");
    resetZoomButton = button("Reset Zoom");
    helpButton = button("Help");
    for (UIBarButtonItem* always : {showHistoryOverlayButton, showMoreOverlayButton, filterButton,
                                    cameraButton, slideshowButton, resetZoomButton, helpButton})
        always->setEnabled(true);

    // Images before the bars make their buttons, which then show them.
    applyImages();

    toolbar = new UIToolbar;
    toolbar->setItems({showHistoryOverlayButton, space(false), previousButton, space(false),
                       nextButton, space(true), playButton, infoButton, locationButton, space(true),
                       showInMapButton, searchSimilarButton, searchNearbyButton, space(false),
                       showMoreOverlayButton});
    toolbarHost = new UIWidgetView(toolbar);
    toolbarHost->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                     UIViewAutoresizing::flexibleTopMargin);
    page->addSubview(toolbarHost);

    overlays = new ViewerOverlays(
        page, {historyBackButton, historyFwdButton},
        {favoritesButton, addToAlbumButton, exportButton, deleteImageButton},
        {filterButton, cameraButton, slideshowButton, resetZoomButton, helpButton});
    overlays->setParent(owner);
}

void ViewerBars::apply(const DisplayButtons& buttons) {
    previousButton->setEnabled(buttons.previous);
    nextButton->setEnabled(buttons.next);
    playButton->setEnabled(buttons.play);
    infoButton->setEnabled(buttons.info);
    locationButton->setEnabled(buttons.location);
    searchNearbyButton->setEnabled(buttons.searchNearby);
    deleteImageButton->setEnabled(buttons.deleteImage);
    searchSimilarButton->setEnabled(buttons.searchSimilar);
    favoritesButton->setEnabled(buttons.favorites);
    addToAlbumButton->setEnabled(buttons.addToAlbum);
    exportButton->setEnabled(buttons.exportImage);
    setFavorite(buttons.isFavorite);
}

void ViewerBars::setTint(const QColor& tint, bool blackBackground) {
    tint_ = tint;
    blackBackground_ = blackBackground;
    applyImages();
}

void ViewerBars::setFavorite(bool isFavorite) {
    isFavorite_ = isFavorite;
    favoritesButton->setText(isFavorite ? NSLocalizedString(QStringLiteral("Unfavorite"))
                                        : NSLocalizedString(QStringLiteral("Favorite")));
    // Only the heart follows the mark; every browse step sets it.
    applyHeart();
}

void ViewerBars::applyHeart() {
    const QImage image = tintedNamedImage(
        isFavorite_ ? QStringLiteral("Heart-filled") : QStringLiteral("Heart-outlined"), tint_);
    if (!image.isNull())
        favoritesButton->setImage(image);
}

void ViewerBars::applyImages() {
    // Without the drawn images the buttons keep their titles.
    const auto show = [this](UIBarButtonItem* item, const QString& name) {
        const QImage image = tintedNamedImage(name, tint_);
        if (!image.isNull())
            item->setImage(image);
    };
    applyHeart();
    for (const auto& [item, name] : {std::pair{historyBackButton, QStringLiteral("HistoryBack")},
                                     std::pair{historyFwdButton, QStringLiteral("HistoryFwd")}}) {
        if (!blackBackground_) {
            show(item, name);
            continue;
        }
        // Marked once per run, so that each later scheme hands the button
        // the same image and its bar is not built anew.
        static QHash<QString, QImage> marked;
        auto own = marked.find(name);
        if (own == marked.end())
            own = marked.insert(name,
                                UIImage::withRenderingMode(UIImage::named(name),
                                                           UIImageRenderingMode::alwaysOriginal));
        if (!own->isNull())
            item->setImage(*own);
    }
    const std::pair<UIBarButtonItem*, const char*> icons[] = {
        {showHistoryOverlayButton, "ToolbarHistory"},
        {previousButton, "ToolbarPrevious"},
        {nextButton, "ToolbarNext"},
        {playButton, "ToolbarPlay"},
        {infoButton, "ToolbarInfo"},
        {locationButton, "ToolbarLocation"},
        {showInMapButton, "ToolbarShowInMap"},
        {searchSimilarButton, "ToolbarSimilar"},
        {searchNearbyButton, "ToolbarNearby"},
        {showMoreOverlayButton, "ToolbarMore"},
        {addToAlbumButton, "ToolbarAddToAlbum"},
        {exportButton, "ToolbarExport"},
        {deleteImageButton, "ToolbarDelete"},
        {filterButton, "ToolbarFilter"},
        {cameraButton, "ToolbarCamera"},
        {slideshowButton, "ToolbarSlideshow"},
        {resetZoomButton, "ToolbarResetZoom"},
        {helpButton, "ToolbarHelp"},
    };
    for (const auto& [item, name] : icons)
        show(item, QString::fromLatin1(name));
    if (!gotoMapLeadsToMap_)
        show(gotoMapButton, QStringLiteral("Settings"));
}

void ViewerBars::setGotoMapLeadsToMap(bool toMap) {
    if (toMap == gotoMapLeadsToMap_)
        return;
    gotoMapLeadsToMap_ = toMap;
    gotoMapButton->setText(toMap ? NSLocalizedString(QStringLiteral("Map"))
                                 : NSLocalizedString(QStringLiteral("Settings")));
    gotoMapButton->setImage(toMap ? QImage() : tintedNamedImage(QStringLiteral("Settings"), tint_));
}

void ViewerBars::updateToolbarSpacing(double width) {
    const double spacing = toolbarSpacing(width);
    for (UIBarButtonItem* fixed : toolbarSpaces)
        if (fixed->width() != spacing)
            fixed->setWidth(spacing);
}

double ViewerBars::layoutToolbar(const QRectF& bounds) {
    const double height = toolbarHeight(toolbar->sizeHint().height());
    toolbarHost->setFrame(QRectF(0, bounds.height() - height, bounds.width(), height));
    return height;
}

void ViewerBars::removeCameraButton() {
    std::vector<UIBarButtonItem*> items = overlays->moreToolbar2()->items();
    items.erase(std::remove(items.begin(), items.end(), cameraButton), items.end());
    overlays->setMoreRow2Items(std::move(items));
}

}  // namespace vorla
