/*
 * Shows a data source's rows with cells only for those in view. measure collects counts and
 * heights into geometry_; tile, run at each layout, reads the visible rows from it, recycles cells
 * that left and asks the data source for those that came in, with live_ mapping each path to its
 * cell. A press ends as a selection, a swipe that opens the delete button, or the closing of an
 * open row. A confirmed delete goes to the data source's commit, and deleteRows then moves cells,
 * selection and swipe to their new paths, provided the data source already reports the smaller
 * counts.
 */
#include "platform/ui/UITableView.h"

#include "platform/photos/PHTypes.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/Localization.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/internal/ReusePool.h"
#include "platform/ui/internal/TableGeometry.h"
#include "platform/ui/internal/TableSectionViews.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>

namespace vorla {

namespace {

// Shared by the deleted cells fading out and the rows moving up, so both end together.
constexpr double fadeSeconds = 0.3;
// How far a press must move to the left before it swipes its row.
constexpr double swipeStart = 10;

}  // namespace

UITableView::UITableView(const QRectF& frame, UITableViewStyle style)
    : UIScrollView(frame),
      style_(style),
      cells_(std::make_unique<internal::ReusePool<UITableViewCell>>()),
      geometry_(std::make_unique<internal::TableGeometry>()),
      sectionViews_(std::make_unique<internal::TableSectionViews>(*this)) {
    setAlwaysBounceVertical(true);
}

UITableView::~UITableView() {
    // The menu is a child of viewport(), not of the table, so the table has to delete it; one that
    // has closed has already deleted itself.
    if (menu_)
        delete menu_.data();
}

void UITableView::setDataSource(UITableViewDataSource* dataSource) {
    dataSource_ = dataSource;
    reloadData();
}

void UITableView::setDelegate(UITableViewDelegate* delegate) {
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
    // Row, header and footer heights come from the delegate, so a new one means measuring again.
    reloadData();
}

// Reuse ---------------------------------------------------------------------

void UITableView::registerClass(const QString& identifier, CellFactory factory,
                                const QString& segue) {
    cells_->registerFactory(identifier, std::move(factory));
    cellSegues_[identifier] = segue;
}

UITableViewCell* UITableView::dequeueReusableCell(const QString& identifier) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    auto [cell, made] = cells_->dequeue(identifier);
    // Only a cell the pool has just made needs the set-up below; a reused one got its identifier,
    // segue and superview the first time.
    if (cell == nullptr || !made)
        return cell;
    // A segue the factory set on the cell wins over the one given at registration.
    if (cell->segueIdentifier().isEmpty())
        cell->setSegueIdentifier(cellSegues_[identifier]);
    cell->reuseIdentifier_ = identifier;
    addSubview(cell);
    return cell;
}

void UITableView::registerHeaderFooter(const QString& identifier, HeaderFactory factory) {
    sectionViews_->registerFactory(identifier, std::move(factory));
}

UITableViewHeaderFooterView* UITableView::dequeueReusableHeaderFooterView(
    const QString& identifier) {
    return sectionViews_->dequeue(identifier);
}

void UITableView::recycle(UITableViewCell* cell) {
    // fading_ is cleared before the animations are removed, so the completion set in deleteRows
    // finds it false and doesn't put the cell into the pool a second time.
    if (cell->fading_) {
        cell->fading_ = false;
        cell->layer()->removeAllAnimations();
    }
    cell->inUse_ = false;
    cell->setHidden(true);
    // Cells without an identifier are the screen's own (static rows): they
    // wait hidden for their row to come back.
    if (!cell->reuseIdentifier_.isEmpty())
        cells_->putBack(cell, cell->reuseIdentifier_);
}

// Data ------------------------------------------------------------------------

qint64 UITableView::numberOfSections() {
    if (dataSource_ == nullptr)
        return 0;
    return std::max<qint64>(0, dataSource_->numberOfSections(*this));
}

qint64 UITableView::numberOfRowsInSection(qint64 section) {
    if (dataSource_ == nullptr || section < 0)
        return 0;
    return std::max<qint64>(0, dataSource_->numberOfRowsInSection(*this, section));
}

void UITableView::measure() {
    bool grouped = style_ == UITableViewStyle::grouped;
    // A finite negative answer means "no height of my own" and gives way to the fallback; 0 is
    // kept as a real height.
    auto resolve = [](double asked, double fallback) {
        return std::isfinite(asked) && asked < 0 ? fallback : asked;
    };
    geometry_->build(
        numberOfSections(),
        [&](qint64 s) {
            internal::TableGeometry::SectionSpec spec;
            spec.rows = numberOfRowsInSection(s);
            bool title =
                dataSource_ != nullptr && !dataSource_->titleForHeaderInSection(*this, s).isEmpty();
            bool footerTitle =
                dataSource_ != nullptr && !dataSource_->titleForFooterInSection(*this, s).isEmpty();
            // The delegate's height comes first, then the table's own setting, then the style's
            // default. With neither of the first two, a titled header gets 28 in a plain table and
            // 38 in a grouped one, an untitled one 0 or 18.
            double header = sectionHeaderHeight_ >= 0
                                ? sectionHeaderHeight_
                                : (grouped ? (title ? 38 : 18) : (title ? 28 : 0));
            double footer = sectionFooterHeight_ >= 0
                                ? sectionFooterHeight_
                                : (grouped ? (footerTitle ? 30 : 8) : (footerTitle ? 28 : 0));
            spec.header = resolve(
                delegate_ != nullptr ? delegate_->heightForHeaderInSection(*this, s) : -1, header);
            spec.footer = resolve(
                delegate_ != nullptr ? delegate_->heightForFooterInSection(*this, s) : -1, footer);
            return spec;
        },
        [&](const IndexPath& path) {
            return resolve(delegate_ != nullptr ? delegate_->heightForRowAt(*this, path) : -1,
                           rowHeight_);
        });
    measured_ = true;
    // The width is left at 0 because rows take theirs from the bounds in tile.
    setContentSize(QSizeF(0, geometry_->height()));
}

// Queries may come before the first layout, so those that read the geometry call this first.
void UITableView::measureIfNeeded() {
    if (!measured_)
        measure();
}

void UITableView::reloadData() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Cells go back to the pool before anything is measured or laid out, so the next tile can
    // reuse them for the new rows.
    for (auto& [path, cell] : live_)
        recycle(cell);
    live_.clear();
    // Cells still fading out of a deletion go with the rest.
    for (UIView* view : subviews()) {
        auto* cell = dynamic_cast<UITableViewCell*>(view);
        if (cell != nullptr && cell->fading_)
            recycle(cell);
    }
    sectionViews_->dropAll();
    // A path is only a position, and after a reload it may stand for another row, so neither
    // selection nor swipe is carried over.
    selected_.reset();
    swiped_.reset();
    measure();
    setNeedsLayout();
}

// Layout ----------------------------------------------------------------------

void UITableView::setBounds(const QRectF& bounds) {
    // Read before the base class changes the bounds. Row frames span the full width, so a new
    // width makes all of them stale.
    double width = this->bounds().width();
    UIScrollView::setBounds(bounds);
    if (this->bounds().width() != width)
        setNeedsLayout();
}

void UITableView::draw(QPainter& painter, const QRectF& rect) {
    UIScrollView::draw(painter, rect);
    // A background colour set on the table replaces the style's own fill.
    if (backgroundColor().isValid())
        return;
    bool dark = traitCollection().userInterfaceStyle == UIUserInterfaceStyle::dark;
    QColor fill = style_ == UITableViewStyle::grouped
                      ? (dark ? QColor(0, 0, 0) : QColor(242, 242, 247))
                      : (dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
    // Fills bounds() rather than a rectangle at 0, 0, because the bounds' origin moves with
    // scrolling.
    painter.fillRect(bounds(), fill);
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    tile();
}

bool UITableView::canEdit(const IndexPath& path) {
    // The geometry is checked first, so the data source isn't asked about a row beyond the
    // measured counts.
    return dataSource_ != nullptr && geometry_->contains(path) &&
           dataSource_->canEditRowAt(*this, path);
}

// Gives a cell entering the view the state of its new row. A reused cell still carries that of its
// last row, and the change isn't animated because the cell only now appears.
void UITableView::configure(UITableViewCell& cell, const IndexPath& path) {
    cell.inUse_ = true;
    cell.setHidden(false);
    cell.setTableStyle(style_ == UITableViewStyle::grouped);
    cell.setSelected(selected_ == path, false);
    cell.setEditing(editing_ && canEdit(path), false);
}

void UITableView::tile() {
    measureIfNeeded();
    QRectF visible = bounds();
    // The visible rows are copied out first, so the calls to the data source and delegate below
    // don't happen in the middle of the walk over the geometry.
    std::vector<std::pair<IndexPath, internal::TableGeometry::Span>> wanted;
    geometry_->forEachRow(visible.top(), visible.bottom(),
                          [&](const IndexPath& path, const internal::TableGeometry::Span& span) {
                              wanted.emplace_back(path, span);
                          });
    std::set<IndexPath> keep;
    for (const auto& entry : wanted)
        keep.insert(entry.first);
    // An open row scrolling out of view is closed while its cell is still in live_; after the loop
    // below endSwipe could no longer find the cell, and it would be recycled with its delete
    // button showing.
    if (swiped_ && keep.count(*swiped_) == 0 && live_.count(*swiped_) != 0)
        endSwipe(false);
    // Cells that left are recycled before new ones are requested, so a row coming in at one edge
    // can use the cell that went out at the other.
    for (auto it = live_.begin(); it != live_.end();) {
        if (keep.count(it->first) == 0) {
            recycle(it->second);
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [path, span] : wanted) {
        QRectF frame(0, span.top, visible.width(), span.height);
        auto found = live_.find(path);
        // A row that stays in view keeps its cell and only gets its frame; the data source isn't
        // asked again.
        if (found != live_.end()) {
            found->second->setFrame(frame);
            continue;
        }
        if (dataSource_ == nullptr)
            break;
        UITableViewCell* cell = dataSource_->cellForRowAt(*this, path);
        // Without a cell the row stays out of live_, so the next layout asks for it again; the log
        // is written once per table.
        if (cell == nullptr) {
            if (!loggedNoCell_) {
                loggedNoCell_ = true;
                debugLog("UITableView: the data source gave no cell; the row stays empty");
            }
            continue;
        }
        // Dequeued cells were added when made; this is for cells the data source created itself.
        if (cell->superview() != this)
            addSubview(cell);
        configure(*cell, path);
        cell->setFrame(frame);
        live_[path] = cell;
    }
    // Placed last, from the same geometry as the rows. The third argument is the top edge below
    // the inset: bounds starting at 100 with an inset of 44 give 144.
    sectionViews_->place(*geometry_, visible, visible.top() + adjustedContentInset().top(),
                         style_ == UITableViewStyle::grouped);
}

// Queries ---------------------------------------------------------------------

QRectF UITableView::rectForSection(qint64 section) {
    measureIfNeeded();
    auto span = geometry_->section(section);
    // In content coordinates, like the other rects here: scrolling doesn't change the result.
    return QRectF(0, span.top, bounds().width(), span.height);
}

QRectF UITableView::rectForHeaderInSection(qint64 section) {
    measureIfNeeded();
    auto span = geometry_->header(section);
    return QRectF(0, span.top, bounds().width(), span.height);
}

QRectF UITableView::rectForRow(const IndexPath& indexPath) {
    measureIfNeeded();
    auto span = geometry_->row(indexPath);
    return QRectF(0, span.top, bounds().width(), span.height);
}

UITableViewCell* UITableView::cellForRow(const IndexPath& indexPath) {
    // Lays out first, so cells are there even right after a reload. A row out of view gives null.
    layoutIfNeeded();
    auto found = live_.find(indexPath);
    return found != live_.end() ? found->second : nullptr;
}

std::optional<IndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) {
    // Only live cells are searched, so one that is fading out or waiting in the pool has no path.
    for (const auto& [path, live] : live_)
        if (live == cell)
            return path;
    return std::nullopt;
}

std::optional<IndexPath> UITableView::indexPathForRowAt(const QPointF& point) {
    measureIfNeeded();
    // The point is in content coordinates; beside the table there is no row, even at a height
    // where one lies.
    if (point.x() < 0 || point.x() > bounds().width())
        return std::nullopt;
    return geometry_->rowAt(point.y());
}

std::vector<UITableViewCell*> UITableView::visibleCells() {
    layoutIfNeeded();
    std::vector<UITableViewCell*> cells;
    // live_ is ordered by path, so the cells come out from top to bottom.
    for (const auto& [path, cell] : live_)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> UITableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : live_)
        paths.push_back(path);
    return paths;
}

UIView* UITableView::headerViewForSection(qint64 section) {
    layoutIfNeeded();
    return sectionViews_->header(section);
}

// Selection -------------------------------------------------------------------

UIViewController* UITableView::controller() const {
    // The search starts at the table itself and climbs; the nearest view with a controller decides
    // who performs the segue.
    for (const UIView* view = this; view != nullptr; view = view->superview())
        if (view->viewController() != nullptr)
            return view->viewController();
    return nullptr;
}

void UITableView::selectRow(const IndexPath& indexPath, bool animated,
                            UITableViewScrollPosition position) {
    measureIfNeeded();
    if (!geometry_->contains(indexPath))
        return;
    // One row is selected at a time. The old one is cleared without animation even when the new
    // one is animated, and the delegate hears of neither from here.
    if (selected_ && *selected_ != indexPath)
        deselectRow(*selected_, false);
    selected_ = indexPath;
    // For a row out of view only selected_ is set; configure marks the cell once the row scrolls
    // in.
    if (auto found = live_.find(indexPath); found != live_.end())
        found->second->setSelected(true, animated);
    if (position != UITableViewScrollPosition::none)
        scrollToRow(indexPath, position, animated);
}

void UITableView::deselectRow(const IndexPath& indexPath, bool animated) {
    if (selected_ != indexPath)
        return;
    selected_.reset();
    if (auto found = live_.find(indexPath); found != live_.end())
        found->second->setSelected(false, animated);
}

void UITableView::select(const IndexPath& path) {
    selectRow(path, false, UITableViewScrollPosition::none);
    // The segue runs the screen's own code, which may destroy the table, so the guard is tested
    // before delegate_ is read.
    QPointer<UITableView> guard(this);
    // The segue comes first, as on the platform: the destination is prepared
    // before the delegate hears of the selection.
    auto found = live_.find(path);
    if (found != live_.end() && !found->second->segueIdentifier().isEmpty()) {
        if (UIViewController* owner = controller())
            owner->performSegue(found->second->segueIdentifier(), found->second);
    }
    if (guard && delegate_ != nullptr)
        delegate_->didSelectRowAt(*this, path);
}

// Touches ---------------------------------------------------------------------

bool UITableView::dragMayBegin(const QPointF& translation) const {
    // Sideways drags swipe rows.
    return !swiping_ && std::abs(translation.x()) <= std::abs(translation.y());
}

void UITableView::pressWillBegin(const QPointF& point) {
    // Set anew for each press, before the touch handlers see it. While true, touchesBegan and
    // touchesMoved ignore the press, and touchesEnded only clears it.
    pressClosedSwipe_ = false;
    if (!swiped_)
        return;
    auto found = live_.find(*swiped_);
    if (found != live_.end()) {
        UIButton* button = found->second->deleteConfirmationButton();
        // The point goes from the table to the space that nullptr stands for and from there into
        // the button, as the button lies inside a cell that may be shifted.
        QPointF inButton =
            button->convertPointFromView(convertPointToView(point, nullptr), nullptr);
        // A press on the visible delete button must leave the row open, or the button would be
        // gone before it could be clicked.
        if (!button->isHidden() && button->pointInside(inButton, nullptr))
            return;
    }
    // A press elsewhere closes the open row and does nothing else.
    pressClosedSwipe_ = true;
    endSwipe(true);
}

void UITableView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || pressClosedSwipe_)
        return;
    pressPoint_ = touches.front()->locationInView(this);
    pressed_ = indexPathForRowAt(pressPoint_);
    swiping_ = false;
    pressMoved_ = false;
    // While editing, a press neither highlights nor selects a row.
    if (pressed_ && !editing_) {
        if (auto found = live_.find(*pressed_); found != live_.end())
            found->second->setHighlighted(true, false);
    }
}

void UITableView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || !pressed_ || pressClosedSwipe_)
        return;
    QPointF moved = touches.front()->locationInView(this) - pressPoint_;
    auto found = live_.find(*pressed_);
    // More than 10 points in any direction rules out a selection for the rest of the press, even
    // if the finger comes back.
    if (!pressMoved_ && std::hypot(moved.x(), moved.y()) > swipeStart) {
        pressMoved_ = true;
        if (found != live_.end())
            found->second->setHighlighted(false, false);
    }
    // A swipe has to go left, mostly sideways and on an editable row, with no other row open: a
    // move of (-14, 5) starts one, (-14, 20) and (-8, 0) don't.
    if (!swiping_ && !editing_ && !swiped_ && moved.x() < -swipeStart &&
        std::abs(moved.x()) > std::abs(moved.y()) && canEdit(*pressed_)) {
        swiping_ = true;
        if (found != live_.end())
            found->second->setHighlighted(false, false);
        beginSwipe(*pressed_);
    }
    // Looked up again because beginSwipe calls the delegate, which may have reloaded the table and
    // emptied live_.
    found = live_.find(*pressed_);
    // The offset counts to the left as positive: a move of -30 gives 30.
    if (swiping_ && found != live_.end())
        found->second->setSwipeOffset(-moved.x());
}

void UITableView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (pressClosedSwipe_) {
        pressClosedSwipe_ = false;
        return;
    }
    // Copied and cleared before anything is called, so code run from the selection finds no press
    // pending.
    std::optional<IndexPath> pressed = pressed_;
    pressed_.reset();
    if (!pressed || touches.empty())
        return;
    auto found = live_.find(*pressed);
    if (swiping_) {
        swiping_ = false;
        // Let go beyond half the button's width, the row stays open; short of that it closes
        // again.
        bool open = found != live_.end() &&
                    found->second->swipeOffset_ > UITableViewCell::deleteButtonWidth / 2;
        if (open)
            found->second->setShowsDeleteConfirmation(true, true);
        else
            endSwipe(true);
        return;
    }
    if (found != live_.end())
        found->second->setHighlighted(false, false);
    // Selects only if the finger lifts over the row it went down on, without having moved past the
    // threshold.
    if (!editing_ && !pressMoved_ &&
        indexPathForRowAt(touches.front()->locationInView(this)) == pressed)
        select(*pressed);
}

void UITableView::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (pressed_) {
        if (auto found = live_.find(*pressed_); found != live_.end())
            found->second->setHighlighted(false, false);
    }
    pressed_.reset();
    pressClosedSwipe_ = false;
    // A swipe cut short is closed, however far it had gone.
    if (swiping_) {
        swiping_ = false;
        endSwipe(true);
    }
}

bool UITableView::scrollKey(const QKeyEvent& event) {
    // Escape is used up only while a row is open; otherwise the scroll view gets the key.
    if (event.key() == Qt::Key_Escape && swiped_) {
        endSwipe(true);
        return true;
    }
    return UIScrollView::scrollKey(event);
}

// Editing ---------------------------------------------------------------------

void UITableView::setEditing(bool editing, bool animated) {
    // An open swipe is closed before editing ends, so the delegate is told and no delete button is
    // left behind.
    if (!editing && swiped_)
        endSwipe(animated);
    editing_ = editing;
    // Reaches only cells in view; rows that scroll in later get the mode from configure.
    for (auto& [path, cell] : live_)
        cell->setEditing(editing && canEdit(path), animated);
}

void UITableView::beginSwipe(const IndexPath& path) {
    swiped_ = path;
    if (delegate_ != nullptr)
        delegate_->willBeginEditingRowAt(*this, path);
}

void UITableView::endSwipe(bool animated) {
    if (!swiped_)
        return;
    IndexPath path = *swiped_;
    // Cleared before the cell and delegate are called, so a call back into endSwipe returns at
    // once and the delegate is told only once.
    swiped_.reset();
    if (auto found = live_.find(path); found != live_.end())
        found->second->setShowsDeleteConfirmation(false, animated);
    if (delegate_ != nullptr)
        delegate_->didEndEditingRowAt(*this, path);
}

void UITableView::deleteConfirmed(UITableViewCell& cell) {
    // Looked up at the moment of the click, since earlier deletions may have moved the cell to
    // another path.
    std::optional<IndexPath> path = indexPathForCell(&cell);
    if (!path)
        return;
    // The comparison tells a row opened by a swipe from one deleted in editing mode; only the
    // first has a swipe to end.
    commitDelete(*path, swiped_ == path);
}

void UITableView::commitDelete(const IndexPath& path, bool swipe) {
    QPointer<UITableView> guard(this);
    if (dataSource_ != nullptr)
        dataSource_->commit(*this, UITableViewCellEditingStyle::deleteStyle, path);
    // commit runs the screen's code, which may have destroyed the table.
    if (!guard)
        return;
    // swiped_ is tested again because a reload during commit has already cleared it.
    if (swipe && swiped_) {
        endSwipe(true);
        return;
    }
    if (auto found = live_.find(path); found != live_.end())
        found->second->setShowsDeleteConfirmation(false, true);
}

QMenu* UITableView::rowContextMenu() const {
    return menu_.data();
}

bool UITableView::contextMenuRequested(const QPointF& point, const QPoint& globalPosition) {
    std::optional<IndexPath> path = indexPathForRowAt(point);
    // With a row swiped open there is no menu, as swiped_ holds just one row at a time.
    if (!path || !canEdit(*path) || swiped_)
        return false;
    if (menu_)
        delete menu_.data();
    auto* menu = new QMenu(viewport());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(NSLocalizedString(QStringLiteral("Delete")));
    QPointer<UITableView> guard(this);
    IndexPath row = *path;
    QObject::connect(remove, &QAction::triggered, [guard, row] {
        // popup returns at once, so this runs later, when the table may be gone or have fewer
        // rows.
        if (!guard || !guard->geometry_->contains(row))
            return;
        // Takes the same path as a swipe, so the delegate hears of the beginning and the end here
        // too. It may destroy the table in the first call, hence the second look at the guard.
        guard->beginSwipe(row);
        if (guard)
            guard->commitDelete(row, true);
    });
    menu_ = menu;
    menu->popup(globalPosition);
    return true;
}

void UITableView::deleteRows(const std::vector<IndexPath>& indexPaths,
                             UITableViewRowAnimation animation) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // From here until measure below, geometry_ holds the counts from before the deletion, which
    // the check against the data source relies on.
    measureIfNeeded();
    // The set drops duplicates and, through the test below, paths outside the table, so each row
    // counts once. Its order is what lower_bound needs later.
    std::set<IndexPath> gone;
    for (const IndexPath& path : indexPaths)
        if (geometry_->contains(path))
            gone.insert(path);
    if (gone.empty())
        return;
    // The data source must already be without the rows.
    qint64 sections = numberOfSections();
    // Old counts less the removed rows must equal the new ones: a section of 5 that loses 2 has to
    // report 3 now. The number of sections must be unchanged, so removing a whole section ends in
    // a reload.
    bool agrees = sections == geometry_->numberOfSections();
    for (qint64 s = 0; agrees && s < sections; ++s) {
        qint64 removed = std::count_if(gone.begin(), gone.end(),
                                       [s](const IndexPath& p) { return p.section == s; });
        agrees = numberOfRowsInSection(s) == geometry_->numberOfRows(s) - removed;
    }
    if (!agrees) {
        if (!loggedMismatch_) {
            loggedMismatch_ = true;
            debugLog("UITableView: deleteRows disagrees with the data source's counts; reloading");
        }
        reloadData();
        return;
    }
    // Gives a remaining row its new path by counting the removed rows above it in the same
    // section: with rows 1 and 3 gone, row 2 becomes 1 and row 4 becomes 2.
    auto shifted = [&gone](const IndexPath& path) {
        qint64 before =
            std::count_if(gone.begin(), gone.lower_bound(path),
                          [&](const IndexPath& p) { return p.section == path.section; });
        return IndexPath{path.section, path.row - before};
    };
    bool fade = animation != UITableViewRowAnimation::none;
    std::map<IndexPath, UITableViewCell*> kept;
    for (auto& [path, cell] : live_) {
        if (gone.count(path) == 0) {
            kept[shifted(path)] = cell;
            continue;
        }
        if (!fade) {
            recycle(cell);
            continue;
        }
        // The cell leaves live_ but stays a subview until it has faded, so the rows moving up
        // can't take it for a new row meanwhile.
        cell->fading_ = true;
        cell->inUse_ = false;
        QPointer<UITableView> guard(this);
        QPointer<UITableViewCell> fading(cell);
        UIView::animate(
            fadeSeconds, [c = cell] { c->setAlpha(0); },
            [guard, fading](bool) {
                // If a reload has recycled the cell in the meantime, fading_ is false and it must
                // not go back to the pool twice.
                if (guard && fading && fading->fading_)
                    guard->recycle(fading);
            });
    }
    live_ = std::move(kept);
    // A deleted row takes the selection with it; otherwise the selection follows its row to the
    // new path.
    if (selected_)
        selected_ = gone.count(*selected_) != 0 ? std::nullopt
                                                : std::optional<IndexPath>(shifted(*selected_));
    // When the swiped row itself is deleted, swiped_ keeps the old path, so that commitDelete can
    // still end the swipe and tell the delegate.
    if (swiped_ && gone.count(*swiped_) == 0)
        swiped_ = shifted(*swiped_);
    // Measured only now that the old counts are no longer needed; the frames below come from the
    // new geometry.
    measure();
    // The rows below move up into the gap.
    double width = bounds().width();
    for (auto& [path, cell] : live_) {
        auto span = geometry_->row(path);
        QRectF frame(0, span.top, width, span.height);
        // Rows above the gap haven't moved and need no animation.
        if (cell->frame() == frame)
            continue;
        if (fade)
            UIView::animate(fadeSeconds, [c = cell, frame] { c->setFrame(frame); });
        else
            cell->setFrame(frame);
    }
    // The layout that follows asks for cells for the rows that came into view at the bottom.
    setNeedsLayout();
}

void UITableView::scrollToRow(const IndexPath& indexPath, UITableViewScrollPosition position,
                              bool animated) {
    measureIfNeeded();
    internal::TableGeometry::Span span;
    // PHNotFound as the row means the section itself: its header is the target, which works for a
    // section without rows too.
    if (indexPath.row == PHNotFound) {
        if (indexPath.section < 0 || indexPath.section >= geometry_->numberOfSections())
            return;
        span = geometry_->header(indexPath.section);
    } else if (geometry_->contains(indexPath)) {
        span = geometry_->row(indexPath);
    } else {
        return;
    }
    QMarginsF inset = adjustedContentInset();
    double height = bounds().height();
    QPointF target = contentOffset();
    switch (position) {
        case UITableViewScrollPosition::top:
            // The row's top lands just below the inset: a row at 500 with an inset of 44 gives an
            // offset of 456.
            target.setY(span.top - inset.top());
            break;
        case UITableViewScrollPosition::middle:
            // Centres the row between the insets, not in the full height: with height 800 and
            // insets of 100 and 50 the middle lies at 425, so a row at 1000, 50 high, gives 1025 -
            // 425 = 600.
            target.setY(span.top + span.height / 2 - (height + inset.top() - inset.bottom()) / 2);
            break;
        case UITableViewScrollPosition::bottom:
            // The row's bottom lands just above the lower inset: a bottom at 1050, height 800 and
            // an inset of 50 give 300.
            target.setY(span.bottom() - height + inset.bottom());
            break;
        case UITableViewScrollPosition::none:
            scrollRectToVisible(QRectF(0, span.top, bounds().width(), span.height), animated);
            return;
    }
    // Clamped because rows near either end of the content can't always reach the place asked for.
    setContentOffset(clampedContentOffset(target), animated);
}

}  // namespace vorla
