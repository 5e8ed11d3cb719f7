/*
 * Builds the controls around a photo page and keeps them in step with what is shown: a title view
 * in the navigation item, a toolbar at the bottom, and overlay rows for further buttons. The
 * constructor makes the buttons first, because the toolbar and the overlays are assembled from
 * them. Afterwards the page pushes state in: texts, enabled flags, the favourite mark and the
 * colour scheme. `tint_`, `blackBackground_`, `isFavorite_` and `gotoMapLeadsToMap_` remember that
 * state so that `applyImages` can redraw the icons at any time. Visibility is kept only as the
 * toolbar host's alpha, which `areHidden` and `layout` read back.
 */
#include "viewer/ViewerBars.h"

#include "platform/ui/Localization.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWidgetView.h"
#include "viewer/ViewerCollections.h"
#include "viewer/ViewerInput.h"
#include "viewer/ViewerLayout.h"
#include "viewer/ViewerOverlays.h"

#include <QFont>
#include <QHash>
#include <QLocale>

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

ViewerBars::ViewerBars(UIView* page, UINavigationItem& item, QObject* owner)
    : page_(page), item_(&item) {
    // The two labels fill the view exactly: 22 for the title and 18 for the date below it make 40.
    views_.titleView = new UIView(QRectF(0, 0, 240, 40));
    views_.titleLabel = makeTitleLabel(QRectF(0, 0, 240, 22));
    QFont bold = views_.titleLabel->font();
    bold.setBold(true);
    views_.titleLabel->setFont(bold);
    views_.dateLabel = makeTitleLabel(QRectF(0, 22, 240, 18));
    // The desktop's font may be sized in pixels, which leaves no point size
    // to scale.
    QFont small = views_.dateLabel->font();
    // A font set in pixels reports a point size of -1. The date is 0.85 of the default size: 10
    // points become 8.5, while 13 pixels give 11.05 and round to 11. The lower bound of 1 keeps
    // the pixel size valid.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.85);
    else
        small.setPixelSize(std::max(1, int(std::lround(small.pixelSize() * 0.85))));
    views_.dateLabel->setFont(small);
    views_.titleView->addSubview(views_.titleLabel);
    views_.titleView->addSubview(views_.dateLabel);
    item.setTitleView(views_.titleView);

    views_.gotoMapButton = new UIBarButtonItem(NSLocalizedString(QStringLiteral("Map")), owner);
    item.setRightBarButtonItem(views_.gotoMapButton);

    // Off until the display says what the shown photo allows.
    const auto off = [owner](const char* title) {
        auto* made = new UIBarButtonItem(NSLocalizedString(QString::fromLatin1(title)), owner);
        made->setEnabled(false);
        return made;
    };
    // Fixed spaces are also remembered in `toolbarSpaces`, where `updateToolbarSpacing` finds them
    // to set their width. Flexible ones share out the remaining room themselves and need no
    // upkeep.
    const auto space = [this, owner](bool flexible) {
        auto* made = new UIBarButtonItem(
            flexible ? UIBarButtonSystemItem::flexibleSpace : UIBarButtonSystemItem::fixedSpace,
            owner);
        if (!flexible)
            views_.toolbarSpaces.push_back(made);
        return made;
    };
    views_.showHistoryOverlayButton = off("History");
    views_.historyBackButton = off("Back");
    views_.historyFwdButton = off("Forward");
    views_.previousButton = off("Previous");
    views_.nextButton = off("Next");
    views_.playButton = off("Play");
    views_.infoButton = off("Info");
    views_.locationButton = off("Location");
    views_.showInMapButton = off("Show in Map");
    views_.searchSimilarButton = off("Similar");
    views_.searchNearbyButton = off("Nearby");
    views_.showMoreOverlayButton = off("More");
    views_.favoritesButton = off("Favorite");
    views_.addToAlbumButton = off("Add to Album");
    views_.exportButton = off("Export");
    views_.deleteImageButton = off("Delete");
    views_.filterButton = off("Filter");
    views_.cameraButton = off("Camera");
    views_.slideshowButton = off("Slideshow");
    views_.resetZoomButton = off("Reset Zoom");
    views_.helpButton = off("Help");
    // These do not depend on the photo or the history: neither `apply` nor `applyHistory` touches
    // them, so they would stay off for good if they were not enabled here.
    for (UIBarButtonItem* always :
         {views_.showHistoryOverlayButton, views_.showMoreOverlayButton, views_.filterButton,
          views_.cameraButton, views_.slideshowButton, views_.resetZoomButton, views_.helpButton})
        always->setEnabled(true);

    // Images before the bars make their buttons, which then show them.
    applyImages();

    views_.toolbar = new UIToolbar;
    // The flexible spaces split the items into three groups, at the left, in the middle and at the
    // right. The history and more buttons sit at the two ends, and `layout` places the overlays by
    // their frames.
    views_.toolbar->setItems(
        {views_.showHistoryOverlayButton, space(false), views_.previousButton, space(false),
         views_.nextButton, space(true), views_.playButton, views_.infoButton,
         views_.locationButton, space(true), views_.showInMapButton, views_.searchSimilarButton,
         views_.searchNearbyButton, space(false), views_.showMoreOverlayButton});
    // The toolbar is a widget, so it needs this host to take part in the view tree. Frame and
    // alpha are set on the host, not on the toolbar.
    views_.toolbarHost = new UIWidgetView(views_.toolbar);
    // Keeps the bar at the bottom edge and at full width when the page changes size before the
    // next `layout`.
    views_.toolbarHost->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                            UIViewAutoresizing::flexibleTopMargin);
    page->addSubview(views_.toolbarHost);

    // The groups are the history row and then the two rows of the more overlay. The filter to help
    // group is the second of these, the one `removeCameraButton` edits.
    views_.overlays =
        new ViewerOverlays(page, {views_.historyBackButton, views_.historyFwdButton},
                           {views_.favoritesButton, views_.addToAlbumButton, views_.exportButton,
                            views_.deleteImageButton},
                           {views_.filterButton, views_.cameraButton, views_.slideshowButton,
                            views_.resetZoomButton, views_.helpButton});
    views_.overlays->setParent(owner);
}

// Maps each public button name to its item, so callers need not know whether it sits in the
// navigation bar, the toolbar or an overlay. There is no default case, which lets a compiler warn
// when a new name is not handled; a value outside the enumeration gives null.
UIBarButtonItem* ViewerBars::button(Button which) const {
    switch (which) {
        case Button::gotoMap:
            return views_.gotoMapButton;
        case Button::showHistoryOverlay:
            return views_.showHistoryOverlayButton;
        case Button::historyBack:
            return views_.historyBackButton;
        case Button::historyFwd:
            return views_.historyFwdButton;
        case Button::previous:
            return views_.previousButton;
        case Button::next:
            return views_.nextButton;
        case Button::play:
            return views_.playButton;
        case Button::info:
            return views_.infoButton;
        case Button::location:
            return views_.locationButton;
        case Button::showInMap:
            return views_.showInMapButton;
        case Button::searchSimilar:
            return views_.searchSimilarButton;
        case Button::searchNearby:
            return views_.searchNearbyButton;
        case Button::showMoreOverlay:
            return views_.showMoreOverlayButton;
        case Button::favorites:
            return views_.favoritesButton;
        case Button::addToAlbum:
            return views_.addToAlbumButton;
        case Button::exportImage:
            return views_.exportButton;
        case Button::deleteImage:
            return views_.deleteImageButton;
        case Button::filter:
            return views_.filterButton;
        case Button::camera:
            return views_.cameraButton;
        case Button::slideshow:
            return views_.slideshowButton;
        case Button::resetZoom:
            return views_.resetZoomButton;
        case Button::help:
            return views_.helpButton;
    }
    return nullptr;
}

void ViewerBars::setAction(Button which, std::function<void(QObject*)> action) {
    // Ignores a name without an item, the null case of `button`.
    if (UIBarButtonItem* item = button(which))
        item->setTarget(std::move(action));
}

const QObject* ViewerBars::searchNearbyButton() const {
    return views_.searchNearbyButton;
}

// ---- The title and the date ----------------------------------------------

void ViewerBars::showTitle(const QString& title) {
    views_.titleLabel->setText(displayTitle(title));
    // Taken from the label, so that the navigation item carries the title as displayed and not the
    // raw one.
    item_->setTitle(views_.titleLabel->text());
}

void ViewerBars::showDate(const std::optional<QDateTime>& date) {
    // Without a date the label keeps its earlier text; `clearTitleAndDate` is what empties it. The
    // pattern is fixed, so the locale does not change the order of day and month. The time is
    // converted to local time first: 22:30 UTC shows as 00:30 of the next day in a zone two hours
    // ahead.
    if (date)
        views_.dateLabel->setText(
            QLocale().toString(date->toLocalTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

void ViewerBars::fadeInTitleAndDate() {
    UILabel* title = views_.titleLabel;
    UILabel* date = views_.dateLabel;
    // Fades only after something has set an alpha to 0, as `hideTitleAndDate` does. Otherwise no
    // animation is started, so it can be called again while the labels are showing.
    if (title->alpha() == 0 || date->alpha() == 0)
        UIView::animate(barsFadeDuration, [title, date] {
            title->setAlpha(1);
            date->setAlpha(1);
        });
}

// Empties the texts but leaves the alphas, so a text set next shows at once.
void ViewerBars::clearTitleAndDate() {
    views_.titleLabel->setText(QString());
    views_.dateLabel->setText(QString());
    item_->setTitle(QString());
}

// Unlike `clearTitleAndDate`, this also makes the labels invisible: texts set afterwards stay
// unseen until `fadeInTitleAndDate` runs.
void ViewerBars::hideTitleAndDate() {
    clearTitleAndDate();
    views_.titleLabel->setAlpha(0);
    views_.dateLabel->setAlpha(0);
}

void ViewerBars::showEmptyCollection() {
    // Uses the date label for the notice and leaves the title alone. The next date shown replaces
    // it.
    views_.dateLabel->setText(NSLocalizedString(QStringLiteral("Empty Collection")));
}

QString ViewerBars::title() const {
    return views_.titleLabel->text();
}

QString ViewerBars::date() const {
    return views_.dateLabel->text();
}

// ---- The buttons ---------------------------------------------------------

void ViewerBars::apply(const DisplayButtons& buttons) {
    views_.previousButton->setEnabled(buttons.previous);
    views_.nextButton->setEnabled(buttons.next);
    views_.playButton->setEnabled(buttons.play);
    views_.infoButton->setEnabled(buttons.info);
    views_.locationButton->setEnabled(buttons.location);
    views_.searchNearbyButton->setEnabled(buttons.searchNearby);
    views_.deleteImageButton->setEnabled(buttons.deleteImage);
    views_.searchSimilarButton->setEnabled(buttons.searchSimilar);
    views_.favoritesButton->setEnabled(buttons.favorites);
    views_.addToAlbumButton->setEnabled(buttons.addToAlbum);
    views_.exportButton->setEnabled(buttons.exportImage);
    // Only ever switched off here. With a photo shown the button keeps its state, which
    // `setShowInMapEnabled` decides separately.
    if (!buttons.photoShown)
        views_.showInMapButton->setEnabled(false);
    // Comes through `setFavorite` so that text, heart and the remembered mark change together.
    setFavorite(buttons.isFavorite);
}

void ViewerBars::setShowInMapEnabled(bool enabled) {
    views_.showInMapButton->setEnabled(enabled);
}

void ViewerBars::applyHistory(const History<QString>& history) {
    // Back and forward depend on the history alone, which is why `apply` leaves them out.
    views_.historyBackButton->setEnabled(canStepBack(history));
    views_.historyFwdButton->setEnabled(canStepForward(history));
}

// Switches off one direction without touching the other: a negative step means previous, while
// zero or a positive one means next. The next `apply` sets both again.
void ViewerBars::disableBrowseButton(qint64 step) {
    (step < 0 ? views_.previousButton : views_.nextButton)->setEnabled(false);
}

void ViewerBars::setFavorite(bool isFavorite) {
    // Remembered because `applyScheme` redraws the heart in a new tint without being told the
    // mark.
    isFavorite_ = isFavorite;
    views_.favoritesButton->setText(isFavorite ? NSLocalizedString(QStringLiteral("Unfavorite"))
                                               : NSLocalizedString(QStringLiteral("Favorite")));
    // Only the heart follows the mark; every browse step sets it.
    applyHeart();
}

void ViewerBars::setGotoMap(bool toMap, bool mapCanShow) {
    // Text and image change only when the destination does, so repeated calls do not touch them.
    // The enabled state below is still refreshed each time, since `mapCanShow` can change on its
    // own.
    if (toMap != gotoMapLeadsToMap_) {
        gotoMapLeadsToMap_ = toMap;
        views_.gotoMapButton->setText(toMap ? NSLocalizedString(QStringLiteral("Map"))
                                            : NSLocalizedString(QStringLiteral("Settings")));
        // The empty image takes away the settings icon so that the text "Map" shows.
        views_.gotoMapButton->setImage(toMap ? QImage()
                                             : tintedNamedImage(QStringLiteral("Settings"), tint_));
    }
    // Settings can be reached at any time; the map only when it can show.
    views_.gotoMapButton->setEnabled(!toMap || mapCanShow);
}

void ViewerBars::removeCameraButton() {
    // Works on a copy of the row and hands the result back. Only the row loses the item: the
    // button itself stays in `views_`, so `button` and `applyImages` can still use it. A second
    // call finds nothing to remove and sets the same row again.
    std::vector<UIBarButtonItem*> items = views_.overlays->moreToolbar2()->items();
    items.erase(std::remove(items.begin(), items.end(), views_.cameraButton), items.end());
    views_.overlays->setMoreRow2Items(std::move(items));
}

// ---- The colours ---------------------------------------------------------

void ViewerBars::applyScheme(const ViewerScheme& scheme, const QColor& tint) {
    views_.titleLabel->setTextColor(scheme.text);
    views_.dateLabel->setTextColor(scheme.text);
    views_.toolbar->setTintColor(tint);
    views_.toolbar->setBarStyle(scheme.blackBackground ? UIBarStyle::black
                                                       : UIBarStyle::defaultStyle);
    views_.toolbar->setTransparentBackground(scheme.transparentToolbar);
    views_.overlays->applyScheme(scheme.blackBackground, scheme.text, tint);
    // Both fields must be stored before `applyImages`, which reads them to choose and tint the
    // icons.
    tint_ = tint;
    blackBackground_ = scheme.blackBackground;
    applyImages();
}

void ViewerBars::applyHeart() {
    const QImage image = tintedNamedImage(
        isFavorite_ ? QStringLiteral("Heart-filled") : QStringLiteral("Heart-outlined"), tint_);
    // A missing image leaves the button as it was, with the text from `setFavorite` still telling
    // the two states apart.
    if (!image.isNull())
        views_.favoritesButton->setImage(image);
}

// Called once while the bars are being built and again after each scheme change, since the tint is
// drawn into the images and does not follow by itself.
void ViewerBars::applyImages() {
    // Without the drawn images the buttons keep their titles.
    const auto show = [this](UIBarButtonItem* item, const QString& name) {
        const QImage image = tintedNamedImage(name, tint_);
        if (!image.isNull())
            item->setImage(image);
    };
    applyHeart();
    for (const auto& [item, name] :
         {std::pair{views_.historyBackButton, QStringLiteral("HistoryBack")},
          std::pair{views_.historyFwdButton, QStringLiteral("HistoryFwd")}}) {
        // On the light background the two history icons are tinted like the others. On the black
        // one they keep their own colours, because the original rendering mode exempts them from
        // tinting.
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
    // The favourites button is missing here because its icon depends on the mark, and the history
    // pair because its icons depend on the background; both are handled above.
    const std::pair<UIBarButtonItem*, const char*> icons[] = {
        {views_.showHistoryOverlayButton, "ToolbarHistory"},
        {views_.previousButton, "ToolbarPrevious"},
        {views_.nextButton, "ToolbarNext"},
        {views_.playButton, "ToolbarPlay"},
        {views_.infoButton, "ToolbarInfo"},
        {views_.locationButton, "ToolbarLocation"},
        {views_.showInMapButton, "ToolbarShowInMap"},
        {views_.searchSimilarButton, "ToolbarSimilar"},
        {views_.searchNearbyButton, "ToolbarNearby"},
        {views_.showMoreOverlayButton, "ToolbarMore"},
        {views_.addToAlbumButton, "ToolbarAddToAlbum"},
        {views_.exportButton, "ToolbarExport"},
        {views_.deleteImageButton, "ToolbarDelete"},
        {views_.filterButton, "ToolbarFilter"},
        {views_.cameraButton, "ToolbarCamera"},
        {views_.slideshowButton, "ToolbarSlideshow"},
        {views_.resetZoomButton, "ToolbarResetZoom"},
        {views_.helpButton, "ToolbarHelp"},
    };
    for (const auto& [item, name] : icons)
        show(item, QString::fromLatin1(name));
    // Skipped while the button leads to the map, where it shows text and has no icon. After a
    // switch to Settings the icon has to be drawn again in the new tint.
    if (!gotoMapLeadsToMap_)
        show(views_.gotoMapButton, QStringLiteral("Settings"));
}

// ---- Shown, hidden and laid out ------------------------------------------

void ViewerBars::setHidden(bool hidden) {
    // The alpha is the only record of the hidden state, so there is no separate flag to keep in
    // step. The overlays are told in the same call.
    views_.toolbarHost->setAlpha(hidden ? 0 : 1);
    views_.overlays->applyBarsHidden(hidden);
}

bool ViewerBars::areHidden() const {
    return views_.toolbarHost->alpha() == 0;
}

void ViewerBars::updateToolbarSpacing(double width) {
    const double spacing = toolbarSpacing(width);
    // Sets only widths that differ, so a layout pass at an unchanged width leaves the items alone.
    for (UIBarButtonItem* fixed : views_.toolbarSpaces)
        if (fixed->width() != spacing)
            fixed->setWidth(spacing);
}

double ViewerBars::layout(const QRectF& bounds, double screenWidth) {
    // The order matters: the spacing and the host's frame decide where the history and more
    // buttons end up, and `place` needs their final frames in the page. The spacing goes by the
    // screen's width, the frames by the page's bounds.
    updateToolbarSpacing(screenWidth);
    const double height = toolbarHeight(views_.toolbar->sizeHint().height());
    views_.toolbarHost->setFrame(QRectF(0, bounds.height() - height, bounds.width(), height));
    views_.overlays->place(bounds.size(), height, 0,
                           views_.showHistoryOverlayButton->frameInView(page_),
                           views_.showMoreOverlayButton->frameInView(page_));
    // Passes the alpha along with the height, so the result can take a hidden toolbar into
    // account.
    return toolbarCurrentHeight(height, views_.toolbarHost->alpha());
}

QRectF ViewerBars::sheetAnchor(const QRectF& bounds) const {
    const double height = views_.toolbar->sizeHint().height();
    // An empty rectangle, in effect a point, 10 in from the right edge and 1 above the toolbar's
    // natural height. For bounds of 800 by 600 and a height of 44 it is (790, 555).
    return QRectF(bounds.width() - 10, bounds.height() - height - 1, 0, 0);
}

}  // namespace vorla
