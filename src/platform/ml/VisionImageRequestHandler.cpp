/*
 * Wraps a model for image requests and performs those requests on the calling thread. create()
 * accepts only a model whose description has a usable image size. perform() then brings the image
 * to that size, feeds it under the recorded input name, stores the outputs in the request and
 * calls its completion handler.
 */
#include "platform/ml/VisionImageRequestHandler.h"

#include "platform/ml/VisionCoreMLModel.h"

#include <QPainter>

namespace vorla {

std::shared_ptr<VisionCoreMLModel> VisionCoreMLModel::create(std::shared_ptr<MLModel> model,
                                                             QString* error) {
    if (!model) {
        if (error)
            *error = QStringLiteral("no model");
        return nullptr;
    }
    MLModelDescription description = model->modelDescription();
    if (description.inputImageSize.isEmpty()) {
        if (error)
            *error = QStringLiteral("the model takes no image");
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_shared, hence the plain new.
    return std::shared_ptr<VisionCoreMLModel>(
        new VisionCoreMLModel(std::move(model), std::move(description)));
}

QImage VisionImageRequestHandler::scaledForModel(const QImage& image, QSize size,
                                                 VisionImageCropAndScaleOption option) {
    // Smooth scaling is bilinear when enlarging and averages when reducing.
    switch (option) {
        case VisionImageCropAndScaleOption::ScaleFill:
            return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        case VisionImageCropAndScaleOption::CenterCrop: {
            const QImage scaled =
                image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // Cuts the middle out of an image that covers the target: 4032 x 3024 for 224 x 224
            // scales to about 298 x 224, so the cut starts at x = 37, y = 0.
            return scaled.copy((scaled.width() - size.width()) / 2,
                               (scaled.height() - size.height()) / 2, size.width(), size.height());
        }
        case VisionImageCropAndScaleOption::ScaleFit: {
            // The whole image fits inside the target: 4032 x 3024 for 224 x 224 becomes 224 x 168,
            // drawn at y = 28 between two black bars.
            const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QImage canvas(size, QImage::Format_RGB888);
            canvas.fill(Qt::black);
            QPainter painter(&canvas);
            painter.drawImage((size.width() - scaled.width()) / 2,
                              (size.height() - scaled.height()) / 2, scaled);
            return canvas;
        }
    }
    return {};
}

bool VisionImageRequestHandler::perform(VisionCoreMLRequest& request, QString* error) {
    // Cleared first, so a request performed again does not keep earlier results when this run
    // fails.
    request.results_.clear();
    QString reason;
    if (image_.isNull()) {
        reason = QStringLiteral("the image is empty");
    } else {
        const MLModelDescription& description = request.model_->description();
        const QImage input =
            scaledForModel(image_, description.inputImageSize, request.imageCropAndScaleOption);
        const MLDictionaryFeatureProvider provider({{description.inputName, input}});
        const auto outputs = request.model_->model().prediction(provider, &reason);
        if (outputs) {
            for (const QString& name : outputs->featureNames()) {
                request.results_.push_back({name, *outputs->featureValue(name)});
            }
        }
    }
    // Called on success and on failure alike, after the results are filled in, so the handler can
    // read them from the request.
    if (request.completion_)
        request.completion_(request, reason);
    if (!reason.isEmpty() && error)
        *error = reason;
    // The reason alone decides the outcome: empty means success.
    return reason.isEmpty();
}

}  // namespace vorla
