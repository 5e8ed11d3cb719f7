#pragma once
// A controller whose view is a table (made when the view loads), of which it
// is the data source and the delegate.
//
// Static sections (fixed forms such as the settings screen): sections of
// ready-made cells with header and footer titles, added in code. The data
// source and delegate calls answer from them (a row is as high as its cell's
// frame, automatic when that is empty); a subclass may answer any call itself
// and call these for the static answer ("the table's own title for that
// section"). The controller owns the static cells; the table keeps them while
// it shows them.
//
// `setEditing` switches the table's editing mode.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

#include <QString>

#include <vector>

namespace vorla {

struct UITableViewStaticSection {
    QString headerTitle;
    QString footerTitle;
    std::vector<UITableViewCell*> cells;
};

class UITableViewController : public UIViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate {
  public:
    explicit UITableViewController(UITableViewStyle style = UITableViewStyle::plain);
    ~UITableViewController() override;

    // Loads the view.
    UITableView* tableView();

    // Takes the cells.
    void addStaticSection(const QString& headerTitle, const std::vector<UITableViewCell*>& cells,
                          const QString& footerTitle = QString());
    const std::vector<UITableViewStaticSection>& staticSections() const { return sections_; }

    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);

    qint64 numberOfSections(UITableView& tableView) override;
    qint64 numberOfRowsInSection(UITableView& tableView, qint64 section) override;
    UITableViewCell* cellForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    QString titleForHeaderInSection(UITableView& tableView, qint64 section) override;
    QString titleForFooterInSection(UITableView& tableView, qint64 section) override;
    double heightForRowAt(UITableView& tableView, const IndexPath& indexPath) override;

    void loadView() override;

  private:
    const UITableViewStaticSection* section(qint64 index) const;

    UITableViewStyle style_;
    UITableView* tableView_ = nullptr;
    std::vector<UITableViewStaticSection> sections_;
    bool editing_ = false;
};

}  // namespace vorla
