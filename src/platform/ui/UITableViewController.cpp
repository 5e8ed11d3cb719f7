/*
 * Serves a table from a fixed list of sections whose cells are made in advance, acting as both its
 * data source and its delegate. Sections can be added before the view loads, when they are only
 * stored until loadView hands their cells to the table, or afterwards, when the cells are handed
 * over at once and the table reloads. The data source methods look their section up through one
 * bounds-checked helper.
 */
#include "platform/ui/UITableViewController.h"

namespace vorla {

UITableViewController::UITableViewController(UITableViewStyle style) : style_(style) {}

UITableViewController::~UITableViewController() {
    // Cells the table never took are still the controller's.
    for (UITableViewStaticSection& section : sections_)
        for (UITableViewCell* cell : section.cells)
            if (cell->superview() == nullptr)
                delete cell;
}

void UITableViewController::loadView() {
    tableView_ = new UITableView(QRectF(0, 0, 320, 480), style_);
    tableView_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                    UIViewAutoresizing::flexibleHeight);
    for (UITableViewStaticSection& section : sections_) {
        for (UITableViewCell* cell : section.cells) {
            // Cells go in hidden so that none shows at the frame it came with. They are added
            // before the data source is set, so they are already subviews when the table first
            // asks for one.
            cell->setHidden(true);
            tableView_->addSubview(cell);
        }
    }
    tableView_->setDelegate(this);
    tableView_->setDataSource(this);
    setView(tableView_);
}

UITableView* UITableViewController::tableView() {
    // tableView_ is null until loadView has run. The other methods test the member directly, which
    // avoids loading the view early.
    loadViewIfNeeded();
    return tableView_;
}

void UITableViewController::addStaticSection(const QString& headerTitle,
                                             const std::vector<UITableViewCell*>& cells,
                                             const QString& footerTitle) {
    UITableViewStaticSection section{headerTitle, footerTitle, {}};
    for (UITableViewCell* cell : cells) {
        // Null entries take no row: from {a, null, b}, b becomes row 1.
        if (cell == nullptr)
            continue;
        section.cells.push_back(cell);
        if (tableView_ != nullptr) {
            cell->setHidden(true);
            tableView_->addSubview(cell);
        }
    }
    // The section must be in the list before the reload, which would otherwise count without it.
    sections_.push_back(std::move(section));
    if (tableView_ != nullptr)
        tableView_->reloadData();
}

void UITableViewController::setEditing(bool editing, bool animated) {
    editing_ = editing;
    if (tableView_ != nullptr)
        tableView_->setEditing(editing, animated);
}

// The pointer refers into sections_ and may dangle after the next addStaticSection. Null means the
// index is out of range, which callers turn into 0 rows, no cell or an empty title.
const UITableViewStaticSection* UITableViewController::section(qint64 index) const {
    if (index < 0 || index >= qint64(sections_.size()))
        return nullptr;
    return &sections_[std::size_t(index)];
}

qint64 UITableViewController::numberOfSections(UITableView&) {
    return qint64(sections_.size());
}

qint64 UITableViewController::numberOfRowsInSection(UITableView&, qint64 index) {
    const UITableViewStaticSection* found = section(index);
    return found != nullptr ? qint64(found->cells.size()) : 0;
}

UITableViewCell* UITableViewController::cellForRowAt(UITableView&, const IndexPath& indexPath) {
    const UITableViewStaticSection* found = section(indexPath.section);
    if (found == nullptr || indexPath.row < 0 || indexPath.row >= qint64(found->cells.size()))
        return nullptr;
    // Each row returns its own stored cell instead of a dequeued one, so nothing is refilled here.
    return found->cells[std::size_t(indexPath.row)];
}

QString UITableViewController::titleForHeaderInSection(UITableView&, qint64 index) {
    const UITableViewStaticSection* found = section(index);
    return found != nullptr ? found->headerTitle : QString();
}

QString UITableViewController::titleForFooterInSection(UITableView&, qint64 index) {
    const UITableViewStaticSection* found = section(index);
    return found != nullptr ? found->footerTitle : QString();
}

double UITableViewController::heightForRowAt(UITableView& tableView, const IndexPath& indexPath) {
    UITableViewCell* cell = cellForRowAt(tableView, indexPath);
    // The cell's own frame sets the row height: 60 gives a 60 point row, and an untouched cell has
    // 44 from its constructor. A missing cell or a height of 0 or less falls back to the table's
    // rowHeight.
    if (cell == nullptr || cell->frame().height() <= 0)
        return UITableView::automaticDimension;
    return cell->frame().height();
}

}  // namespace vorla
