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
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace vorla {

namespace {

constexpr int kOutputLength = 1280;
constexpr int kComponents = 64;
constexpr double kFeatureLength = 200.0;

// One network with its request and buffers: a step holds one for itself, so
// steps of different images run at once, each on a network of its own.
struct Classifier {
    Classifier();
    ~Classifier();
    Classifier(const Classifier&) = delete;
    Classifier& operator=(const Classifier&) = delete;
    std::shared_ptr<VisionCoreMLModel> visionModel;
    std::unique_ptr<VisionCoreMLRequest> request;
    std::optional<MLMultiArray> result;
    std::array<float, kOutputLength> output{};
};

std::atomic<std::size_t> classifierCount{0};

Classifier::Classifier() {
    ++classifierCount;
}

Classifier::~Classifier() {
    --classifierCount;
}

// The program-wide classifier state (see the header's contract).
struct State {
    std::mutex mutex;
    std::condition_variable returned;
    // Whether the first network was tried; when it failed the classifier is
    // absent for the whole run. Guarded by mutex.
    bool firstCreated = false;
    bool available = false;
    std::optional<std::shared_ptr<MLModel>> injectedModel;  // guarded by mutex
    // The networks no step holds; guarded by mutex. There are never more
    // networks than steps that ran at once.
    std::vector<std::unique_ptr<Classifier>> idle;
    // Loaded by the first step (or loadPrincipalComponentResources) under
    // resourcesMutex, then only read; resourcesTried says whether a load ran,
    // whether or not it found them.
    std::mutex resourcesMutex;
    bool resourcesTried = false;
    std::vector<float> pcaMean = std::vector<float>(kOutputLength, 0.0f);
    std::vector<float> pcaMatrix = std::vector<float>(size_t(kComponents) * kOutputLength, 0.0f);
    // Guarded by mutex.
    int mobileNetCallCount = 0;
    double mobileNetTime = 0;
    double pcaTime = 0;
};

State& state() {
    static State s;
    return s;
}

// Parallel steps come from the feature pass's workers, one core each, so a
// network gets one thread: more threads inside a run gain little at this size
// and would only compete with the other workers and the interface.
constexpr size_t kClassifierThreads = 1;

// A network from the injected model or the resource; none with the reason in
// `error`.
std::unique_ptr<Classifier> makeClassifier(const std::optional<std::shared_ptr<MLModel>>& injected,
                                           QString* error) {
    std::shared_ptr<MLModel> model;
    if (injected) {
        model = *injected;
        if (!model)
            *error = QStringLiteral("no model");
    } else if (auto mobileNet = MobileNet::load(kClassifierThreads, error)) {
        model = mobileNet->model;
    }
    if (!model)
        return nullptr;
    auto classifier = std::make_unique<Classifier>();
    classifier->visionModel = VisionCoreMLModel::create(model, error);
    if (!classifier->visionModel)
        return nullptr;
    Classifier* target = classifier.get();
    classifier->request = std::make_unique<VisionCoreMLRequest>(
        classifier->visionModel, [target](VisionCoreMLRequest& request, const QString&) {
            const auto& results = request.results();
            const MLMultiArray* array =
                results.empty() ? nullptr : std::get_if<MLMultiArray>(&results[0].featureValue);
            if (array) {
                target->result = *array;
            } else {
                debugLog(std::string_view("unexpected result type from VNCoreMLRequest"));
            }
        });
    return classifier;
}

// A network for one step, held until the step gives it back; none when the
// classifier is absent.
std::unique_ptr<Classifier> takeClassifier() {
    State& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.firstCreated) {
        // The first network decides, once, whether there is a classifier;
        // steps that arrive meanwhile wait for that decision.
        s.firstCreated = true;
        QString error;
        auto classifier = makeClassifier(s.injectedModel, &error);
        if (!classifier) {
            debugLog(QStringLiteral("MobileNet classifier unavailable: %1").arg(error));
            return nullptr;
        }
        s.available = true;
        return classifier;
    }
    for (;;) {
        if (!s.available)
            return nullptr;
        if (!s.idle.empty()) {
            auto classifier = std::move(s.idle.back());
            s.idle.pop_back();
            return classifier;
        }
        // An injected model is one object and runs one prediction at a time.
        if (!s.injectedModel) {
            lock.unlock();
            // Loading takes a while; other steps go on meanwhile.
            QString error;
            auto classifier = makeClassifier(std::nullopt, &error);
            lock.lock();
            if (classifier)
                return classifier;
            debugLog(QStringLiteral("another MobileNet classifier unavailable: %1").arg(error));
        }
        s.returned.wait(lock, [&] { return !s.idle.empty(); });
    }
}

void giveBack(std::unique_ptr<Classifier> classifier) {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.idle.push_back(std::move(classifier));
    }
    s.returned.notify_one();
}

bool allFinite(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

// Fills the two buffers from their resources; a resource that does not load
// leaves its zero buffer, which makes every feature step fail: saying so
// once here tells why. Called with resourcesMutex held.
void loadResources(State& s) {
    const auto load = [](const QString& name, int count, std::vector<float>& buffer) {
        if (auto values = MobileNetFeatures::loadFloatArray(name, count)) {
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
    s.resourcesTried = true;
}

// The first step loads the buffers: a start whose photos all have their
// vectors never needs them, and parsing them (1.2 MB of numbers) took part of
// every start.
void loadResourcesOnce(State& s) {
    std::lock_guard lock(s.resourcesMutex);
    if (!s.resourcesTried)
        loadResources(s);
}

}  // namespace

bool MobileNetFeatures::computeFeatures(const QImage& image, std::vector<float>& features,
                                        int start, int end) {
    QElapsedTimer timer;
    timer.start();
    State& s = state();
    if (end - start < kComponents || start < 0 || size_t(start) + kComponents > features.size()) {
        return false;
    }
    if (image.isNull())
        return false;
    loadResourcesOnce(s);
    std::unique_ptr<Classifier> classifier = takeClassifier();
    if (!classifier)
        return false;
    Classifier& c = *classifier;
    c.request->imageCropAndScaleOption = VisionImageCropAndScaleOption::ScaleFill;

    c.result.reset();
    VisionImageRequestHandler handler(image);
    handler.perform(*c.request, nullptr);
    const bool usable = c.result && c.result->count() == size_t(kOutputLength);
    if (usable)
        std::copy(c.result->values.begin(), c.result->values.end(), c.output.begin());
    // The rest reads only this step's copy and the loaded buffers.
    const std::array<float, kOutputLength> output = c.output;
    giveBack(std::move(classifier));
    if (!usable)
        return false;
    const double t1 = timer.nsecsElapsed() / 1e9;

    // A zero or non-finite output, or a projection of length zero (as when a
    // principal-component resource did not load and its buffer stayed zero),
    // has no direction to scale to length 200: the step fails instead of
    // storing infinities or NaN as a valid vector.
    if (!allFinite(output.data(), kOutputLength))
        return false;
    const float n = cblas_snrm2(kOutputLength, output.data(), 1);
    if (!(n > 0) || !std::isfinite(n))
        return false;
    std::vector<float> y = s.pcaMean;
    cblas_saxpy(kOutputLength, 1.0f / n, output.data(), 1, y.data(), 1);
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
    std::lock_guard lock(s.mutex);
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
    std::lock_guard lock(s.resourcesMutex);
    loadResources(s);
}

int MobileNetFeatures::mobileNetCallCount() {
    std::lock_guard lock(state().mutex);
    return state().mobileNetCallCount;
}

double MobileNetFeatures::mobileNetTime() {
    std::lock_guard lock(state().mutex);
    return state().mobileNetTime;
}

double MobileNetFeatures::pcaTime() {
    std::lock_guard lock(state().mutex);
    return state().pcaTime;
}

void MobileNetFeatures::useModel(std::shared_ptr<MLModel> model) {
    resetState();
    std::lock_guard lock(state().mutex);
    state().injectedModel = std::move(model);
}

void MobileNetFeatures::releaseNetworks() {
    State& s = state();
    std::vector<std::unique_ptr<Classifier>> idle;
    {
        std::lock_guard lock(s.mutex);
        idle.swap(s.idle);
        // The next step decides afresh, as the first did, and makes the
        // network it needs.
        s.firstCreated = false;
        s.available = false;
    }
}

std::size_t MobileNetFeatures::networkCount() {
    return classifierCount;
}

void MobileNetFeatures::resetState() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.firstCreated = false;
    s.available = false;
    s.injectedModel.reset();
    s.idle.clear();
    {
        std::lock_guard resources(s.resourcesMutex);
        s.resourcesTried = false;
        s.pcaMean.assign(kOutputLength, 0.0f);
        s.pcaMatrix.assign(size_t(kComponents) * kOutputLength, 0.0f);
    }
    s.mobileNetCallCount = 0;
    s.mobileNetTime = 0;
    s.pcaTime = 0;
}

}  // namespace vorla
