#pragma once
// A widget that shows the last frame it was given, aspect fit on black: the
// player's picture and the camera's viewfinder. Main thread only.

#include <QImage>
#include <QWidget>

namespace vorla::internal {

class VideoFrameView : public QWidget {
  public:
    explicit VideoFrameView(QWidget* parent = nullptr);
    void setFrame(const QImage& frame);
    const QImage& frame() const { return frame_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage frame_;
};

}  // namespace vorla::internal
