#pragma once
// A request that runs a wrapped model on an image and hands its outputs, one
// feature-value observation per output, to a completion handler. The handler
// runs on the thread that performs the request, during the perform call.
// A request is performed by one handler at a time.

#include "platform/ml/VisionCoreMLModel.h"

#include <functional>
#include <memory>
#include <vector>

namespace vorla {

// How an image is brought to the model's input size: scale-fill stretches the
// whole image, centre-crop scales the shorter side and cuts the middle,
// scale-fit scales the longer side and fills the rest with black.
enum class VisionImageCropAndScaleOption { CenterCrop, ScaleFit, ScaleFill };

struct VisionCoreMLFeatureValueObservation {
    QString featureName;
    MLFeatureValue featureValue;
};

class VisionCoreMLRequest {
  public:
    // `error` is empty on success; the results are empty on failure.
    using CompletionHandler =
        std::function<void(VisionCoreMLRequest& request, const QString& error)>;

    VisionCoreMLRequest(std::shared_ptr<VisionCoreMLModel> model, CompletionHandler completion)
        : model_(std::move(model)), completion_(std::move(completion)) {}

    VisionImageCropAndScaleOption imageCropAndScaleOption =
        VisionImageCropAndScaleOption::CenterCrop;

    const std::vector<VisionCoreMLFeatureValueObservation>& results() const { return results_; }
    const VisionCoreMLModel& model() const { return *model_; }

  private:
    friend class VisionImageRequestHandler;
    std::shared_ptr<VisionCoreMLModel> model_;
    CompletionHandler completion_;
    std::vector<VisionCoreMLFeatureValueObservation> results_;
};

}  // namespace vorla
