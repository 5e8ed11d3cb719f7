/*
 * Checks how an image is cropped and scaled on its way into a model, and how a request reports its
 * outcome. A handler holding one image performs a request whose model is a stub; the stub keeps
 * the image it receives, and the test compares single pixels of it with the colour bands of the
 * source. The test and the wrapped model share the stub, so the kept image can be read once
 * perform has returned. A second test gives an empty image and expects the same error at the
 * caller and at the completion block.
 */
#include "platform/ml/VisionImageRequestHandler.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// Keeps the image it was given and answers with its width as one value.
class RecordingModel : public MLModel {
  public:
    MLModelDescription modelDescription() const override {
        return {QStringLiteral("image"), QSize(100, 100), {QStringLiteral("width")}};
    }
    std::unique_ptr<MLFeatureProvider> prediction(const MLFeatureProvider& input,
                                                  QString*) override {
        // The name has to match the input named in modelDescription, and the value has to be a
        // QImage: std::get throws on another type.
        image = std::get<QImage>(*input.featureValue(QStringLiteral("image")));
        return std::make_unique<MLDictionaryFeatureProvider>(std::map<QString, MLFeatureValue>{
            {QStringLiteral("width"), MLMultiArray{{1}, {float(image.width())}}}});
    }
    QImage image;
};

// 200 x 100: a green quarter, a red and a blue quarter, a yellow quarter.
QImage bands() {
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    const QColor colors[] = {Qt::green, Qt::red, Qt::blue, Qt::yellow};
    // Band i covers x from i * 50 to i * 50 + 49, so red is 50 to 99 and blue is 100 to 149.
    for (int i = 0; i < 4; ++i)
        painter.fillRect(i * 50, 0, 50, 100, colors[i]);
    return image;
}

TEST(VisionImageRequestHandlerTest, CropAndScaleOptionsShapeTheModelInput) {
    struct Case {
        VisionImageCropAndScaleOption option;
        QPoint at;
        QColor expected;
    };
    // ScaleFill halves x, so x 10 shows source x 20, green, and x 90 shows 180, yellow. CenterCrop
    // keeps source x 50 to 149 unscaled, so x 10 is 60, red, and x 90 is 140, blue. ScaleFit
    // halves both sides to 100 x 50 and leaves 25 black rows above and below, so y 10 lies in the
    // upper bar.
    const std::vector<Case> cases = {
        // Stretched: all four bands, full height.
        {VisionImageCropAndScaleOption::ScaleFill, {10, 5}, Qt::green},
        {VisionImageCropAndScaleOption::ScaleFill, {90, 95}, Qt::yellow},
        // The middle square: only the red and blue bands.
        {VisionImageCropAndScaleOption::CenterCrop, {10, 50}, Qt::red},
        {VisionImageCropAndScaleOption::CenterCrop, {90, 50}, Qt::blue},
        // Letterboxed: black above and below.
        {VisionImageCropAndScaleOption::ScaleFit, {50, 10}, Qt::black},
        {VisionImageCropAndScaleOption::ScaleFit, {10, 50}, Qt::green},
    };
    auto model = std::make_shared<RecordingModel>();
    auto visionModel = VisionCoreMLModel::create(model, nullptr);
    ASSERT_TRUE(visionModel);
    for (const Case& c : cases) {
        int completions = 0;
        VisionCoreMLRequest request(visionModel, [&](VisionCoreMLRequest& r, const QString& error) {
            ++completions;
            EXPECT_TRUE(error.isEmpty());
            ASSERT_EQ(r.results().size(), 1u);
            EXPECT_EQ(r.results()[0].featureName, "width");
        });
        request.imageCropAndScaleOption = c.option;
        VisionImageRequestHandler handler(bands());
        ASSERT_TRUE(handler.perform(request, nullptr));
        // Read straight after perform, so the completion has to run before perform returns, and
        // once.
        EXPECT_EQ(completions, 1);
        ASSERT_EQ(model->image.size(), QSize(100, 100));
        const QColor got = model->image.pixelColor(c.at);
        // The tolerance of 8 allows for smoothing while scaling; the points keep clear of the band
        // edges.
        EXPECT_NEAR(got.red(), c.expected.red(), 8) << int(c.option) << " at " << c.at.x();
        EXPECT_NEAR(got.green(), c.expected.green(), 8) << int(c.option) << " at " << c.at.x();
        EXPECT_NEAR(got.blue(), c.expected.blue(), 8) << int(c.option) << " at " << c.at.x();
    }
}

TEST(VisionImageRequestHandlerTest, EmptyImageFailsAndStillCompletes) {
    auto visionModel = VisionCoreMLModel::create(std::make_shared<RecordingModel>(), nullptr);
    QString reported;
    VisionCoreMLRequest request(
        visionModel, [&](VisionCoreMLRequest&, const QString& error) { reported = error; });
    VisionImageRequestHandler handler{QImage()};
    QString error;
    EXPECT_FALSE(handler.perform(request, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(reported, error);
    EXPECT_TRUE(request.results().empty());
    EXPECT_FALSE(VisionCoreMLModel::create(nullptr, &error));
}

}  // namespace
}  // namespace vorla
