#pragma once
// The message box over the map: a title, a message whose height the box
// follows, and at most one button, over surroundings that are left clear,
// darkened or blurred. While it is shown the map screen's gesture recognizers
// are disabled (the screen also ignores keys, mouse and wheel while the box is
// visible); they are enabled again when it has faded out.
//
// Built in code with one set-up function (`setup`), every outlet a member.
// The box fills its frame (the map screen gives it the whole screen); the
// panel `effectView` is centred, moved down by `effectViewCenterYConstraint`,
// and is `effectViewHeightConstraint` high.
//
// States: hidden (initial) -> shown by `show` -> re-texted by further `show`
// or `setMessage` calls, or switched to the explanation page and back by the
// "Why should I wait?" button -> fading out after `dismiss` -> hidden, with
// the button mode back to none and the gestures enabled. A `show` during the
// fade-out keeps the box. A dismissal asked for while the explanation page is
// up is remembered (`isDismissPending`) and done by the page's button.
//
// Threads: `show`, `dismiss` and `setMessage` may be called from any thread.
// `show` runs at once on the main thread and is queued there from others;
// `dismiss` is always queued on the main queue; `setMessage` from another
// thread waits until the main queue has run it, so it must not be called from
// a block the main queue itself waits for. Everything else, fields included,
// belongs to the main thread. A call queued for a box deleted meanwhile does
// nothing.

#include "mapscreen/LocalizedText.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIView.h"

#include <QString>

#include <atomic>
#include <memory>

namespace vorla {

class UIButton;
class UILabel;
class UITextView;
class UIVisualEffectView;

// What the box needs of the map screen (the map screen implements it).
class MapInfoViewHost {
  public:
    // The view whose gesture recognizers the box disables while it shows.
    virtual UIView* mapInfoViewGestureView() const = 0;
    // Whether the launch view is hidden: the automatic background blurs only
    // then, and from then on the box is centred.
    virtual bool isLaunchViewHidden() const = 0;

  protected:
    ~MapInfoViewHost() = default;
};

class MapInfoView : public UIView {
  public:
    enum class ButtonMode { none = 0, ok = 1, waitingInfo = 2 };
    enum class BackgroundMode { clear = 0, darken = 1, blur = 2, automatic = 3 };

    explicit MapInfoView(const QRectF& frame = QRectF());
    ~MapInfoView() override;

    // Any thread (see above).
    void show(const QString& message, ButtonMode buttonMode, BackgroundMode backgroundMode,
              const QString& title, bool resize, bool animated);
    // `force` also closes a box with the OK button; `immediately` hides it
    // without the fade.
    void dismiss(bool force, bool immediately);
    // `displayOnly` shows the text without keeping it as the message.
    void setMessage(const QString& text, bool displayOnly);

    // Any thread: the button mode, and whether the box is hidden (both as the
    // main thread last set them).
    ButtonMode buttonMode() const { return buttonMode_.load(); }
    bool isBoxHidden() const { return boxHidden_.load(); }

    // Main thread.
    void setButtonMode(ButtonMode mode);
    BackgroundMode backgroundMode() const { return backgroundMode_; }
    // The button's action (the sender is not used).
    void buttonPressed(QObject* sender);

    void layoutSubviews() override;

    // Fields, main thread (isShowingWaitingInfo may be read on any thread).
    bool isShowingInfo = false;
    std::atomic<bool> isShowingWaitingInfo{false};
    bool isDismissPending = false;
    QString message;
    QString title;
    bool resize = true;
    static constexpr double messageHeightWithoutContent = 93;
    // The smaller side of the main screen at creation: the largest box height.
    const double maxMessageHeight;
    double buttonHeight = 0;
    // The root of the box's views; a subview of the box.
    UIView* contentView = nullptr;

    // Outlets.
    UIView* darkenView = nullptr;
    UIVisualEffectView* blurView = nullptr;
    UIVisualEffectView* effectView = nullptr;
    UIButton* button = nullptr;
    UILabel* titleLabel = nullptr;
    UITextView* messageView = nullptr;
    NSLayoutConstraint* effectViewHeightConstraint = nullptr;
    NSLayoutConstraint* effectViewCenterYConstraint = nullptr;
    NSLayoutConstraint* buttonHeightConstraint = nullptr;
    NSLayoutConstraint* darkenViewWidthConstraint = nullptr;
    NSLayoutConstraint* darkenViewHeightConstraint = nullptr;

    // The map screen; it outlives the box or clears this first.
    MapInfoViewHost* mapViewController = nullptr;

    // The texts of the explanation page (localised).
    static QString waitingInfoTitle();
    static QString waitingInfoText();
    static QString gotItTitle();

    // The width of the panel, in points.
    static constexpr double effectViewWidth = 340;

  private:
    void setup();
    void updateMask();
    void showOnMainThread(const QString& message, ButtonMode buttonMode,
                          BackgroundMode backgroundMode, const QString& title, bool resize,
                          bool animated);
    void setMessageOnMainThread(const QString& text, bool displayOnly);
    void updateMessageHeight();
    void handleButton();
    void buttonModeDidChange(ButtonMode previous);
    void updateBackground();
    void fadeOut(bool immediately);
    void hide(bool finished);
    void setMapGesturesEnabled(bool enabled);

    static QString tr(const char* english, const char* value = nullptr) {
        return localizedText(english, value);
    }

    void setBoxHidden(bool hidden);

    std::atomic<ButtonMode> buttonMode_{ButtonMode::none};
    std::atomic<bool> boxHidden_{true};
    BackgroundMode backgroundMode_ = BackgroundMode::blur;
    std::unique_ptr<NSLayoutConstraint> constraints_[5];
};

}  // namespace vorla
