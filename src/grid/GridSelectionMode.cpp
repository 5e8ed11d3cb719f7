/*
 * Creates the bar items of the selection mode once and then brings them into line with the
 * selecting flag. setSelecting only stores that flag, so the select button, the title and the
 * toolbar follow when their own methods are called after it. build has to come first: until then
 * the methods for the buttons and the toolbar return without doing anything. The enabled states
 * are decided by the caller and arrive as a GridToolbarButtons. The toolbar's fade outlasts the
 * call that starts it, so its closures check that their objects still exist.
 */
#include "grid/GridSelectionMode.h"

#include "platform/ui/Localization.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWidgetView.h"

#include <algorithm>
#include <vector>

namespace vorla {

namespace {

QString selectTitle() {
    return NSLocalizedString(QStringLiteral("Select-Selection"), QStringLiteral("Main"),
                             QStringLiteral("Select"));
}

}  // namespace

// The screen is held through a QPointer, which turns null when the screen is destroyed;
// updateTitle tests for that before using it.
GridSelectionMode::GridSelectionMode(UIViewController& screen, Actions actions)
    : screen_(&screen), actions_(std::move(actions)) {}

void GridSelectionMode::build(UIView& view, bool allowSimilaritySearch) {
    UIViewController* owner = screen_.data();
    toolbar_ = new UIToolbar;
    exportButton_ = new UIBarButtonItem(NSLocalizedString(QStringLiteral("Export")), owner);
    addToButton_ = new UIBarButtonItem(NSLocalizedString(QStringLiteral("Add to Album")), owner);
    deleteButton_ = new UIBarButtonItem(NSLocalizedString(QStringLiteral("Delete")), owner);
    // Made even when the grid offers no search, so that setButtonStates can set all four buttons
    // after a single check; it is then just not among the toolbar's items.
    searchButton_ = new UIBarButtonItem(UIBarButtonSystemItem::search, owner);
    auto* flexible = new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace, owner);
    std::vector<UIBarButtonItem*> items = {exportButton_, addToButton_, flexible, deleteButton_};
    if (allowSimilaritySearch) {
        // Behind the first two: search, then a fixed space of 30 points.
        auto* space = new UIBarButtonItem(UIBarButtonSystemItem::fixedSpace, owner);
        space->setWidth(30);
        // Both inserts go to index 2, so the one made last stands first. Swapping them would put
        // the space before the search button.
        items.insert(items.begin() + 2, space);
        items.insert(items.begin() + 2, searchButton_);
    }
    toolbar_->setItems(items);
    toolbarHost_ = new UIWidgetView(toolbar_);
    toolbarHost_->setHidden(true);
    view.addSubview(toolbarHost_);
    // A default GridToolbarButtons has every flag false, so the operations start disabled until
    // the first real states arrive.
    setButtonStates({});

    selectButton_ = new UIBarButtonItem(selectTitle(), owner);
    selectButton_->setTarget([this](QObject*) {
        if (actions_.toggleMode)
            actions_.toggleMode();
    });
    if (owner)
        owner->navigationItem().setRightBarButtonItem(selectButton_);
}

void GridSelectionMode::applyModeToSelectButton() {
    if (!selectButton_)
        return;
    // The system fonts are sized in pixels (UIFont): a font sized in points
    // answers -1 for its pixel size, and one sized in pixels -1 for its points.
    const std::optional<QFont> font = selectButton_->titleFont(UIControlState::normal);
    // Stays 17 when there is no title font or neither of its sizes is positive. Otherwise the size
    // read here goes into the new font, so only the weight differs between the modes.
    double size = 17;
    if (font && font->pixelSize() > 0)
        size = font->pixelSize();
    else if (font && font->pointSizeF() > 0)
        size = font->pointSizeF();
    if (selecting_) {
        selectButton_->setText(NSLocalizedString(QStringLiteral("Cancel")));
        selectButton_->setTitleFont(UIFont::boldSystemFont(size), UIControlState::normal);
    } else {
        selectButton_->setText(selectTitle());
        selectButton_->setTitleFont(UIFont::systemFont(size), UIControlState::normal);
    }
}

void GridSelectionMode::updateTitle(const GridSelection& selection, qsizetype photoCount,
                                    const std::optional<QString>& collectionTitle) {
    UIViewController* owner = screen_.data();
    if (owner == nullptr)
        return;
    if (!selecting_) {
        owner->setTitle(collectionTitle.value_or(QString()));
        // The item leaves the bar before it is deleted, and deleteLater lets a click handler of
        // this same item finish if its action led here.
        if (leftButton_) {
            owner->navigationItem().setLeftBarButtonItems({});
            leftButton_->deleteLater();
            leftButton_ = nullptr;
        }
        return;
    }
    // The text on the current item serves as the record of what it offers. The screen's title is
    // set before the comparison, because going from 3 to 4 selected changes the count while the
    // left item can stay.
    const QString noted = leftButton_ ? leftButton_->text() : QString();
    owner->setTitle(selection.text(SelectionTextKind::selectionTitle));
    const bool all = selection.allSelected(photoCount);
    const QString wanted =
        NSLocalizedString(all ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
    if (wanted == noted)
        return;
    auto* item = new UIBarButtonItem(wanted, owner);
    // `all` is copied, so a click does what the item's title says. With 5 of 5 selected it
    // deselects; once one is dropped, 4 of 5 needs the other title and gets a new item with a new
    // closure.
    item->setTarget([this, all](QObject*) {
        const std::function<void()>& action = all ? actions_.deselectAll : actions_.selectAll;
        if (action)
            action();
    });
    owner->navigationItem().setLeftBarButtonItems({item});
    if (leftButton_)
        leftButton_->deleteLater();
    leftButton_ = item;
}

void GridSelectionMode::setButtonStates(const GridToolbarButtons& buttons) {
    if (!exportButton_)
        return;
    exportButton_->setEnabled(buttons.exportEnabled);
    addToButton_->setEnabled(buttons.addToEnabled);
    deleteButton_->setEnabled(buttons.deleteEnabled);
    searchButton_->setEnabled(buttons.searchEnabled);
}

// Works from the height stored by the last updateToolbar, 44 before the first: bounds 800 high put
// the toolbar's top at 756.
void GridSelectionMode::layoutToolbar(const QRectF& bounds) {
    if (!toolbarHost_)
        return;
    toolbarHost_->setFrame(
        QRectF(0, bounds.height() - toolbarHeight_, bounds.width(), toolbarHeight_));
}

// Height and position are renewed on each call, while the fade and the insets run only when the
// mode and toolbarVisible_ disagree. Repeated calls in the same mode therefore do not start the
// fade again.
void GridSelectionMode::updateToolbar(UICollectionView* collectionView, const QRectF& bounds) {
    if (!toolbarHost_)
        return;
    toolbarHeight_ = std::min<double>(44, toolbar_->sizeHint().height());
    layoutToolbar(bounds);
    if (selecting_ && !toolbarVisible_) {
        toolbarVisible_ = true;
        // Made transparent before it is unhidden, so the toolbar does not appear at full strength
        // ahead of the fade.
        toolbarHost_->setAlpha(0);
        toolbarHost_->setHidden(false);
        QPointer<UIWidgetView> host(toolbarHost_);
        UIView::animate(0.3, [host] {
            if (host)
                host->setAlpha(1);
        });
        const QMarginsF insets(0, 0, 0, toolbarHeight_);
        if (collectionView) {
            collectionView->setContentInset(insets);
            collectionView->setScrollIndicatorInsets(insets);
        }
    } else if (!selecting_ && toolbarVisible_) {
        // Cleared before the fade starts, because the completion reads it: still false means hide,
        // true means the mode was entered again. The completion tests `screen` first, as the flag
        // belongs to this object.
        toolbarVisible_ = false;
        QPointer<UIWidgetView> host(toolbarHost_);
        // The mode lives as long as its screen.
        QPointer<UIViewController> screen(screen_);
        UIView::animate(
            0.3,
            [host] {
                if (host)
                    host->setAlpha(0);
            },
            [this, host, screen](bool) {
                // A new selection mode may have shown it again meanwhile.
                if (host && screen && !toolbarVisible_) {
                    host->setHidden(true);
                    // Opaque again only once hidden; the other way round the faded toolbar would
                    // show up once more.
                    host->setAlpha(1);
                }
            });
        if (collectionView) {
            collectionView->setContentInset({});
            collectionView->setScrollIndicatorInsets({});
        }
    }
}

}  // namespace vorla
