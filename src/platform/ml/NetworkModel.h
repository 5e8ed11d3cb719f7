#pragma once
// MLModel over a NetworkRunner: the image input "input__0" is converted to
// RGB values in 0..1 (value / 255) in the network's NHWC layout, and every
// named output of the network becomes a multi-array output. Threads: as
// MLModel.

#include "platform/ml/MLModel.h"
#include "platform/ml/NetworkRunner.h"

namespace vorla {

class NetworkModel : public MLModel {
  public:
    explicit NetworkModel(std::unique_ptr<NetworkRunner> runner);

    MLModelDescription modelDescription() const override;
    std::unique_ptr<MLFeatureProvider> prediction(const MLFeatureProvider& input,
                                                  QString* error) override;

  private:
    std::unique_ptr<NetworkRunner> runner_;
};

}  // namespace vorla
