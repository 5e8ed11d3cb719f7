/*
 * Shows a still image in a view and leaves its motion to a playback object that the view owns.
 * Both the still and the video are placed by `contentRectForMode` with the view's content mode, so
 * the video lies where the still is drawn. The end of playback comes back through a callback set
 * in the constructor. The badge is drawn apart from all this: it uses no view state, only a cache
 * of its own.
 */
#include "platform/ui/PHLivePhotoView.h"

#include "platform/ui/LivePhotoPlayback.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIGraphicsImageContext.h"

#include <QPainter>

#include <cmath>
#include <map>
#include <numbers>

namespace vorla {

PHLivePhotoView::PHLivePhotoView(const QRectF& frame)
    : UIView(frame), playback_(std::make_unique<LivePhotoPlayback>(this)) {
    // `onPlaybackEnded` is looked up when the playback ends, not here, so it can be set or
    // replaced after construction.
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
    // Stopped before the photo changes, so that the old video does not go on over the new still.
    stopPlayback();
    livePhoto_ = std::move(livePhoto);
    setNeedsDisplay();
}

void PHLivePhotoView::startPlayback(PHLivePhotoViewPlaybackStyle style) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!livePhoto_ || style == PHLivePhotoViewPlaybackStyle::undefined)
        return;
    // A live photo with an empty size gives no proportions to place the video by; the view's own
    // size stands in for it.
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

QImage PHLivePhotoView::livePhotoBadgeImage(unsigned options) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The whole options value is the key, so a bit not tested below still gets an entry of its
    // own. The map has no lock; it relies on the main thread rule.
    static std::map<unsigned, QImage> made;
    if (auto it = made.find(options); it != made.end())
        return it->second;
    constexpr double side = 27;
    bool over = (options & PHLivePhotoBadgeOptions::overContent) != 0;
    QColor ink = over ? QColor(Qt::white) : QColor(Qt::black);
    UIGraphicsImageContext context(QSizeF(side, side), false);
    if (over)
        context.setShadow(QPointF(0, 0.5), 2, QColor(0, 0, 0, 110));
    context.draw([&](QPainter& painter) {
        QPointF middle(side / 2, side / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(middle, 2.6, 2.6);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, 1.6));
        painter.drawEllipse(middle, 6.2, 6.2);
        // The outer ring is a ring of dots.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        constexpr int dots = 28;
        for (int i = 0; i < dots; ++i) {
            // The dots are 360 / 28, about 12.9 degrees apart. Dot 0 has its centre at x = 13.5 +
            // 10.4 = 23.9 and reaches 24.7, inside the 27 point square.
            double angle = 2 * std::numbers::pi * i / dots;
            QPointF at = middle + QPointF(std::cos(angle), std::sin(angle)) * 10.4;
            painter.drawEllipse(at, 0.8, 0.8);
        }
        // Drawn last so that the stroke, from (4, 4) to (23, 23), lies over the rings.
        if (options & PHLivePhotoBadgeOptions::liveOff) {
            painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(4, 4), QPointF(side - 4, side - 4));
        }
    });
    QImage image = context.image();
    made.emplace(options, image);
    return image;
}

}  // namespace vorla
