/*
 * Keeps one image and paints it centred on black, as large as fits without distortion.
 */
#include "platform/ui/internal/VideoFrameView.h"

#include <QPainter>

namespace vorla::internal {

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VideoFrameView::setFrame(const QImage& frame) {
    frame_ = frame;
    update();
}

void VideoFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull())
        return;
    QSizeF size = frame_.size();
    // A 1920x1080 frame in an 800x800 widget becomes 800x450, with 175 rows of black above and
    // below.
    size.scale(this->size(), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
}

}  // namespace vorla::internal
