#pragma once
// A row of a table: a content view for the row's own subviews (any view:
// labels, text fields, switches), with a text label (and a detail label in
// the value and subtitle styles) and an image view made when first asked for,
// an accessory at the right, selected and highlighted states, and a bottom
// separator. It draws the platform's row colours for light and dark unless it
// has a background colour of its own.
//
// Editing: in the table's editing mode a row that may be edited shows a red
// delete control at its left, its content moved right; pressing the control,
// or swiping the row to the left, shows the "Delete" button at its right,
// which the table turns into the delete commit.
//
// Reuse: a cell dequeued again runs `prepareForReuse` (states reset, editing
// controls closed); subclasses reset their content there.
//
// `segueIdentifier`: the segue a click on the row performs from the table's
// controller, with the cell as sender (empty: none).
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <QString>

namespace vorla {

class UIButton;
class UIControl;
class UIImageView;
class UILabel;
class UITableView;

enum class UITableViewCellStyle { defaultStyle = 0, value1 = 1, value2 = 2, subtitle = 3 };
enum class UITableViewCellAccessoryType {
    none = 0,
    disclosureIndicator = 1,
    detailDisclosureButton = 2,
    checkmark = 3,
};
enum class UITableViewCellSelectionStyle { none = 0, blue = 1, gray = 2, defaultStyle = 3 };
enum class UITableViewCellEditingStyle { none = 0, deleteStyle = 1, insert = 2 };

class UITableViewCell : public UIView {
  public:
    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyle::defaultStyle,
                             const QString& reuseIdentifier = QString());

    UITableViewCellStyle style() const { return style_; }
    QString reuseIdentifier() const { return reuseIdentifier_; }
    UIView* contentView() const { return contentView_; }
    UILabel* textLabel();
    // None in the default style.
    UILabel* detailTextLabel();
    UIImageView* imageView();

    UITableViewCellAccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    void setSelectionStyle(UITableViewCellSelectionStyle style) { selectionStyle_ = style; }
    QString segueIdentifier() const { return segueIdentifier_; }
    void setSegueIdentifier(const QString& identifier) { segueIdentifier_ = identifier; }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return editing_; }
    // Shows or hides the delete control (the table calls it for the rows
    // that may be edited).
    virtual void setEditing(bool editing, bool animated);
    bool showsDeleteConfirmation() const { return confirming_; }
    virtual void prepareForReuse();

    // The delete control and the "Delete" button (hidden when not shown).
    UIControl* deleteControl() const { return deleteControl_; }
    UIButton* deleteConfirmationButton() const { return deleteButton_; }

    void layoutSubviews() override;
    void draw(QPainter& painter, const QRectF& rect) override;

    static constexpr double deleteButtonWidth = 80;
    static constexpr double editingIndent = 38;
    // Left inset of the separator line.
    static constexpr double separatorInset = 16;

  private:
    friend class UITableView;

    // The table's calls: how far a swipe has moved the content left (0 to
    // the button's width and a little more), and the confirmation state.
    void setSwipeOffset(double offset);
    void setShowsDeleteConfirmation(bool shows, bool animated);
    void setTableStyle(bool grouped);

    UITableViewCellStyle style_;
    QString reuseIdentifier_;
    UIView* contentView_;
    UILabel* textLabel_ = nullptr;
    UILabel* detailTextLabel_ = nullptr;
    UIImageView* imageView_ = nullptr;
    UIControl* deleteControl_;
    UIButton* deleteButton_;
    UITableViewCellAccessoryType accessory_ = UITableViewCellAccessoryType::none;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyle::defaultStyle;
    QString segueIdentifier_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    bool confirming_ = false;
    double swipeOffset_ = 0;
    bool grouped_ = false;
    bool inUse_ = false;
    bool fading_ = false;
};

}  // namespace vorla
