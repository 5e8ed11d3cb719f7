#pragma once
// The header and footer views of a table's sections: registered factories
// and pools by identifier, the views of the sections in sight (the
// delegate's view, else a title header of the table's own), and where they
// lie (a plain table's headers pinned at the top of the visible rows until
// their section's end pushes them away).
//
// Views the delegate gives that did not come from a pool are the table's
// from then on and are deleted when their section leaves the sight.
//
// Main thread only.

#include "platform/ui/internal/ReusePool.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace vorla {
class UITableView;
class UITableViewHeaderFooterView;
class UIView;
}  // namespace vorla

namespace vorla::internal {

class TableGeometry;

class TableSectionViews {
  public:
    using Factory = std::function<UITableViewHeaderFooterView*()>;

    explicit TableSectionViews(UITableView& table) : table_(table) {}

    void registerFactory(const QString& identifier, Factory factory);
    // None for an identifier nobody registered.
    UITableViewHeaderFooterView* dequeue(const QString& identifier);

    // Shows the headers and footers of the sections that meet `visible` (the
    // table's bounds) and drops the others.
    void place(const TableGeometry& geometry, const QRectF& visible, double pinTop, bool grouped);
    // Every view back to its pool (or deleted).
    void dropAll();
    UIView* header(qint64 section) const;

  private:
    struct Place {
        UIView* view = nullptr;
        bool owned = false;
    };
    void drop(Place& place);
    UIView* make(qint64 section, bool header, bool& owned);

    UITableView& table_;
    // The delegate's registered views by identifier; the table's own title
    // headers wait under the empty identifier.
    ReusePool<UITableViewHeaderFooterView> views_;
    std::map<qint64, Place> headers_;
    std::map<qint64, Place> footers_;
};

}  // namespace vorla::internal
