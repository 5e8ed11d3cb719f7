#pragma once
// A scroll view of sections of rows, filled by a data source: plain (section
// headers stay pinned at the top while their rows pass under them) or grouped
// (headers scroll with their rows; the platform's grouped colours).
//
// - Heights: the delegate's row, header and footer heights; automatic
//   (`automaticDimension`, the default) is `rowHeight` for rows, and for
//   headers and footers `sectionHeaderHeight` / `sectionFooterHeight` when set
//   (>= 0), else 28 for a title or view (grouped: 38 / 30), 0 without (grouped:
//   18 / 8). A height below 0.01 points, negative or non-finite takes no room.
// - Headers and footers: the delegate's view (dequeued header views go back
//   to their pool when they scroll out; other views are the table's from then
//   on and are deleted when they scroll out), else the data source's title in
//   a header of the table's own, else none.
// - Cells: reuse by identifier like the collection view; only visible rows
//   have cells. A factory registered with a segue gives its cells that segue.
// - Selection: a click on a row (not taken by a drag, not on a control in the
//   row) selects it (`indexPathForSelectedRow`), tells the delegate
//   (`didSelectRowAt`) and performs the cell's segue from the table's
//   controller (the controller of the table or of a view around it), the cell
//   as sender. Not while editing.
// - Editing: `setEditing` shows delete controls on the rows the data source
//   lets edit (`canEditRowAt`, default none); a control opens the row's
//   "Delete" button, which commits the delete (style 1) to the data source.
//   Outside editing one row deletes by a drag to the left or its context menu
//   "Delete": the delegate's `willBeginEditingRowAt`, then, when the Delete
//   button or menu entry is chosen, the data source's `commit` followed by
//   `didEndEditingRowAt`; a press elsewhere or Escape closes the row with
//   `didEndEditingRowAt` alone. The table's `isEditing` is true while a row is
//   open.
// - `deleteRows`: the rows fade out and the rows below move up; rows and cells
//   keep their new index paths. When the data source's new counts disagree
//   with the deletion the table reloads instead (logged once).
// - `scrollToRow`: top 1, middle 2, bottom 3 (none 0: the least move); the row
//   `PHNotFound` names the section's header. Index paths outside the data do
//   nothing here, in `selectRow`, `cellForRow` and `deleteRows`.
// - Counts below 0 count as 0.
//
// Main thread only (asserted in test builds).

#include "platform/ui/IndexPath.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewHeaderFooterView.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace vorla {

class UITableView;
class UIViewController;

namespace internal {
class TableGeometry;
class TableSectionViews;
template <class View>
class ReusePool;
}  // namespace internal

enum class UITableViewStyle { plain = 0, grouped = 1 };
enum class UITableViewScrollPosition { none = 0, top = 1, middle = 2, bottom = 3 };
enum class UITableViewRowAnimation { fade = 0, right = 1, left = 2, top = 3, bottom = 4, none = 5 };

class UITableViewDataSource {
  public:
    virtual ~UITableViewDataSource() = default;
    virtual qint64 numberOfSections(UITableView&) { return 1; }
    virtual qint64 numberOfRowsInSection(UITableView& tableView, qint64 section) = 0;
    virtual UITableViewCell* cellForRowAt(UITableView& tableView, const IndexPath& indexPath) = 0;
    virtual QString titleForHeaderInSection(UITableView&, qint64) { return {}; }
    virtual QString titleForFooterInSection(UITableView&, qint64) { return {}; }
    virtual bool canEditRowAt(UITableView&, const IndexPath&) { return false; }
    virtual void commit(UITableView&, UITableViewCellEditingStyle, const IndexPath&) {}
};

class UITableViewDelegate : public UIScrollViewDelegate {
  public:
    virtual double heightForRowAt(UITableView&, const IndexPath&) { return -1; }
    virtual double heightForHeaderInSection(UITableView&, qint64) { return -1; }
    virtual double heightForFooterInSection(UITableView&, qint64) { return -1; }
    virtual UIView* viewForHeaderInSection(UITableView&, qint64) { return nullptr; }
    virtual UIView* viewForFooterInSection(UITableView&, qint64) { return nullptr; }
    virtual void didSelectRowAt(UITableView&, const IndexPath&) {}
    virtual void willBeginEditingRowAt(UITableView&, const IndexPath&) {}
    virtual void didEndEditingRowAt(UITableView&, const std::optional<IndexPath>&) {}
};

class UITableView : public UIScrollView {
  public:
    using CellFactory = std::function<UITableViewCell*()>;
    using HeaderFactory = std::function<UITableViewHeaderFooterView*()>;
    static constexpr double automaticDimension = -1;

    explicit UITableView(const QRectF& frame = QRectF(),
                         UITableViewStyle style = UITableViewStyle::plain);
    ~UITableView() override;

    UITableViewStyle style() const { return style_; }
    // Not owned.
    UITableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(UITableViewDataSource* dataSource);
    UITableViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UITableViewDelegate* delegate);

    double rowHeight() const { return rowHeight_; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    double sectionFooterHeight() const { return sectionFooterHeight_; }

    void registerClass(const QString& identifier, CellFactory factory,
                       const QString& segue = QString());
    template <class Cell>
    void registerClass(const QString& identifier, const QString& segue = QString()) {
        registerClass(
            identifier, [] { return new Cell; }, segue);
    }
    UITableViewCell* dequeueReusableCell(const QString& identifier);
    UITableViewCell* dequeueReusableCell(const QString& identifier, const IndexPath&) {
        return dequeueReusableCell(identifier);
    }
    void registerHeaderFooter(const QString& identifier, HeaderFactory factory);
    // None for an identifier nobody registered.
    UITableViewHeaderFooterView* dequeueReusableHeaderFooterView(const QString& identifier);

    void reloadData();
    qint64 numberOfSections();
    qint64 numberOfRowsInSection(qint64 section);

    QRectF rectForSection(qint64 section);
    QRectF rectForHeaderInSection(qint64 section);
    QRectF rectForRow(const IndexPath& indexPath);

    UITableViewCell* cellForRow(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const UITableViewCell* cell);
    std::optional<IndexPath> indexPathForRowAt(const QPointF& point);
    std::vector<UITableViewCell*> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // The header view shown for a section now (none when scrolled away).
    UIView* headerViewForSection(qint64 section);
    std::size_t numberOfLiveCells() const { return live_.size(); }

    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRow(const IndexPath& indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRow(const IndexPath& indexPath, bool animated);

    bool isEditing() const { return editing_ || swiped_.has_value(); }
    void setEditing(bool editing, bool animated);
    void deleteRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation animation);
    void scrollToRow(const IndexPath& indexPath, UITableViewScrollPosition position, bool animated);

    void layoutSubviews() override;
    void setBounds(const QRectF& bounds) override;
    void draw(QPainter& painter, const QRectF& rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    bool contextMenuRequested(const QPointF& point, const QPoint& globalPosition) override;
    bool scrollKey(const QKeyEvent& event) override;
    // The open context menu of a row (none when closed).
    QMenu* rowContextMenu() const;

  protected:
    bool dragMayBegin(const QPointF& translation) const override;
    void pressWillBegin(const QPointF& point) override;

  private:
    friend class UITableViewCell;

    void measure();
    void measureIfNeeded();
    void tile();
    void recycle(UITableViewCell* cell);
    void configure(UITableViewCell& cell, const IndexPath& path);
    bool canEdit(const IndexPath& path);
    UIViewController* controller() const;
    void select(const IndexPath& path);
    // The swipe of one row: open, close (telling the delegate), commit.
    void beginSwipe(const IndexPath& path);
    void endSwipe(bool animated);
    void deleteConfirmed(UITableViewCell& cell);
    void commitDelete(const IndexPath& path, bool swipe);

    UITableViewStyle style_;
    UITableViewDataSource* dataSource_ = nullptr;
    UITableViewDelegate* delegate_ = nullptr;
    double rowHeight_ = 44;
    double sectionHeaderHeight_ = automaticDimension;
    double sectionFooterHeight_ = automaticDimension;

    std::unique_ptr<internal::ReusePool<UITableViewCell>> cells_;
    // The segue a registered cell's selection performs, by its identifier.
    std::map<QString, QString> cellSegues_;
    std::map<IndexPath, UITableViewCell*> live_;
    std::unique_ptr<internal::TableGeometry> geometry_;
    std::unique_ptr<internal::TableSectionViews> sectionViews_;
    bool measured_ = false;
    bool loggedNoCell_ = false;
    bool loggedMismatch_ = false;

    std::optional<IndexPath> selected_;
    bool editing_ = false;
    std::optional<IndexPath> swiped_;  // the row opened by a swipe or menu
    // The press being followed.
    std::optional<IndexPath> pressed_;
    QPointF pressPoint_;
    bool swiping_ = false;
    bool pressMoved_ = false;  // moved too far to be a click
    bool pressClosedSwipe_ = false;
    QPointer<QMenu> menu_;
};

}  // namespace vorla
