#pragma once
// A row of the filter table: the key photo's thumbnail at the left (its
// corners rounded by the mask of the view that holds it), the
// title (a text field, editable only while the table edits its albums), the
// count and date line, and the checkbox at the right. The row holds exactly
// one record once configured (the hand-over to the grid copies all three).
//
// - The checkbox tells `toggled` with the row itself, only while the row is
//   enabled and configured; a disabled row is drawn at alpha 0.4.
// - The title field: Return commits (`renamed` with the text, only when the
//   row has an album), Escape cancels and shows the record's title again.
// Main thread only.

#include "platform/ui/IndexPath.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"

#include <functional>
#include <memory>
#include <optional>

namespace vorla {

class CollectionInfo;
class MaskedView;
class SmartCollectionInfo;
class UIButton;
class UIImageView;
class UILabel;
class YearInfo;

class DetailTableViewCell2 : public UITableViewCell, public UITextFieldDelegate {
  public:
    static constexpr double disablingAlpha = 0.4;
    static constexpr double thumbnailCornerRadius = 4;

    explicit DetailTableViewCell2(const QString& reuseIdentifier = QString());

    UIImageView* collectionImageView() const { return imageView_; }
    UITextField* titleTextField() const { return titleField_; }
    UILabel* subtitleLabel() const { return subtitle_; }

    std::shared_ptr<CollectionInfo> collectionInfo;
    std::shared_ptr<SmartCollectionInfo> smartCollectionInfo;
    std::shared_ptr<YearInfo> yearInfo;
    std::optional<IndexPath> indexPath;
    bool isChecked = true;
    bool isEnabled = true;

    std::function<void(DetailTableViewCell2&)> toggled;
    std::function<void(DetailTableViewCell2&, const QString& title)> renamed;

    void updateSelectionButton();
    void updateEnabledState();
    // The record's title in the field (empty without one).
    void resetTitle();
    void toggleSelection();

    void prepareForReuse() override;
    void layoutSubviews() override;
    void setEditing(bool editing, bool animated) override;

    bool textFieldShouldReturn(UITextField& field) override;
    void textFieldDidEndEditing(UITextField& field, UITextFieldDidEndEditingReason reason) override;

  private:
    MaskedView* thumbnail_;
    UIImageView* imageView_;
    UITextField* titleField_;
    UILabel* subtitle_;
    UIButton* button_;
};

}  // namespace vorla
