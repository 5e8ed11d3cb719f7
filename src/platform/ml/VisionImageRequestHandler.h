#pragma once
// Performs requests on one image, synchronously on the calling thread.

#include "platform/ml/VisionCoreMLRequest.h"

#include <QImage>

namespace vorla {

class VisionImageRequestHandler {
  public:
    explicit VisionImageRequestHandler(QImage image) : image_(std::move(image)) {}

    // Brings the image to each request's model input (its crop-and-scale
    // option), runs the model and calls the request's completion handler
    // before returning. False with the reason in `error` when the image is
    // empty or a model fails; the failed request's handler is still called.
    bool perform(VisionCoreMLRequest& request, QString* error);

    // `image` at `size` as `option` describes (public for tools that must
    // prepare images exactly as a request does).
    static QImage scaledForModel(const QImage& image, QSize size,
                                 VisionImageCropAndScaleOption option);

  private:
    QImage image_;
};

}  // namespace vorla
