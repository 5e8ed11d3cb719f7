#include "platform/ui/PHLivePhotoView.h"

#include "platform/ui/LivePhotoPlayback.h"
#include "platform/ui/MainThread.h"

namespace vorla {

PHLivePhotoView::PHLivePhotoView(const QRectF& frame)
    : UIView(frame), playback_(std::make_unique<LivePhotoPlayback>(this)) {
    playback_->onFinished = [this] {
        if (onPlaybackEnded)
            onPlaybackEnded();
    };
}

// The playback goes before the view's item, which holds its video item.
PHLivePhotoView::~PHLivePhotoView() {
    playback_.reset();
}

void PHLivePhotoView::setLivePhoto(std::shared_ptr<const PHLivePhoto> livePhoto) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    stopPlayback();
    livePhoto_ = std::move(livePhoto);
    setNeedsDisplay();
}

void PHLivePhotoView::startPlayback(PHLivePhotoViewPlaybackStyle style) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!livePhoto_ || style == PHLivePhotoViewPlaybackStyle::undefined)
        return;
    const QSizeF still =
        livePhoto_->size().isEmpty() ? bounds().size() : QSizeF(livePhoto_->size());
    const bool fill = contentMode() == UIViewContentMode::scaleAspectFill;
    // The video takes the still's place: the rectangle the content mode gives
    // it, in the view's own coordinates (those of its item).
    playback_->start(livePhoto_->videoPath(), contentRectForMode(contentMode(), still, bounds()),
                     fill);
}

void PHLivePhotoView::stopPlayback() {
    playback_->stop();
}

bool PHLivePhotoView::isPlaying() const {
    return playback_->isPlaying();
}

int PHLivePhotoView::playbackFramesShown() const {
    return playback_->framesShown();
}

void PHLivePhotoView::draw(QPainter& painter, const QRectF& rect) {
    if (!livePhoto_ || livePhoto_->still().isNull())
        return;
    const QImage& still = livePhoto_->still();
    drawContentsImage(painter, still,
                      contentRectForMode(contentMode(), still.deviceIndependentSize(), rect));
}

}  // namespace vorla
