/*
 * Wraps a loaded model in typed input and output objects. The input hands its image to the model
 * under one fixed feature name, and the output looks the pool up by name in the provider that the
 * prediction returned. Failures pass to the caller as an empty optional.
 */
#include "features/MobileNet.h"

#include "platform/system/FileLocations.h"

namespace vorla {

namespace {
const QString kInputName = QStringLiteral("input__0");
const QString kPoolName = QStringLiteral("MobilenetV2__Logits__AvgPool__0");
}  // namespace

QStringList MobileNetInput::featureNames() const {
    return {kInputName};
}

std::optional<MLFeatureValue> MobileNetInput::featureValue(const QString& name) const {
    if (name != kInputName)
        return std::nullopt;
    return input__0;
}

// The lookup runs once and its result is kept in `pool_`, even when that is the empty array for a
// missing or differently typed value. The returned reference points into this object, so it must
// not outlive it.
const MLMultiArray& MobileNetOutput::MobilenetV2__Logits__AvgPool__0() {
    if (!pool_) {
        const auto value = provider->featureValue(kPoolName);
        const auto* array = value ? std::get_if<MLMultiArray>(&*value) : nullptr;
        pool_ = array ? *array : MLMultiArray{};
    }
    return *pool_;
}

QString MobileNet::modelURL() {
    return FileLocations::resourcePath(QStringLiteral("MobileNet"));
}

std::optional<MobileNet> MobileNet::load(size_t threads, QString* error) {
    auto model = MLModel::contentsOf(modelURL(), threads, error);
    if (!model)
        return std::nullopt;
    return MobileNet(std::move(model));
}

std::optional<MobileNetOutput> MobileNet::prediction(const MobileNetInput& input,
                                                     QString* error) const {
    std::shared_ptr<const MLFeatureProvider> output = model->prediction(input, error);
    if (!output)
        return std::nullopt;
    return MobileNetOutput(std::move(output));
}

}  // namespace vorla
