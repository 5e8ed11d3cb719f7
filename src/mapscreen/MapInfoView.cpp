/*
 * Shows a text panel whose layout is computed by hand from the constants of five constraint
 * objects. `show` stores the text and modes, updates the background and button, measures the
 * message and then reveals the box; `dismiss` leads through `fadeOut` to `hide`, which undoes all
 * that. `isShowingInfo` tells a fade-out that ends whether the box is wanted again. `message` and
 * `title` keep the caller's texts while the explanation page covers them. Public calls from other
 * threads are moved to the main queue, and atomics mirror the state those threads may read.
 */
#include "mapscreen/MapInfoView.h"

#include "model/MapViewSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIVisualEffectView.h"

#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace vorla {

namespace {

constexpr double fadeDuration = 0.3;
// The panel's layout: the title's band above the message, the gap below it
// and the button's height add up to messageHeightWithoutContent (41 + 8 + 44).
constexpr double messageTop = 41;
constexpr double messageBottomGap = 8;
constexpr double nibButtonHeight = 44;
constexpr double nibEffectViewHeight = 160;
constexpr double panelMargin = 8;
constexpr double cornerRadius = 13;

// Taking the smaller side makes the limit the same in portrait and landscape.
double smallerScreenSide() {
    QRectF screen = UIScreen::main().bounds();
    return std::min(screen.width(), screen.height());
}

}  // namespace

MapInfoView::MapInfoView(const QRectF& frame)
    : UIView(frame), maxMessageHeight(smallerScreenSide()) {
    setup();
}

MapInfoView::~MapInfoView() = default;

QString MapInfoView::waitingInfoTitle() {
    return tr("Why should I wait?");
}

QString MapInfoView::waitingInfoText() {
    return tr(
        "\nVorla arranges all your images in a visually sorted map. To do so, it analyzes "
        "each image once. This is done locally without any data transfer to any "
        "server.\n\nWhen you start Vorla next time, only new and modified images will be "
        "analyzed.");
}

QString MapInfoView::gotItTitle() {
    return tr("Got It-2", "Got It");
}

// Runs once, from the constructor. The order matters: the constraints must exist before anything
// reads their constants, and the full button height must be saved before the first button mode
// sets it to 0.
void MapInfoView::setup() {
    // The views and constraints the box's layout is made of.
    contentView = new UIView(QRectF(QPointF(0, 0), bounds().size()));
    contentView->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                     UIViewAutoresizing::flexibleHeight);

    bool darkMap = MapViewSettings::isDarkMapMode();
    blurView = new UIVisualEffectView(
        UIBlurEffect{darkMap ? UIBlurEffectStyle::dark : UIBlurEffectStyle::light});
    contentView->addSubview(blurView);

    darkenView = new UIView;
    darkenView->setBackgroundColor(QColor(0, 0, 0, 115));
    contentView->addSubview(darkenView);

    effectView = new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::extraLight});
    effectView->layer()->setCornerRadius(cornerRadius);
    effectView->setClipsToBounds(true);
    contentView->addSubview(effectView);

    titleLabel = new UILabel;
    titleLabel->setFont(UIFont::boldSystemFont(17));
    titleLabel->setTextAlignment(NSTextAlignment::center);
    titleLabel->setTextColor(Qt::black);
    effectView->contentView()->addSubview(titleLabel);

    messageView = new UITextView;
    messageView->setFont(UIFont::systemFont(14));
    messageView->setTextColor(QColor(40, 40, 40));
    // The text is for reading only, so touches on it are not taken.
    messageView->setUserInteractionEnabled(false);
    messageView->setBackgroundColor(QColor());
    effectView->contentView()->addSubview(messageView);

    button = new UIButton(UIButtonType::system);
    button->addAction(UIControlEvents::touchUpInside,
                      [this](QObject* sender) { buttonPressed(sender); });
    effectView->contentView()->addSubview(button);

    // The array owns the constraints; the named pointers set below are plain aliases for its
    // entries.
    constraints_[0] = std::make_unique<NSLayoutConstraint>(this, nibEffectViewHeight);
    constraints_[1] = std::make_unique<NSLayoutConstraint>(this, 0);
    constraints_[2] = std::make_unique<NSLayoutConstraint>(this, nibButtonHeight);
    constraints_[3] = std::make_unique<NSLayoutConstraint>(this, 0);
    constraints_[4] = std::make_unique<NSLayoutConstraint>(this, 0);
    effectViewHeightConstraint = constraints_[0].get();
    effectViewCenterYConstraint = constraints_[1].get();
    buttonHeightConstraint = constraints_[2].get();
    darkenViewWidthConstraint = constraints_[3].get();
    darkenViewHeightConstraint = constraints_[4].get();

    // The set-up proper.
    button->layer()->setBorderWidth(0.5);
    button->layer()->setBorderColor(QColor(211, 211, 211));
    // Keeps the 44 points, since the constraint itself drops to 0 whenever there is no button.
    buttonHeight = buttonHeightConstraint->constant();
    QRectF screen = UIScreen::main().bounds();
    // A square with the screen's longer side covers the screen in either orientation while the
    // panel is centred.
    double cover = std::max(screen.width(), screen.height());
    darkenViewWidthConstraint->setConstant(cover);
    darkenViewHeightConstraint->setConstant(cover);
    updateMask();
    setBoxHidden(true);
    addSubview(contentView);
    // The mode is already none, so this only brings the button in line with it: hidden, with no
    // height, and no new measurement of the message.
    buttonModeDidChange(ButtonMode::none);
    setNeedsLayout();
}

void MapInfoView::layoutSubviews() {
    contentView->setFrame(QRectF(QPointF(0, 0), bounds().size()));
    QSizeF size = bounds().size();
    blurView->setFrame(QRectF(QPointF(0, 0), size));

    // The panel keeps a margin of 8 on both sides in narrow windows: a width of 320 gives 304,
    // while 375 would allow 359 and is held to 340.
    double width = std::min(effectViewWidth, std::max(0.0, size.width() - 2 * panelMargin));
    double height = effectViewHeightConstraint->constant();
    QPointF middle(size.width() / 2, size.height() / 2 + effectViewCenterYConstraint->constant());
    effectView->setFrame(QRectF(middle.x() - width / 2, middle.y() - height / 2, width, height));
    // The darkening is centred on the panel, so that the mask's hole lies on it.
    double darkenWidth = darkenViewWidthConstraint->constant();
    double darkenHeight = darkenViewHeightConstraint->constant();
    darkenView->setFrame(QRectF(middle.x() - darkenWidth / 2, middle.y() - darkenHeight / 2,
                                darkenWidth, darkenHeight));

    // This is 0 without a button, which gives its room to the message. A panel of 160 with a
    // button leaves 160 - 41 - 8 - 44 = 67 for the message.
    double buttonBand = buttonHeightConstraint->constant();
    titleLabel->setFrame(QRectF(16, 12, std::max(0.0, width - 32), 24));
    messageView->setFrame(
        QRectF(12, messageTop, std::max(0.0, width - 24),
               std::max(0.0, height - messageTop - messageBottomGap - buttonBand)));
    button->setFrame(QRectF(0, height - buttonBand, width, buttonBand));
    updateMask();
}

// Cuts a hole the size of the panel into the darkening. Has to run again whenever the panel's size
// changes, or the hole no longer fits.
void MapInfoView::updateMask() {
    double width = darkenViewWidthConstraint->constant();
    double height = darkenViewHeightConstraint->constant();
    double boxWidth = effectView->bounds().width();
    // Before the first layout the panel has no width yet, so the one that layout will give it is
    // computed here.
    if (boxWidth <= 0)
        boxWidth = std::min(effectViewWidth, std::max(0.0, bounds().width() - 2 * panelMargin));
    double boxHeight = effectViewHeightConstraint->constant();
    double radius = effectView->layer()->cornerRadius();
    QPainterPath path;
    path.addRect(QRectF(0, 0, width, height));
    // In a square of 800 with a panel of 340 by 160, the hole starts at (230, 320).
    path.addRoundedRect(
        QRectF((width - boxWidth) / 2, (height - boxHeight) / 2, boxWidth, boxHeight), radius,
        radius);
    CAShapeLayer mask;
    mask.path = path;
    // With the odd-even rule the inner shape, lying within both outlines, counts as outside and is
    // left undarkened.
    mask.fillRule = Qt::OddEvenFill;
    darkenView->layer()->setMask(mask);
}

void MapInfoView::show(const QString& message, ButtonMode buttonMode, BackgroundMode backgroundMode,
                       const QString& title, bool resize, bool animated) {
    if (DispatchQueue::isMainThread()) {
        showOnMainThread(message, buttonMode, backgroundMode, title, resize, animated);
        return;
    }
    QPointer<MapInfoView> box(this);
    // The block runs after this call has returned, so it captures the texts by value.
    DispatchQueue::main().async([=] {
        if (box)
            box->showOnMainThread(message, buttonMode, backgroundMode, title, resize, animated);
    });
}

void MapInfoView::showOnMainThread(const QString& text, ButtonMode newButtonMode,
                                   BackgroundMode newBackgroundMode, const QString& newTitle,
                                   bool newResize, bool animated) {
    // Until the launch view is hidden, an offset set from outside is left alone.
    if (mapViewController && mapViewController->isLaunchViewHidden())
        effectViewCenterYConstraint->setConstant(0);
    // Set before the animations are removed: if that ends a fade-out, `hide` must find the box
    // wanted again and not hide it.
    isShowingInfo = true;
    layer()->removeAllAnimations();

    // The same box is already fully up, so just the text changes; an open explanation page stays
    // open. The test on alpha keeps a box that is fading from being taken for one that is shown.
    if (!isHidden() && alpha() == 1 && buttonMode_ == newButtonMode &&
        backgroundMode_ == newBackgroundMode && title == newTitle && resize == newResize) {
        debugLog(QStringLiteral("MapInfoView: re-using the box shown"));
        setMessageOnMainThread(text, false);
        return;
    }

    isDismissPending = false;
    // Cleared before the text is set below, as `setMessageOnMainThread` would otherwise store the
    // text without showing it.
    isShowingWaitingInfo = false;
    titleLabel->setText(newTitle);
    title = newTitle;
    message = text;
    resize = newResize;
    backgroundMode_ = newBackgroundMode;
    updateBackground();
    // Comes after `message` and `resize` are stored, because a button that appears or disappears
    // makes the box measure `message` again.
    setButtonMode(newButtonMode);
    // Still needed after the mode change, which sets the text only when the button comes or goes
    // and `resize` is on.
    setMessageOnMainThread(text, false);

    setMapGesturesEnabled(false);

    if (!animated) {
        setAlpha(1);
        setBoxHidden(false);
    } else if (isHidden()) {
        // Transparent before it is unhidden, so that the box does not flash up at full strength
        // before the fade.
        setAlpha(0);
        setBoxHidden(false);
        UIView::animate(fadeDuration, [this] { setAlpha(1); });
    }
    // Animated while still visible (fading out): the fade-out's end restores
    // the alpha, as isShowingInfo is set again.
}

void MapInfoView::setButtonMode(ButtonMode mode) {
    // The exchange yields the old mode, which the follow-up needs to tell whether a button has
    // come or gone.
    ButtonMode previous = buttonMode_.exchange(mode);
    buttonModeDidChange(previous);
}

void MapInfoView::setBoxHidden(bool hidden) {
    // The view's own flag belongs to the main thread; the atomic copy is for the others. Hiding
    // the box by `setHidden` alone would leave `isBoxHidden` out of date.
    setHidden(hidden);
    boxHidden_.store(hidden);
}

void MapInfoView::buttonModeDidChange(ButtonMode previous) {
    switch (buttonMode_) {
        case ButtonMode::none:
            button->setTitle(QString(), UIControlState::normal);
            button->setHidden(true);
            buttonHeightConstraint->setConstant(0);
            break;
        case ButtonMode::ok:
        case ButtonMode::waitingInfo:
            button->setTitle(
                buttonMode_ == ButtonMode::ok ? QStringLiteral("OK") : waitingInfoTitle(),
                UIControlState::normal);
            button->setHidden(false);
            buttonHeightConstraint->setConstant(buttonHeight);
            break;
    }
    // Only a change to or from none alters the height. From ok to waitingInfo the button keeps its
    // 44 points, so nothing is measured again.
    bool appeared = previous == ButtonMode::none && buttonMode_ != ButtonMode::none;
    bool disappeared = previous != ButtonMode::none && buttonMode_ == ButtonMode::none;
    if (resize && (appeared || disappeared))
        setMessageOnMainThread(message, false);
}

void MapInfoView::updateBackground() {
    switch (backgroundMode_) {
        case BackgroundMode::clear:
            darkenView->setHidden(true);
            blurView->setHidden(true);
            break;
        case BackgroundMode::darken:
            darkenView->setHidden(false);
            blurView->setHidden(true);
            break;
        case BackgroundMode::blur:
            darkenView->setHidden(true);
            blurView->setHidden(false);
            break;
        case BackgroundMode::automatic:
            darkenView->setHidden(true);
            // Without a host, too, the surroundings stay clear.
            blurView->setHidden(!(mapViewController && mapViewController->isLaunchViewHidden()));
            break;
    }
}

void MapInfoView::setMessage(const QString& text, bool displayOnly) {
    if (DispatchQueue::isMainThread()) {
        setMessageOnMainThread(text, displayOnly);
        return;
    }
    QPointer<MapInfoView> box(this);
    // Capturing by reference works here because the caller waits until the block has run.
    DispatchQueue::main().sync([&] {
        if (box)
            box->setMessageOnMainThread(text, displayOnly);
    });
}

void MapInfoView::setMessageOnMainThread(const QString& text, bool displayOnly) {
    // The explanation page puts up its texts with `displayOnly`, which passes by this block and so
    // leaves the caller's message to return to.
    if (!displayOnly) {
        message = text;
        // The explanation page stays; the text shows when the user returns.
        if (isShowingWaitingInfo)
            return;
    }
    messageView->setTextAlignment(NSTextAlignment::center);
    messageView->setText(text);
    if (resize)
        updateMessageHeight();
}

void MapInfoView::updateMessageHeight() {
    // Measured at the width the message will have, which layout may not have
    // given it yet.
    double width = std::min(effectViewWidth, std::max(0.0, bounds().width() - 2 * panelMargin));
    QRectF frame = messageView->frame();
    // The width decides where lines wrap and thus the content's height, so it is set before
    // measuring: 340 - 24 = 316, as in `layoutSubviews`.
    frame.setWidth(std::max(0.0, width - 24));
    messageView->setFrame(frame);
    // For text 60 high this gives 93 + 60 = 153 with a button and 153 - 44 = 109 without. Text
    // that would make the box higher than `maxMessageHeight` does not enlarge it further.
    double height = messageHeightWithoutContent + messageView->contentSize().height();
    if (buttonMode_ == ButtonMode::none)
        height -= buttonHeight;
    effectViewHeightConstraint->setConstant(std::min(height, maxMessageHeight));
    updateMask();
}

void MapInfoView::dismiss(bool force, bool immediately) {
    QPointer<MapInfoView> box(this);
    // Queued even from the main thread, so the button mode and the page are judged when the block
    // runs, not when the caller asks.
    DispatchQueue::main().async([box, force, immediately] {
        if (!box)
            return;
        // An OK box stays until the user presses OK.
        if (box->buttonMode_ == ButtonMode::ok && !force)
            return;
        // `force` does not get past this: while the explanation page is open, a dismissal is only
        // noted. `handleButton` therefore clears the page flag before it dismisses.
        if (box->buttonMode_ == ButtonMode::waitingInfo && box->isShowingWaitingInfo) {
            box->isDismissPending = true;
            return;
        }
        box->fadeOut(immediately);
    });
}

void MapInfoView::fadeOut(bool immediately) {
    // Must be false before the animation ends, since `hide` takes true to mean that a new `show`
    // has come.
    isShowingInfo = false;
    layer()->removeAllAnimations();
    QPointer<MapInfoView> box(this);
    // An immediate dismissal takes the same path with a duration of 0, so that `hide` does the
    // tidying up in both cases.
    UIView::animate(
        immediately ? 0 : fadeDuration, [this] { setAlpha(0); },
        [box](bool finished) {
            // The box may have been deleted during the fade.
            if (box)
                box->hide(finished);
        });
}

void MapInfoView::hide(bool finished) {
    // `finished` is only logged; a fade that was cut short also hides the box, unless
    // `isShowingInfo` is set again.
    debugLog(QStringLiteral("MapInfoView: fade-out %1").arg(finished ? "finished" : "cut short"));
    isDismissPending = false;
    if (isShowingInfo) {
        // A show came during the fade-out.
        setAlpha(1);
        return;
    }
    setMapGesturesEnabled(true);
    setBoxHidden(true);
    // Last, when the box is hidden already, so that the button's disappearance and the new height
    // are not seen.
    setButtonMode(ButtonMode::none);
}

void MapInfoView::buttonPressed(QObject*) {
    handleButton();
}

// In the waitingInfo mode one button does three things: it opens the explanation, returns from it,
// or closes the box if a dismissal came in while the explanation was up.
void MapInfoView::handleButton() {
    switch (buttonMode_) {
        case ButtonMode::ok:
            isShowingWaitingInfo = false;
            dismiss(true, false);
            break;
        case ButtonMode::waitingInfo:
            if (isDismissPending) {
                isShowingWaitingInfo = false;
                dismiss(true, false);
            } else if (!isShowingWaitingInfo) {
                titleLabel->setText(waitingInfoTitle());
                setMessageOnMainThread(waitingInfoText(), true);
                button->setTitle(gotItTitle(), UIControlState::normal);
                isShowingWaitingInfo = true;
            } else {
                // Restores the stored texts, which include a message set while the explanation was
                // open.
                titleLabel->setText(title);
                setMessageOnMainThread(message, true);
                button->setTitle(waitingInfoTitle(), UIControlState::normal);
                isShowingWaitingInfo = false;
            }
            break;
        case ButtonMode::none:
            if (isDismissPending) {
                isShowingWaitingInfo = false;
                dismiss(true, false);
            }
            break;
    }
}

// The recognisers are looked up at each call, so those added to the view since the last one are
// covered as well. Without a host or a view nothing is switched.
void MapInfoView::setMapGesturesEnabled(bool enabled) {
    if (!mapViewController)
        return;
    UIView* view = mapViewController->mapInfoViewGestureView();
    if (!view)
        return;
    for (UIGestureRecognizer* recognizer : view->gestureRecognizers())
        recognizer->setEnabled(enabled);
}

}  // namespace vorla
