#pragma once
// The filter table's first section header: the sort control ("By Name",
// "Newest First", "Oldest First") centred in it. Main thread only.

#include "platform/ui/UITableViewHeaderFooterView.h"

namespace vorla {

class UISegmentedControl;

class SortHeaderView : public UITableViewHeaderFooterView {
  public:
    static inline const QString reuseIdentifier = QStringLiteral("SortHeader");

    SortHeaderView();

    UISegmentedControl* control() const { return control_; }

    void layoutSubviews() override;

  private:
    UISegmentedControl* control_;
};

}  // namespace vorla
