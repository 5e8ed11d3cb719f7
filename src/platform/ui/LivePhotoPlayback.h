#pragma once
// The motion of a live photo: its paired video played over the still, in a
// video item that is a child of the view's graphics item, through Qt
// Multimedia. The sound plays when the machine has an audio output; without
// one the video plays silently. When the video ends, is stopped or cannot be
// played, the item goes and `onFinished` runs: the still is on display again.
// A video that cannot play shows nothing and reports nothing else.
//
// Main thread only.

#include "platform/system/FilePath.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QGraphicsItem;

namespace vorla {

class LivePhotoPlayback {
  public:
    // `parent` shows the still; the video item is drawn over it.
    explicit LivePhotoPlayback(QGraphicsItem* parent);
    ~LivePhotoPlayback();
    LivePhotoPlayback(const LivePhotoPlayback&) = delete;
    LivePhotoPlayback& operator=(const LivePhotoPlayback&) = delete;

    // Plays `videoPath` from its start within `rect` (the parent's
    // coordinates), aspect fit or aspect fill; a running playback restarts.
    void start(const FilePath& videoPath, const QRectF& rect, bool aspectFill);
    // Back to the still; nothing when no playback runs.
    void stop();
    bool isPlaying() const;
    // Video frames shown by the running or last playback.
    int framesShown() const;

    // Runs when a playback ends: at the video's end, on stop, on failure.
    std::function<void()> onFinished;

  private:
    struct Impl;
    void finish();

    QGraphicsItem* parent_;
    std::unique_ptr<Impl> impl_;
    int frames_ = 0;
};

}  // namespace vorla
