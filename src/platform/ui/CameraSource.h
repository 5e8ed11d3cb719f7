#pragma once
// Where the image picker's pictures come from: a camera that, once started,
// sends viewfinder frames and, asked to capture, one still at the camera's
// full resolution. `failed` carries a message for people; after it the
// source sends nothing more until started again.
//
// - QtCameraSource (UIImagePickerController.cpp): the machine's default
//   video input through Qt Multimedia.
// - FakeCameraSource: generated frames, for tests and the gallery; it can be
//   made to fail at start or at capture.
//
// Main thread only.

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

namespace vorla {

class CameraSource : public QObject {
    Q_OBJECT

  public:
    ~CameraSource() override = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void capture() = 0;

  signals:
    void frame(const QImage& frame);
    void captured(const QImage& image);
    void failed(const QString& message);
};

class FakeCameraSource : public CameraSource {
  public:
    enum class Failure { none, atStart, atCapture };
    explicit FakeCameraSource(QSize size = QSize(640, 480), Failure failure = Failure::none);

    void start() override;
    void stop() override;
    void capture() override;
    bool isRunning() const { return timer_.isActive(); }
    // The picture of frame `index`: a colour wheel that turns with the index
    // over four quadrants of fixed colours, so orientation stays visible.
    static QImage picture(QSize size, int index);

  private:
    QSize size_;
    Failure failure_;
    QTimer timer_;
    int index_ = 0;
};

}  // namespace vorla
