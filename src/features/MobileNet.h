#pragma once
// The classifier model: MobileNetV2 with the image input "input__0" and the
// 1280-value global average pool "MobilenetV2__Logits__AvgPool__0" as output,
// loaded from the program's resource "MobileNet". MobileNetInput and
// MobileNetOutput are its typed feature providers for direct predictions; the
// feature step drives the model through an image request instead.
// Threads: as MLModel (one prediction at a time).

#include "platform/ml/MLFeatureProvider.h"
#include "platform/ml/MLModel.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace vorla {

class MobileNetInput : public MLFeatureProvider {
  public:
    explicit MobileNetInput(QImage image) : input__0(std::move(image)) {}

    // The image at the model's input size (224 x 224).
    QImage input__0;

    QStringList featureNames() const override;
    std::optional<MLFeatureValue> featureValue(const QString& name) const override;
};

class MobileNetOutput : public MLFeatureProvider {
  public:
    explicit MobileNetOutput(std::shared_ptr<const MLFeatureProvider> provider)
        : provider(std::move(provider)) {}

    std::shared_ptr<const MLFeatureProvider> provider;

    // The pool, taken from the provider on first access; empty when the
    // provider has no such multi-array.
    const MLMultiArray& MobilenetV2__Logits__AvgPool__0();

    QStringList featureNames() const override { return provider->featureNames(); }
    std::optional<MLFeatureValue> featureValue(const QString& name) const override {
        return provider->featureValue(name);
    }

  private:
    std::optional<MLMultiArray> pool_;
};

class MobileNet {
  public:
    explicit MobileNet(std::shared_ptr<MLModel> model) : model(std::move(model)) {}

    // The resource "MobileNet" in the program's resource folder.
    static QString modelURL();
    // The classifier from modelURL(), run on `threads` threads inside each
    // prediction; none with the reason in `error`.
    static std::optional<MobileNet> load(size_t threads, QString* error);

    std::shared_ptr<MLModel> model;

    std::optional<MobileNetOutput> prediction(const MobileNetInput& input, QString* error) const;
};

}  // namespace vorla
