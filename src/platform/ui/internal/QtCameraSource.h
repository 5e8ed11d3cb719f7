#pragma once
// The machine's default video input as a camera source (Qt Multimedia): the
// viewfinder through a video sink, stills through an image capture. A camera
// that is busy, removed or refuses to start reports `failed`. Main thread
// only.

#include "platform/ui/CameraSource.h"

#include <memory>

namespace vorla::internal {

class QtCameraSource : public CameraSource {
  public:
    QtCameraSource();
    ~QtCameraSource() override;

    void start() override;
    void stop() override;
    void capture() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorla::internal
