// The image record's feature computation against the real image manager on
// generated image files, with a stand-in classifier step.

#include "features/FeatureGenerator.h"
#include "features/FeatureVector.h"
#include "model/AppDelegate.h"
#include "model/ImageInfo.h"
#include "platform/imagemanager/FakeRemoteOriginalsProvider.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/system/DebugLog.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"

namespace vorla {
namespace {

// The pixel size is what the caller states and is not read from the file, so a test can give sizes
// that do not match the picture, or name a file that does not exist. The identifier starts with
// the file name, which lets the log test find its images by name.
PHAsset fileAsset(const QString& path, qint64 width, qint64 height) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = QFileInfo(path).fileName() + "/L0/001";
    data->mediaType = PHAssetMediaType::image;
    data->filePath = path;
    data->pixelWidth = width;
    data->pixelHeight = height;
    return PHAsset(data);
}

// A failed save is reported here, and the path is returned all the same. JPEG is lossy, so the
// tests compare colours against a threshold and not for equality.
QString writeImage(const QTemporaryDir& dir, const char* name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "JPEG"));
    return path;
}

// Stands in for the neural network by writing 1.5 into the range it is given, start included and
// end not. The other entries, such as the mean colour, come from the generator itself and can be
// checked against the picture.
FeatureGenerator generatorWithClassifier() {
    return FeatureGenerator([](const QImage&, std::vector<float>& features, int start, int end) {
        for (int i = start; i < end; ++i)
            features[i] = 1.5f;
        return true;
    });
}

// Each test gets a new fixture object, so the error flag and the delegate's mark for missing
// vectors start afresh. Within one test they are shared by all the images it computes.
class ImageInfoFeatures : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    AppDelegate delegate;
    FeatureGenerator generator = generatorWithClassifier();
    std::atomic<bool> requestError{false};

    // The opportunistic request's results arrive on the main queue, so the
    // computation runs on a thread of its own while the main loop turns.
    void runOpportunistic(ImageInfo& info) {
        // The thread holds references to locals of this function. If the wait runs out, the
        // expectation fails but join still blocks until the computation has returned, so those
        // references do not dangle.
        std::atomic<bool> done{false};
        std::thread pass([&] {
            info.calculateFeaturesOpportunistic(*info.asset(), requestError, generator, delegate);
            done = true;
        });
        EXPECT_TRUE(test::waitUntil([&] { return done.load(); }, 20000));
        pass.join();
    }
};

TEST_F(ImageInfoFeatures, ComputesTheVectorOrMarksItMissing) {
    const QString red = writeImage(dir, "red.jpg", {300, 200}, Qt::red);
    ImageInfo info(fileAsset(red, 300, 200), std::nullopt, std::nullopt);
    info.calculateFeatures(*info.asset(), requestError, generator, delegate);
    ASSERT_TRUE(info.isFeatureVectorValid());
    const std::vector<float> features = info.featuresSnapshot();
    ASSERT_EQ(features.size(), static_cast<std::size_t>(featureVectorLength));
    EXPECT_EQ(features[descriptorLength], 1.5f);
    EXPECT_GT(features[meanColorFeatureIndex], 0.8f);  // red
    EXPECT_FALSE(delegate.hasMissingFeatureVectors);

    // A file that does not decode: a zero vector, invalid, work left over.
    ImageInfo broken(fileAsset(dir.filePath("missing.jpg"), 300, 200), std::nullopt, std::nullopt);
    // This has to come after the check that nothing is missing: both images report to the same
    // delegate, and the failure sets its mark.
    broken.calculateFeatures(*broken.asset(), requestError, generator, delegate);
    EXPECT_FALSE(broken.isFeatureVectorValid());
    EXPECT_EQ(broken.featuresSnapshot(), std::vector<float>(featureVectorLength, 0.0f));
    EXPECT_TRUE(delegate.hasMissingFeatureVectors);
}

TEST_F(ImageInfoFeatures, TheLogGivesTheReasonOfThisImage) {
    if (!debugLogEnabled())
        GTEST_SKIP() << "neither a test build nor VORLA_TEST set";
    FeatureGenerator failing([](const QImage&, std::vector<float>&, int, int) { return false; });
    const QString red = writeImage(dir, "red.jpg", {300, 200}, Qt::red);
    ImageInfo refused(fileAsset(red, 300, 200), std::nullopt, std::nullopt);
    ImageInfo missing(fileAsset(dir.filePath("missing.jpg"), 300, 200), std::nullopt, std::nullopt);
    // Both computations run inside one capture, the refused image first. A reason kept from it
    // would then turn up in the line of the second image, which has no feature image at all.
    testing::internal::CaptureStderr();
    refused.calculateFeatures(*refused.asset(), requestError, failing, delegate);
    missing.calculateFeatures(*missing.asset(), requestError, failing, delegate);
    const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStderr())
                                  .split('\n')
                                  .filter(QStringLiteral("no feature vector for"));
    // An assertion rather than an expectation, because the checks below index the two lines.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("red.jpg") && lines[0].contains("NeuralNet"))
        << lines[0].toStdString();
    // The second image never reached the generator: not the first one's reason.
    EXPECT_TRUE(lines[1].contains("missing.jpg") && lines[1].contains("(no feature image)"))
        << lines[1].toStdString();
}

TEST_F(ImageInfoFeatures, OpportunisticRequestWaitsForTheFinalImageOnce) {
    const QString blue = writeImage(dir, "blue.jpg", {640, 480}, Qt::blue);
    ImageInfo info(fileAsset(blue, 640, 480), std::nullopt, std::nullopt);
    runOpportunistic(info);
    EXPECT_TRUE(info.isFeatureVectorValid());
    // The mean colour takes consecutive entries with red first, so blue is two places further on.
    EXPECT_GT(info.featuresSnapshot()[meanColorFeatureIndex + 2], 0.8f);  // blue
    // The semaphore is back at exactly 1.
    EXPECT_TRUE(info.lockSemaphore().wait(0.0));
    // The wait above took the single unit, so this one must fail at once; a count of 2 would let
    // it through. The signal after it puts the unit back.
    EXPECT_FALSE(info.lockSemaphore().wait(0.0));
    info.lockSemaphore().signal();
}

TEST_F(ImageInfoFeatures, OpportunisticRequestErrorEndsTheWaitOnce) {
    const QString blue = writeImage(dir, "cloud.jpg", {640, 480}, Qt::blue);
    auto cloud = std::make_shared<FakeRemoteOriginalsProvider>();
    cloud->failAtStep(1);
    // The default provider is shared by the whole process. It is set before the request and taken
    // away right after the run, so that later tests do not meet the failing one.
    PHImageManager::setDefaultRemoteOriginalsProvider(cloud);
    ImageInfo info(fileAsset(blue, 640, 480), std::nullopt, std::nullopt);
    runOpportunistic(info);
    PHImageManager::setDefaultRemoteOriginalsProvider(nullptr);
    EXPECT_TRUE(requestError);
    EXPECT_FALSE(info.isFeatureVectorValid());
    EXPECT_TRUE(delegate.hasMissingFeatureVectors);
    // Late deliveries after the error give nothing back twice.
    QCoreApplication::processEvents();
    EXPECT_TRUE(info.lockSemaphore().wait(0.0));
    EXPECT_FALSE(info.lockSemaphore().wait(0.0));
    info.lockSemaphore().signal();
}

TEST_F(ImageInfoFeatures, TinyImageForAnyAspectRatio) {
    const QString wide = writeImage(dir, "wide.jpg", {400, 100}, Qt::green);
    struct Case {
        qint64 width, height;
    };
    // A stored size of 0 counts as square rather than dividing by zero.
    for (const Case c : {Case{400, 100}, Case{100, 400}, Case{0, 100}, Case{400, 0}, Case{0, 0}}) {
        // The file is 400 x 100 in every round. Only the stated size changes, so this tests the
        // arithmetic on the asset's numbers and not the decoding.
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const auto tiny = ImageInfo::requestTinyImage(fileAsset(wide, c.width, c.height));
        ASSERT_TRUE(tiny);
        // The size is compared after division by the device pixel ratio, so the image may hold
        // more than 5 x 5 real pixels on a dense screen.
        EXPECT_EQ(tiny->deviceIndependentSize().toSize(), QSize(5, 5));
    }
    // A file that cannot be read gives no image, not an empty one.
    EXPECT_FALSE(ImageInfo::requestTinyImage(fileAsset(dir.filePath("none.jpg"), 10, 10)));
}

}  // namespace
}  // namespace vorla
