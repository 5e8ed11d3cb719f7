#include "features/MobileNetFeatures.h"

#include "features/MobileNet.h"
#include "platform/ml/VisionCoreMLModel.h"
#include "platform/ml/VisionCoreMLRequest.h"
#include "platform/ml/VisionImageRequestHandler.h"
#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cblas.h>

#include <array>
#include <cmath>

namespace vorla {

namespace {

constexpr int kOutputLength = 1280;
constexpr int kComponents = 64;
constexpr double kFeatureLength = 200.0;

// The program-wide classifier state (see the header's contract: steps never
// overlap, so nothing here is locked).
struct State {
    bool visionModelCreated = false;
    std::optional<std::shared_ptr<MLModel>> injectedModel;
    std::shared_ptr<VisionCoreMLModel> mobileNetVisionModel;
    std::unique_ptr<VisionCoreMLRequest> mobileNetRequest;
    std::optional<MLMultiArray> mobileNetResult;
    std::array<float, kOutputLength> mobileNetOutput{};
    std::vector<float> pcaMean = std::vector<float>(kOutputLength, 0.0f);
    std::vector<float> pcaMatrix = std::vector<float>(size_t(kComponents) * kOutputLength, 0.0f);
    int mobileNetCallCount = 0;
    double mobileNetTime = 0;
    double pcaTime = 0;
};

State& state() {
    static State s;
    return s;
}

// The pass computes one image after another, so the network gets a thread of
// its own only; more threads inside a run gain little at this size and
// compete with the decoding and the interface.
constexpr size_t kClassifierThreads = 1;

// Creates the vision model and its request once; a failure is logged once and
// leaves the classifier absent for the whole run.
VisionCoreMLModel* visionModel() {
    State& s = state();
    if (s.visionModelCreated)
        return s.mobileNetVisionModel.get();
    s.visionModelCreated = true;
    QString error;
    std::shared_ptr<MLModel> model;
    if (s.injectedModel) {
        model = *s.injectedModel;
        if (!model)
            error = QStringLiteral("no model");
    } else if (auto mobileNet = MobileNet::load(kClassifierThreads, &error)) {
        model = mobileNet->model;
    }
    if (model)
        s.mobileNetVisionModel = VisionCoreMLModel::create(model, &error);
    if (!s.mobileNetVisionModel) {
        debugLog(QStringLiteral("MobileNet classifier unavailable: %1").arg(error));
        return nullptr;
    }
    s.mobileNetRequest = std::make_unique<VisionCoreMLRequest>(
        s.mobileNetVisionModel, [](VisionCoreMLRequest& request, const QString&) {
            const auto& results = request.results();
            const MLMultiArray* array =
                results.empty() ? nullptr : std::get_if<MLMultiArray>(&results[0].featureValue);
            if (array) {
                state().mobileNetResult = *array;
            } else {
                debugLog(std::string_view("unexpected result type from VNCoreMLRequest"));
            }
        });
    return s.mobileNetVisionModel.get();
}

bool allFinite(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

}  // namespace

bool MobileNetFeatures::computeFeatures(const QImage& image, std::vector<float>& features,
                                        int start, int end) {
    QElapsedTimer timer;
    timer.start();
    State& s = state();
    if (!visionModel())
        return false;
    if (end - start < kComponents || start < 0 || size_t(start) + kComponents > features.size()) {
        return false;
    }
    if (image.isNull())
        return false;
    s.mobileNetRequest->imageCropAndScaleOption = VisionImageCropAndScaleOption::ScaleFill;

    s.mobileNetResult.reset();
    VisionImageRequestHandler handler(image);
    handler.perform(*s.mobileNetRequest, nullptr);
    if (!s.mobileNetResult || s.mobileNetResult->count() != size_t(kOutputLength))
        return false;
    std::copy(s.mobileNetResult->values.begin(), s.mobileNetResult->values.end(),
              s.mobileNetOutput.begin());
    const double t1 = timer.nsecsElapsed() / 1e9;

    // A zero or non-finite output, or a projection of length zero (as when a
    // principal-component resource did not load and its buffer stayed zero),
    // has no direction to scale to length 200: the step fails instead of
    // storing infinities or NaN as a valid vector.
    if (!allFinite(s.mobileNetOutput.data(), kOutputLength))
        return false;
    const float n = cblas_snrm2(kOutputLength, s.mobileNetOutput.data(), 1);
    if (!(n > 0) || !std::isfinite(n))
        return false;
    std::vector<float> y = s.pcaMean;
    cblas_saxpy(kOutputLength, 1.0f / n, s.mobileNetOutput.data(), 1, y.data(), 1);
    std::array<float, kComponents> p{};
    cblas_sgemv(CblasRowMajor, CblasNoTrans, kComponents, kOutputLength, 1.0f, s.pcaMatrix.data(),
                kOutputLength, y.data(), 1, 0.0f, p.data(), 1);
    const float length = cblas_snrm2(kComponents, p.data(), 1);
    if (!(length > 0) || !std::isfinite(length) || !allFinite(p.data(), kComponents)) {
        return false;
    }
    const float k = float(kFeatureLength / length);
    cblas_saxpy(kComponents, k, p.data(), 1, features.data() + start, 1);

    const double t2 = timer.nsecsElapsed() / 1e9;
    s.mobileNetTime += t1;
    s.pcaTime += t2 - t1;
    s.mobileNetCallCount += 1;
    return true;
}

std::optional<std::vector<float>> MobileNetFeatures::loadFloatArray(const QString& name,
                                                                    int expectedCount) {
    QFile file(FileLocations::resourcePath(name + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() != expectedCount)
        return std::nullopt;
    std::vector<float> values;
    values.reserve(size_t(array.size()));
    for (const QJsonValue& value : array) {
        if (!value.isDouble())
            return std::nullopt;
        values.push_back(float(value.toDouble()));
    }
    return values;
}

void MobileNetFeatures::loadPrincipalComponentResources() {
    State& s = state();
    // A resource that does not load leaves its zero buffer, which makes every
    // feature step fail; saying so once here tells why.
    const auto load = [](const QString& name, int count, std::vector<float>& buffer) {
        if (auto values = loadFloatArray(name, count)) {
            buffer = std::move(*values);
        } else {
            debugLog(QStringLiteral("resource %1.json is missing or not %2 numbers; the classifier "
                                    "features cannot be computed")
                         .arg(name)
                         .arg(count));
        }
    };
    load(QStringLiteral("negativeMeanMobile"), kOutputLength, s.pcaMean);
    load(QStringLiteral("pcaMobile"), kComponents * kOutputLength, s.pcaMatrix);
}

int MobileNetFeatures::mobileNetCallCount() {
    return state().mobileNetCallCount;
}

double MobileNetFeatures::mobileNetTime() {
    return state().mobileNetTime;
}

double MobileNetFeatures::pcaTime() {
    return state().pcaTime;
}

void MobileNetFeatures::useModel(std::shared_ptr<MLModel> model) {
    resetState();
    state().injectedModel = std::move(model);
}

void MobileNetFeatures::resetState() {
    state() = State();
}

}  // namespace vorla
