#pragma once
// The video player screen: the player's picture on black filling the window,
// with a bar of controls: Done (closes the screen), play and pause, a
// position slider, the time ("0:03 / 1:20") and a volume slider (disabled
// without an audio output). Space plays and pauses, Escape closes the screen
// (dismisses it), as Done does: the page takes the keyboard focus when the
// screen has appeared.
// Space at the end of the item plays it again from its start. A video
// that cannot be played shows "This video cannot be played." instead.
//
// Present it full screen (the default); it does not start playing by itself:
// the presenter calls play() on its player once the presentation is done.
// The player's first frame shows as soon as it is decoded, while the screen
// is still sliding in.
//
// Main thread only (asserted in test builds).

#include "platform/ui/AVPlayer.h"
#include "platform/ui/UIViewController.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QSlider;
class QToolButton;

namespace vorla {

namespace internal {
class VideoFrameView;
}

class AVPlayerViewController : public UIViewController {
  public:
    AVPlayerViewController();
    ~AVPlayerViewController() override;

    AVPlayer* player() const { return player_.get(); }
    // Replaces the player (and what the screen shows).
    void setPlayer(std::unique_ptr<AVPlayer> player);

    // "m:ss", or "h:mm:ss" from an hour on; negative and non-finite as 0.
    static QString timeText(double seconds);

    // The controls (tests).
    QToolButton* playButton() const;
    QToolButton* doneButton() const;
    QSlider* positionSlider() const;
    QSlider* volumeSlider() const;
    QLabel* timeLabel() const;
    QLabel* errorLabel() const;
    // The page that takes Space and Escape.
    QWidget* playerPage() const;
    // The frame on screen, null before the first.
    QImage shownFrame() const;

    void loadView() override;
    void viewDidAppear(bool animated) override;

  private:
    void update();
    void togglePlayback();

    std::unique_ptr<AVPlayer> player_;
    QPointer<QWidget> page_;
    QPointer<internal::VideoFrameView> video_;
    QPointer<QToolButton> doneButton_;
    QPointer<QToolButton> playButton_;
    QPointer<QSlider> position_;
    QPointer<QSlider> volume_;
    QPointer<QLabel> time_;
    QPointer<QLabel> error_;
    bool dragging_ = false;
};

}  // namespace vorla
