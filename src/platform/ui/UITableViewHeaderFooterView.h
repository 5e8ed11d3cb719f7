#pragma once
// A section header or footer of a table: a content view and a text label
// (the section's title in the platform's small header type). Header views are
// registered by identifier and dequeued like cells; the table also makes its
// own for sections that have only a title.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <QString>

namespace vorla {

class UILabel;

class UITableViewHeaderFooterView : public UIView {
  public:
    explicit UITableViewHeaderFooterView(const QString& reuseIdentifier = QString());

    QString reuseIdentifier() const { return reuseIdentifier_; }
    UIView* contentView() const { return contentView_; }
    UILabel* textLabel() const { return textLabel_; }
    virtual void prepareForReuse();

    void layoutSubviews() override;
    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    friend class UITableView;

    void setTableStyle(bool grouped, bool pinned);

    QString reuseIdentifier_;
    UIView* contentView_;
    UILabel* textLabel_;
    bool grouped_ = false;
    bool pinned_ = false;
};

}  // namespace vorla
