#pragma once
// A view that shows a live photo: its still, drawn in the view's bounds by
// the content mode, and on request its motion, the paired video played over
// the still with its sound (LivePhotoPlayback). The video's end, a stop and
// a video that cannot play all return to the still, silently.
//
// Main thread only.

#include "platform/imagemanager/PHLivePhoto.h"
#include "platform/ui/UIView.h"

#include <memory>

namespace vorla {

class LivePhotoPlayback;

enum class PHLivePhotoViewPlaybackStyle { undefined = 0, full = 1, hint = 2 };

// Options of the live-photo badge (combine with |).
namespace PHLivePhotoBadgeOptions {
inline constexpr unsigned none = 0;
// For drawing over a photo: white, with a soft shadow.
inline constexpr unsigned overContent = 1u << 0;
// The badge of a live photo whose motion is off: struck through.
inline constexpr unsigned liveOff = 1u << 1;
}  // namespace PHLivePhotoBadgeOptions

class PHLivePhotoView : public UIView {
  public:
    explicit PHLivePhotoView(const QRectF& frame = QRectF());
    ~PHLivePhotoView() override;

    const std::shared_ptr<const PHLivePhoto>& livePhoto() const { return livePhoto_; }
    // Replaces the live photo on display (none clears it); a running playback stops.
    void setLivePhoto(std::shared_ptr<const PHLivePhoto> livePhoto);

    // The full style plays the whole video with sound; the hint style is
    // the same here (there is no shortened motion). Nothing without a live
    // photo or for the undefined style.
    void startPlayback(PHLivePhotoViewPlaybackStyle style);
    void stopPlayback();
    bool isPlaying() const;
    // Video frames shown by the running or last playback.
    int playbackFramesShown() const;
    // Runs when a playback has ended and the still is on display again.
    std::function<void()> onPlaybackEnded;

    void draw(QPainter& painter, const QRectF& rect) override;

    // The platform's live-photo symbol (a dot in two rings, the outer one
    // dotted), 27 points square at the main screen's scale; black unless
    // drawn over content. Made once per options value.
    static QImage livePhotoBadgeImage(unsigned options);

  private:
    std::shared_ptr<const PHLivePhoto> livePhoto_;
    std::unique_ptr<LivePhotoPlayback> playback_;
};

}  // namespace vorla
