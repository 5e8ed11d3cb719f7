/*
 * Stands in for a camera by drawing numbered test pictures on a timer and sending them as frames.
 * Starting sends the current picture at once, each tick then advances the number, and a still
 * shows the number current when it is delivered. Stopping keeps the number, so a restart carries
 * on from there.
 */
#include "platform/ui/CameraSource.h"

#include "platform/ui/Localization.h"

#include <QConicalGradient>
#include <QPainter>

namespace vorla {

namespace {

// About a viewfinder's rate, without keeping a test's event loop busy.
constexpr int fakeFrameIntervalMs = 40;

}  // namespace

FakeCameraSource::FakeCameraSource(QSize size, Failure failure) : size_(size), failure_(failure) {
    timer_.setInterval(fakeFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { emit frame(picture(size_, ++index_)); });
}

void FakeCameraSource::start() {
    if (failure_ == Failure::atStart) {
        // Queued so that the failure arrives after start() has returned, when the caller can
        // already handle it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit failed(NSLocalizedString(QStringLiteral("The camera could not be started.")));
            },
            Qt::QueuedConnection);
        return;
    }
    timer_.start();
    emit frame(picture(size_, index_));
}

void FakeCameraSource::stop() {
    timer_.stop();
}

void FakeCameraSource::capture() {
    // Like a camera: the still comes a moment later.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (failure_ == Failure::atCapture) {
                emit failed(NSLocalizedString(QStringLiteral("The photo could not be taken.")));
            } else {
                emit captured(picture(size_, index_));
            }
        },
        Qt::QueuedConnection);
}

QImage FakeCameraSource::picture(QSize size, int index) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width();
    const int h = size.height();
    QPainter painter(&image);
    painter.fillRect(0, 0, w / 2, h / 2, QColor(220, 40, 40));
    // Subtracting w / 2 instead of reusing it covers odd sizes: a width of 5 splits into 2 and 3.
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(40, 180, 60));
    painter.fillRect(0, h / 2, w / 2, h - h / 2, QColor(40, 70, 220));
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    // Six degrees a frame: the wheel repeats after 60 frames.
    QConicalGradient wheel(QPointF(w / 2.0, h / 2.0), (index * 6) % 360);
    // The last stop wraps to hue 0, like the first, so the wheel has no seam.
    for (int i = 0; i <= 6; ++i)
        wheel.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 200, 240));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wheel);
    const double radius = std::min(w, h) / 6.0;
    painter.drawEllipse(QPointF(w / 2.0, h / 2.0), radius, radius);
    return image;
}

}  // namespace vorla
