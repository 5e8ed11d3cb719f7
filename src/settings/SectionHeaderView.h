#pragma once
// The settings table's section headers, registered under their names as
// reuse identifiers ("SectionHeaderView", "SectionPlainHeaderView"): a
// header with an icon left of its title, and a plain one with the title
// alone. They only hold their views; the settings screen fills them. The
// icon is drawn as a template in the title's colour.
//
// sectionHeaderIcon: the icon and its content mode for a section of the
// settings table: "Map2" (aspect fill) for 0 and 4, "Albums" (centre) for 1
// and 5, "SelectionSmall" (aspect fill) for 2 and 6, "Faces44" (centre) for 3
// and every section after 6.
//
// Main thread only.

#include "platform/ui/UITableViewHeaderFooterView.h"
#include "platform/ui/UIView.h"

#include <QString>

namespace vorla {

class UIImageView;
class UILabel;

class SectionHeaderView : public UITableViewHeaderFooterView {
  public:
    static inline const QString reuseIdentifier = QStringLiteral("SectionHeaderView");

    SectionHeaderView();

    UIImageView* iconImageView() const { return iconImageView_; }
    UILabel* titleLabel() const { return titleLabel_; }

    void layoutSubviews() override;

  private:
    UIImageView* iconImageView_;
    UILabel* titleLabel_;
};

class SectionPlainHeaderView : public UITableViewHeaderFooterView {
  public:
    static inline const QString reuseIdentifier = QStringLiteral("SectionPlainHeaderView");

    SectionPlainHeaderView();

    void layoutSubviews() override;

  private:
    UILabel* titleLabel_;
};

struct SectionHeaderIcon {
    QString imageName;
    UIViewContentMode contentMode;
};

SectionHeaderIcon sectionHeaderIcon(long long section);

}  // namespace vorla
