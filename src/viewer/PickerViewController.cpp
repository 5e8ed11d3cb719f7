/*
 * Builds and runs a modal dialog whose parts are placed by hand: the layout constraints serve as
 * stored numbers, and `layoutDialog` turns them into frames. `loadView` makes the views and the
 * default numbers, `viewDidLoad` adapts them to the screen, and `viewWillAppear` fits the panel to
 * its message before the pop-in animation. The setters only store their values until the views
 * exist, and `applyTexts` then carries the texts over. Buttons and key commands both end in
 * `apply` or `cancel`, which share `closing_` so that one press wins.
 */
#include "viewer/PickerViewController.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/CATransform3D.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIVisualEffectView.h"
#include "viewer/DialogButton.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

// The panel's design: its width, its corners, and the parts of its height
// that do not depend on the message.
constexpr double panelWidth = 300;
constexpr double panelCornerRadius = 13;
constexpr double titleTop = 16;
constexpr double titleHeight = 22;
constexpr double messageTop = 44;
constexpr double messageInset = 12;
constexpr double initialMessageHeight = 60;
constexpr double pickerGap = 4;
// Five rows of 36 make 180, so the picker shows five rows at a time whatever the number of titles.
constexpr double pickerHeight = 5 * PickerViewController::pickerRowHeight;
constexpr double buttonHeight = 44;
// 44 + 4 + 180 + 44 = 272, the panel's height with an empty message. Title sizes are missing from
// the sum because the title lies inside the 44 above the message (16 + 22 = 38).
constexpr double panelFixedHeight = messageTop + pickerGap + pickerHeight + buttonHeight;
constexpr double darkenAlpha = 0.4;
constexpr double popInScale = 1.2;
constexpr double popInDuration = 0.25;

// These names tie the key commands to the handlers registered in the constructor; both sides must
// use the same string.
const QString applyAction = QStringLiteral("apply:");
const QString cancelAction = QStringLiteral("cancel:");

QRectF centredRect(const QRectF& bounds, double width, double height) {
    return QRectF(bounds.center().x() - width / 2, bounds.center().y() - height / 2, width, height);
}

}  // namespace

PickerViewController::PickerViewController() {
    // Set here because the style has to be known before the presentation starts, which is earlier
    // than the view loads.
    setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
    registerAction(applyAction, [this](QObject*) { apply(); });
    registerAction(cancelAction, [this](QObject*) { cancel(); });
}

PickerViewController::~PickerViewController() {
    // The picker may outlive the dialog when its page goes later; it must
    // not ask a data source that is gone.
    if (albumPickerView_ != nullptr) {
        // The check above covers the other order: `albumPickerView_` is a QPointer, so it reads as
        // null once the picker has been deleted first.
        albumPickerView_->setDataSource(nullptr);
        albumPickerView_->setDelegate(nullptr);
    }
}

void PickerViewController::setAlertTitle(const QString& title) {
    alertTitle_ = title;
    // Does nothing before the view is loaded; `viewDidLoad` calls it again and picks up the stored
    // text.
    applyTexts();
}

void PickerViewController::setAlertMessage(const QString& message) {
    alertMessage_ = message;
    applyTexts();
}

void PickerViewController::setApplyButtonTitle(const QString& title) {
    applyButtonTitle_ = title;
    applyTexts();
}

void PickerViewController::setPickerTitles(const QStringList& titles) {
    pickerTitles_ = titles;
    // Before loading there is nothing to reload: the rows are read from `pickerTitles_` whenever
    // the picker asks its data source.
    if (albumPickerView_ != nullptr)
        albumPickerView_->reloadAllComponents();
}

void PickerViewController::setApplyHandler(std::function<void(int row)> handler) {
    applyHandler_ = std::move(handler);
}

void PickerViewController::loadView() {
    UIViewController::loadView();
    UIView* root = view();
    // From here on each size lives in a constraint's constant. Changing one moves nothing by
    // itself in this code; `layoutDialog` has to run afterwards. The panel starts at 272 + 60 =
    // 332 high.
    effectViewWidth_ = std::make_unique<NSLayoutConstraint>(root, panelWidth);
    effectViewHeight_ =
        std::make_unique<NSLayoutConstraint>(root, panelFixedHeight + initialMessageHeight);
    darkenViewWidth_ = std::make_unique<NSLayoutConstraint>(root);
    darkenViewHeight_ = std::make_unique<NSLayoutConstraint>(root);
    messageHeight_ = std::make_unique<NSLayoutConstraint>(root, initialMessageHeight);
    pickerViewLeading_ = std::make_unique<NSLayoutConstraint>(root, 16);
    horizontalLine_ = std::make_unique<NSLayoutConstraint>(root, 1);
    verticalLine_ = std::make_unique<NSLayoutConstraint>(root, 1);
    buttonsDistance_ = std::make_unique<NSLayoutConstraint>(root, 1);

    // Added before the panel so that it lies beneath it. With interaction off it takes no touches
    // itself.
    darkenView_ = new UIView;
    QColor dim(Qt::black);
    dim.setAlphaF(darkenAlpha);
    darkenView_->setBackgroundColor(dim);
    darkenView_->setUserInteractionEnabled(false);
    root->addSubview(darkenView_);

    effectView_ = new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::extraLight});
    effectView_->layer()->setCornerRadius(panelCornerRadius);
    // Clips the content to the rounded corners; otherwise the buttons at the bottom would show
    // square corners.
    effectView_->layer()->setMasksToBounds(true);
    root->addSubview(effectView_);
    UIView* content = effectView_->contentView();

    titleLabel_ = new UILabel;
    titleLabel_->setFont(UIFont::boldSystemFont(17));
    titleLabel_->setTextAlignment(NSTextAlignment::center);
    titleLabel_->setTextColor(Qt::black);
    content->addSubview(titleLabel_);

    messageView_ = new UITextView;
    messageView_->setFont(UIFont::systemFont(13));
    messageView_->setTextAlignment(NSTextAlignment::center);
    messageView_->setTextColor(Qt::black);
    // An invalid colour stands for no background, so the blur shows through behind the message.
    messageView_->setBackgroundColor(QColor());
    content->addSubview(messageView_);

    albumPickerView_ = new UIPickerView;
    // The dialog is both source and delegate, which is why the destructor has to detach it.
    albumPickerView_->setDataSource(this);
    albumPickerView_->setDelegate(this);
    content->addSubview(albumPickerView_);

    const QColor line = UIColor::separator(UIUserInterfaceStyle::light);
    horizontalLineView_ = new UIView;
    horizontalLineView_->setBackgroundColor(line);
    content->addSubview(horizontalLineView_);
    verticalLineView_ = new UIView;
    verticalLineView_->setBackgroundColor(line);
    content->addSubview(verticalLineView_);

    // The buttons get their titles in `applyTexts`, not here, so that a later change of title
    // takes the same path.
    cancelButton_ = new DialogButton;
    cancelButton_->addAction(UIControlEvents::touchUpInside, [this](QObject*) { cancel(); });
    content->addSubview(cancelButton_);
    applyButton_ = new DialogButton;
    applyButton_->titleLabel()->setFont(UIFont::boldSystemFont(17));
    applyButton_->addAction(UIControlEvents::touchUpInside, [this](QObject*) { apply(); });
    content->addSubview(applyButton_);
}

void PickerViewController::viewDidLoad() {
    UIView* root = view();
    root->setBackgroundColor(QColor());
    const QRectF screen = UIScreen::main().bounds();
    // A square with the longest side covers the page in both orientations: on a 1280 by 800 screen
    // it is 1280 by 1280. The root's own bounds count too, in case they exceed the screen's.
    const double side = std::max(
        {screen.width(), screen.height(), root->bounds().width(), root->bounds().height()});
    darkenViewWidth_->setConstant(side);
    darkenViewHeight_->setConstant(side);
    pickerViewLeading_->setConstant(0);
    setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
    // Starts the dialog 1.2 times too large; `viewWillAppear` animates it back to its true size.
    root->layer()->setTransform(CATransform3DMakeScale(popInScale, popInScale, 1));
    // One device pixel: 0.5 at a scale of 2. The gap between the buttons uses the same value, so
    // the vertical line fills it exactly.
    const double hairline = 1 / UIScreen::main().scale();
    horizontalLine_->setConstant(hairline);
    verticalLine_->setConstant(hairline);
    buttonsDistance_->setConstant(hairline);
    applyTexts();
}

void PickerViewController::applyTexts() {
    // The title label stands for all the views here, since `loadView` makes them together.
    if (titleLabel_ == nullptr)
        return;
    titleLabel_->setText(alertTitle_);
    messageView_->setText(alertMessage_);
    cancelButton_->setTitle(cancelButtonTitle_.isEmpty()
                                ? NSLocalizedString(QStringLiteral("Cancel"))
                                : cancelButtonTitle_,
                            UIControlState::normal);
    applyButton_->setTitle(applyButtonTitle_.isEmpty() ? NSLocalizedString(QStringLiteral("Apply"))
                                                       : applyButtonTitle_,
                           UIControlState::normal);
}

void PickerViewController::viewWillAppear(bool) {
    const QRectF screen = UIScreen::main().bounds();
    // The message view needs its width before it can tell its height.
    layoutDialog();
    const double fitted = alertMessage_.isEmpty()
                              ? 0
                              : messageView_->sizeThatFits(messageView_->bounds().size()).height();
    // Measures against the current height rather than the initial one, so appearing again with the
    // same message adds nothing. A fitted height of 95.3 gives ceil(35.3) = 36, hence a message of
    // 96 and a panel of 368; an empty message gives -60 and a panel of 272.
    const double delta = std::ceil(fitted - messageHeight_->constant());
    effectViewHeight_->setConstant(effectViewHeight_->constant() + delta);
    messageHeight_->setConstant(messageHeight_->constant() + delta);
    const double shorterSide = std::min(screen.width(), screen.height());
    // Only the panel is clamped; `messageHeight_` keeps the full height, and `layoutDialog` cuts
    // the message's frame to the room left.
    if (effectViewHeight_->constant() > shorterSide)
        effectViewHeight_->setConstant(shorterSide);
    // Must come before the mask, which reads the panel's laid out width.
    layoutDialog();
    updateDarkenMask();
    // A row outside the titles is ignored, which also covers an empty list.
    if (initialSelectedRow_ >= 0 && initialSelectedRow_ < pickerTitles_.size())
        albumPickerView_->selectRow(initialSelectedRow_, 0, false);
    UIView* root = view();
    UIView::animate(popInDuration, 0, UIViewAnimationOptions::curveEaseOut,
                    [root] { root->layer()->setTransform(CATransform3DIdentity); });
}

void PickerViewController::viewDidLayoutSubviews() {
    layoutDialog();
}

void PickerViewController::layoutDialog() {
    const QRectF bounds = view()->bounds();
    darkenView_->setFrame(
        centredRect(bounds, darkenViewWidth_->constant(), darkenViewHeight_->constant()));
    const double width = effectViewWidth_->constant();
    const double height = effectViewHeight_->constant();
    effectView_->setFrame(centredRect(bounds, width, height));

    // From the bottom up: the buttons and the picker keep their size, and the
    // message takes what is left of its height when the panel is clamped.
    const double buttonsTop = height - buttonHeight;
    const double gap = buttonsDistance_->constant();
    // With a gap of 0.5 each button is 149.75 wide and Apply starts at 150.25.
    const double cancelWidth = (width - gap) / 2;
    cancelButton_->setFrame(QRectF(0, buttonsTop, cancelWidth, buttonHeight));
    applyButton_->setFrame(
        QRectF(cancelWidth + gap, buttonsTop, width - cancelWidth - gap, buttonHeight));
    horizontalLineView_->setFrame(QRectF(0, buttonsTop, width, horizontalLine_->constant()));
    verticalLineView_->setFrame(
        QRectF(cancelWidth, buttonsTop, verticalLine_->constant(), buttonHeight));
    const double pickerTop = buttonsTop - pickerHeight;
    const double leading = pickerViewLeading_->constant();
    albumPickerView_->setFrame(QRectF(leading, pickerTop, width - leading, pickerHeight));
    titleLabel_->setFrame(QRectF(messageInset, titleTop, width - 2 * messageInset, titleHeight));
    // With the panel clamped to 320, the buttons start at 276 and the picker at 96, which leaves
    // 96 - 4 - 44 = 48 for a message that wanted 96. The lower bound of zero keeps the clamp below
    // valid on a very short panel.
    const double messageRoom = std::max(0.0, pickerTop - pickerGap - messageTop);
    messageView_->setFrame(QRectF(messageInset, messageTop, width - 2 * messageInset,
                                  std::clamp(messageHeight_->constant(), 0.0, messageRoom)));
}

void PickerViewController::updateDarkenMask() {
    const double w = darkenViewWidth_->constant();
    const double h = darkenViewHeight_->constant();
    QPainterPath path;
    path.addRect(QRectF(0, 0, w, h));
    const double panelW = effectView_->bounds().width();
    const double panelH = effectViewHeight_->constant();
    // In the darkening's own coordinates. Panel and darkening are both centred in the root view,
    // so centring one in the other makes the hole match: a 300 by 332 panel in a square of 1280
    // lies at (490, 474).
    const QRectF panel((w - panelW) / 2, (h - panelH) / 2, panelW, panelH);
    const double radius = effectView_->layer()->cornerRadius();
    path.addRoundedRect(panel, radius, radius);
    CAShapeLayer mask;
    mask.path = path;
    // Points inside both shapes are crossed twice and stay unfilled, so the darkening is masked
    // away behind the panel and the blur is not dimmed.
    mask.fillRule = Qt::OddEvenFill;
    mask.frame = QRectF(0, 0, w, h);
    darkenView_->layer()->setMask(mask);
}

void PickerViewController::viewWillTransitionToSize(
    const QSizeF& size, UIViewControllerTransitionCoordinator& coordinator) {
    // The animation block may run after the dialog has been deleted, so it holds a watched pointer
    // instead of `this`.
    QPointer<PickerViewController> self(this);
    coordinator.animateAlongsideTransition(
        [self, size] {
            if (self == nullptr)
                return;
            self->darkenViewWidth_->setConstant(size.width());
            self->darkenViewHeight_->setConstant(size.height());
            // The mask is built from the two constants just set and does not follow them by
            // itself.
            self->updateDarkenMask();
        },
        {});
}

std::vector<UIKeyCommand> PickerViewController::keyCommands() const {
    return {UIKeyCommand{QStringLiteral("\r"), 0, applyAction, NSLocalizedString("Apply")},
            UIKeyCommand{UIKeyInput::escape, 0, cancelAction, NSLocalizedString("Cancel")}};
}

void PickerViewController::cancel() {
    if (closing_)
        return;
    // Set before the dismissal, so that a second press during the animation finds it already
    // closing.
    closing_ = true;
    dismiss(true);
}

void PickerViewController::apply() {
    if (closing_ || !applyHandler_)
        return;
    closing_ = true;
    // Read now, while the picker still exists; the completion runs after the dismissal.
    const int row = static_cast<int>(albumPickerView_->selectedRow(0));
    // The dialog is deleted soon after its dismissal; the handler goes along
    // with the completion rather than being read from the dialog.
    dismiss(true, [handler = applyHandler_, row] { handler(row); });
}

qint64 PickerViewController::numberOfRowsInComponent(UIPickerView&, qint64) {
    return pickerTitles_.size();
}

QString PickerViewController::titleForRow(UIPickerView&, qint64 row, qint64) {
    // A row past the end, such as one asked for after the titles have shrunk, gives an empty text
    // instead of an invalid access.
    return row >= 0 && row < pickerTitles_.size() ? pickerTitles_.at(row) : QString();
}

}  // namespace vorla
