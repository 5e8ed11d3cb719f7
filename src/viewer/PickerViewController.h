#pragma once
// The picker dialog: a translucent rounded panel with a title, a message, a
// one-column picker of texts and the buttons Cancel and Apply, over a
// darkening that covers the rest of the window. The caller makes it from the
// storyboard identifier `PickerDialogEntry::storyboardIdentifier`, fills it
// through `PickerDialogEntry` before presenting it, and presents it,
// animated; it shows over the current context with a clear root view, so the
// presenter stays visible around the panel.
//
// - Apply (the button or Return) dismisses the dialog and then, once the
//   dismissal has completed, calls the apply handler with the picker's row
//   (-1 without rows). Without a handler Apply does nothing and the dialog
//   stays open. The first Apply or Cancel closes it; presses after it are
//   ignored, so the handler runs at most once.
// - Cancel (the button or Escape) dismisses it without calling the handler.
// - The panel's height follows the message: an empty message takes no room,
//   a long one grows the panel up to the shorter side of the window.
//
// Created per use and deleted after its dismissal. Main thread only; the
// handler runs on the main thread.

#include "model/ScreenEntries.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIViewController.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vorla {

class DialogButton;
class UILabel;
class UITextView;
class UIVisualEffectView;

class PickerViewController : public UIViewController,
                             public PickerDialogEntry,
                             public UIPickerViewDataSource,
                             public UIPickerViewDelegate {
  public:
    PickerViewController();
    ~PickerViewController() override;

    // Rows of the picker.
    static constexpr double pickerRowHeight = 36;

    // PickerDialogEntry. Set before presenting; texts set later show too.
    void setAlertTitle(const QString& title) override;
    void setAlertMessage(const QString& message) override;
    void setApplyButtonTitle(const QString& title) override;
    void setPickerTitles(const QStringList& titles) override;
    void setInitialSelectedRow(int row) override { initialSelectedRow_ = row; }
    void setApplyHandler(std::function<void(int row)> handler) override;

    const QString& alertTitle() const { return alertTitle_; }
    const QString& alertMessage() const { return alertMessage_; }
    const QStringList& pickerTitles() const { return pickerTitles_; }

    // The buttons' actions.
    void cancel();
    void apply();
    // Cuts the panel's rounded shape out of the darkening.
    void updateDarkenMask();

    // Outlets, valid once the view is loaded.
    UIVisualEffectView* effectView() const { return effectView_; }
    UIView* darkenView() const { return darkenView_; }
    DialogButton* cancelButton() const { return cancelButton_; }
    DialogButton* applyButton() const { return applyButton_; }
    UITextView* messageView() const { return messageView_; }
    UIPickerView* albumPickerView() const { return albumPickerView_; }
    NSLayoutConstraint* effectViewHeightConstraint() const { return effectViewHeight_.get(); }
    NSLayoutConstraint* darkenViewWidthConstraint() const { return darkenViewWidth_.get(); }
    NSLayoutConstraint* darkenViewHeightConstraint() const { return darkenViewHeight_.get(); }
    NSLayoutConstraint* messageHeightConstraint() const { return messageHeight_.get(); }
    NSLayoutConstraint* pickerViewLeadingConstraint() const { return pickerViewLeading_.get(); }
    NSLayoutConstraint* horizontalLineHeightConstraint() const { return horizontalLine_.get(); }
    NSLayoutConstraint* verticalLineWidthConstraint() const { return verticalLine_.get(); }
    NSLayoutConstraint* buttonsDistanceConstraint() const { return buttonsDistance_.get(); }

    // UIViewController.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(const QSizeF& size,
                                  UIViewControllerTransitionCoordinator& coordinator) override;
    std::vector<UIKeyCommand> keyCommands() const override;

    // UIPickerViewDataSource and UIPickerViewDelegate.
    qint64 numberOfComponents(UIPickerView&) override { return 1; }
    qint64 numberOfRowsInComponent(UIPickerView& pickerView, qint64 component) override;
    double rowHeightForComponent(UIPickerView&, qint64) override { return pickerRowHeight; }
    QString titleForRow(UIPickerView& pickerView, qint64 row, qint64 component) override;

  private:
    void applyTexts();
    void layoutDialog();

    QString alertTitle_;
    QString alertMessage_;
    QString cancelButtonTitle_;
    QString applyButtonTitle_;
    QStringList pickerTitles_;
    int initialSelectedRow_ = 0;
    std::function<void(int row)> applyHandler_;
    // Apply or Cancel has started the dismissal.
    bool closing_ = false;

    UIVisualEffectView* effectView_ = nullptr;
    UIView* darkenView_ = nullptr;
    DialogButton* cancelButton_ = nullptr;
    DialogButton* applyButton_ = nullptr;
    UILabel* titleLabel_ = nullptr;
    UITextView* messageView_ = nullptr;
    // Watched: the page, and the picker with it, may go before the dialog.
    QPointer<UIPickerView> albumPickerView_;
    UIView* horizontalLineView_ = nullptr;
    UIView* verticalLineView_ = nullptr;
    std::unique_ptr<NSLayoutConstraint> effectViewWidth_;
    std::unique_ptr<NSLayoutConstraint> effectViewHeight_;
    std::unique_ptr<NSLayoutConstraint> darkenViewWidth_;
    std::unique_ptr<NSLayoutConstraint> darkenViewHeight_;
    std::unique_ptr<NSLayoutConstraint> messageHeight_;
    std::unique_ptr<NSLayoutConstraint> pickerViewLeading_;
    std::unique_ptr<NSLayoutConstraint> horizontalLine_;
    std::unique_ptr<NSLayoutConstraint> verticalLine_;
    std::unique_ptr<NSLayoutConstraint> buttonsDistance_;
};

}  // namespace vorla
