/*
 * Joins a capture session to a camera, a video sink and a still capture, and turns their Qt
 * signals into `frame`, `captured` and `failed`. Session, sink and capture live as long as the
 * object, while the camera is made by `start` and destroyed by `stop`. A camera error or removal
 * stops the source before `failed` goes out; a failed still leaves the camera running.
 */
#include "platform/ui/internal/QtCameraSource.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/Localization.h"
#include "platform/ui/internal/MediaBackend.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace vorla::internal {

struct QtCameraSource::Impl {
    std::unique_ptr<QCamera> camera;
    QMediaCaptureSession session;
    QImageCapture imageCapture;
    QVideoSink sink;
    // True before the first start and after each stop; frames arriving then are dropped.
    bool stopped = true;
};

QtCameraSource::QtCameraSource() : impl_(std::make_unique<Impl>()) {
    chooseMediaBackend();
    impl_->session.setImageCapture(&impl_->imageCapture);
    impl_->session.setVideoSink(&impl_->sink);
    connect(&impl_->sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& video) {
        if (!impl_->stopped && video.isValid())
            emit frame(video.toImage());
    });
    connect(&impl_->imageCapture, &QImageCapture::imageCaptured, this,
            [this](int, const QImage& image) { emit captured(image); });
    connect(&impl_->imageCapture, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString& text) {
                // The backend's own text goes to the log only; listeners get a localized message.
                debugLog(QStringLiteral("QtCameraSource: capture: %1").arg(text));
                emit failed(NSLocalizedString(QStringLiteral("The photo could not be taken.")));
            });
}

QtCameraSource::~QtCameraSource() {
    stop();
}

void QtCameraSource::start() {
    // Looked up at every start, so a camera plugged in after a failed start is found by the next
    // one.
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        // Queued, so `failed` reaches the caller after `start` has returned.
        QMetaObject::invokeMethod(
            this,
            [this] { emit failed(NSLocalizedString(QStringLiteral("No camera is available."))); },
            Qt::QueuedConnection);
        return;
    }
    impl_->camera = std::make_unique<QCamera>(device);
    connect(impl_->camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error error, const QString& text) {
                if (error == QCamera::NoError)
                    return;
                debugLog(QStringLiteral("QtCameraSource: camera: %1").arg(text));
                stop();
                emit failed(NSLocalizedString(QStringLiteral("The camera could not be started.")));
            });
    // A camera unplugged while in use.
    connect(impl_->camera.get(), &QCamera::cameraDeviceChanged, this, [this] {
        if (impl_->camera && impl_->camera->cameraDevice().isNull()) {
            stop();
            emit failed(NSLocalizedString(QStringLiteral("No camera is available.")));
        }
    });
    impl_->session.setCamera(impl_->camera.get());
    // Cleared before the camera starts, or early frames could be dropped.
    impl_->stopped = false;
    impl_->camera->start();
}

// Can be called repeatedly: without a camera it only sets the flag.
void QtCameraSource::stop() {
    impl_->stopped = true;
    if (!impl_->camera)
        return;
    impl_->camera->stop();
    // The session lets go of the camera before it is destroyed.
    impl_->session.setCamera(nullptr);
    impl_->camera.reset();
}

void QtCameraSource::capture() {
    // Also the path taken when no camera has been started; here `failed` is emitted before the
    // call returns.
    if (!impl_->imageCapture.isReadyForCapture()) {
        emit failed(NSLocalizedString(QStringLiteral("The photo could not be taken.")));
        return;
    }
    impl_->imageCapture.capture();
}

}  // namespace vorla::internal
