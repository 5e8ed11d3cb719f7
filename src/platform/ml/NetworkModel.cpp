/*
 * Loads a network file into a model and turns an image into named float arrays. contentsOf() gets
 * a parsed network, shared with concurrent callers, and builds a runner that the model then owns.
 * prediction() writes the scaled pixels straight into the runner's input buffer, runs it and
 * copies the outputs out. Since that buffer belongs to the model, two predictions on one model
 * must not overlap.
 */
#include "platform/ml/NetworkModel.h"

#include <mutex>

namespace vorla {

namespace {

const QString kInputName = QStringLiteral("input__0");

// Models made at the same time from one file share one reading of it: the
// feature pass makes one for every core at once, and each reading held the
// file and its weights (twice 9 MB for MobileNetV2) until its runner was
// built. The reading goes when the last model made from it is built.
std::shared_ptr<const NetworkDescription> readShared(const QString& path, QString* error) {
    static std::mutex mutex;
    static QString readPath;
    static std::weak_ptr<const NetworkDescription> reading;
    // Held through the read itself, so callers arriving meanwhile wait and then find the finished
    // network instead of reading the file again.
    std::lock_guard lock(mutex);
    // Only the latest path is remembered, and its network only weakly: once the last user is gone,
    // lock() gives null and the file is read afresh. A failed read stores nothing, so the next
    // caller tries again.
    if (path == readPath) {
        if (auto network = reading.lock())
            return network;
    }
    auto network = readNetworkFile(path, error);
    if (!network)
        return nullptr;
    auto shared = std::make_shared<const NetworkDescription>(std::move(*network));
    readPath = path;
    reading = shared;
    return shared;
}

}  // namespace

std::shared_ptr<MLModel> MLModel::contentsOf(const QString& path, size_t threads, QString* error) {
    const auto network = readShared(path, error);
    if (!network)
        return nullptr;
    if (network->layers[0].shape.channels != 3) {
        if (error)
            *error = QStringLiteral("the network does not take an RGB image");
        return nullptr;
    }
    auto runner = NetworkRunner::create(*network, threads, error);
    if (!runner)
        return nullptr;
    return std::make_shared<NetworkModel>(std::move(runner));
}

NetworkModel::NetworkModel(std::unique_ptr<NetworkRunner> runner) : runner_(std::move(runner)) {}

MLModelDescription NetworkModel::modelDescription() const {
    const NetworkShape shape = runner_->inputShape();
    return {kInputName, QSize(int(shape.width), int(shape.height)), runner_->outputNames()};
}

std::unique_ptr<MLFeatureProvider> NetworkModel::prediction(const MLFeatureProvider& input,
                                                            QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::unique_ptr<MLFeatureProvider>();
    };
    const auto value = input.featureValue(kInputName);
    const QImage* image = value ? std::get_if<QImage>(&*value) : nullptr;
    const NetworkShape shape = runner_->inputShape();
    if (!image || image->isNull())
        return fail(QStringLiteral("no image for %1").arg(kInputName));
    // The loop below writes width * height * 3 floats without checking a bound, so the size has to
    // match the input buffer exactly.
    if (image->width() != int(shape.width) || image->height() != int(shape.height)) {
        return fail(QStringLiteral("the image is %1 x %2, the model takes %3 x %4")
                        .arg(image->width())
                        .arg(image->height())
                        .arg(shape.width)
                        .arg(shape.height));
    }
    const QImage rgb = image->convertToFormat(QImage::Format_RGB888);
    float* out = runner_->input().data();
    for (int y = 0; y < rgb.height(); ++y) {
        // Fetched line by line because QImage pads its rows to four bytes: a width of 225 has 675
        // colour bytes in a line of 676.
        const uchar* line = rgb.constScanLine(y);
        for (int i = 0; i < rgb.width() * 3; ++i)
            *out++ = line[i] / 255.0f;
    }
    if (!runner_->run())
        return fail(QStringLiteral("the network failed"));
    std::map<QString, MLFeatureValue> outputs;
    for (const QString& name : runner_->outputNames()) {
        // Has a value here, as the name comes from the runner itself. It is a copy, so the result
        // outlasts the next run.
        auto values = runner_->output(name);
        MLMultiArray array;
        array.shape = {values->size()};
        array.values = std::move(*values);
        outputs.emplace(name, std::move(array));
    }
    return std::make_unique<MLDictionaryFeatureProvider>(std::move(outputs));
}

}  // namespace vorla
