#pragma once
// A model wrapped for image requests: its image input's name and size are
// what a request scales each image to. Shared by the requests made on it;
// the model's own threading contract holds.

#include "platform/ml/MLModel.h"

#include <memory>

namespace vorla {

class VisionCoreMLModel {
  public:
    // The wrapper, or none with the reason in `error` when the model takes no
    // image of a usable size.
    static std::shared_ptr<VisionCoreMLModel> create(std::shared_ptr<MLModel> model,
                                                     QString* error);

    MLModel& model() const { return *model_; }
    const MLModelDescription& description() const { return description_; }

  private:
    VisionCoreMLModel(std::shared_ptr<MLModel> model, MLModelDescription description)
        : model_(std::move(model)), description_(std::move(description)) {}
    std::shared_ptr<MLModel> model_;
    MLModelDescription description_;
};

}  // namespace vorla
