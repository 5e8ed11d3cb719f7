#pragma once
// A player of one video item through Qt Multimedia (FFmpeg backend): play,
// pause, seek, volume. The sound goes to the machine's audio output; without
// one the video plays silently (volume() still answers). Frames go to
// `onFrame`, which the player view controller draws. A new player is paused
// at the start of its item and shows the first frame (onFrame runs for it)
// before it is played.
//
// status: unknown until the item is opened, readyToPlay once it is, failed
// when it cannot be played (unreadable, truncated, not a video); failed is
// final. `changed` is emitted on every change of status, rate, time or
// duration (time at most every frame).
//
// Main thread only.

#include "platform/media/AVPlayerItem.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

namespace vorla {

enum class AVPlayerStatus { unknown = 0, readyToPlay = 1, failed = 2 };

class AVPlayer : public QObject {
    Q_OBJECT

  public:
    explicit AVPlayer(std::shared_ptr<const AVPlayerItem> item);
    ~AVPlayer() override;

    AVPlayerStatus status() const { return status_; }

    void play();
    void pause();
    // 1 while playing, 0 while paused or stopped.
    double rate() const;
    // Seconds; at the end of the item, once played to it, its duration.
    double currentTime() const;
    double duration() const;
    void seek(double seconds);
    // 0 to 1.
    float volume() const { return volume_; }
    void setVolume(float volume);
    bool hasAudioOutput() const;
    // Frames delivered since the item was opened.
    int framesShown() const { return frames_; }

    // Runs with every new frame (upright, as the backend gives it).
    std::function<void(const QImage& frame)> onFrame;

  signals:
    void changed();

  private:
    struct Impl;
    void fail();

    std::shared_ptr<const AVPlayerItem> item_;
    std::unique_ptr<Impl> impl_;
    AVPlayerStatus status_ = AVPlayerStatus::unknown;
    float volume_ = 1.0f;
    int frames_ = 0;
};

}  // namespace vorla
