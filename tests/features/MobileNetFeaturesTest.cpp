// The classifier step on fake networks (output sizes, non-finite outputs,
// counters), with the real network and resources (length 200, the full
// feature vector), the resource loader, and the committed projection.

#include "features/FeatureGenerator.h"
#include "features/FeatureVector.h"
#include "features/MobileNet.h"
#include "features/MobileNetFeatures.h"
#include "platform/ml/MLModel.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// The fake uses this name both in its description and in its answer, and the test of the real
// network expects the same one, so the two stay interchangeable.
const QString kPoolName = QStringLiteral("MobilenetV2__Logits__AvgPool__0");

// A network that answers every image with `length` values (i / length + 0.1,
// or `value` when set) and counts its predictions.
class FakeModel : public MLModel {
  public:
    // Without a value the output is a ramp; with one, all outputs are equal, which is how the
    // tests produce zeros, NaN and infinity.
    explicit FakeModel(size_t length, std::optional<float> value = std::nullopt)
        : length_(length), value_(value) {}
    MLModelDescription modelDescription() const override {
        return {QStringLiteral("input__0"), QSize(224, 224), {kPoolName}};
    }
    // Never fails and leaves the error string alone: a failing step in these tests is due to the
    // values or to the checks around the network.
    std::unique_ptr<MLFeatureProvider> prediction(const MLFeatureProvider& input,
                                                  QString*) override {
        ++predictions;
        const auto image = input.featureValue(QStringLiteral("input__0"));
        // The input must hold an image under this name; std::get throws if it holds another type.
        // The size is kept to show what scaling took place before the network.
        lastInputSize = std::get<QImage>(*image).size();
        MLMultiArray array{{length_}, std::vector<float>(length_)};
        // For 1280 values the ramp runs from 0.1 to just under 1.1, finite and nowhere zero. With
        // length 0 the loop does not run, so nothing is divided by 0.
        for (size_t i = 0; i < length_; ++i)
            array.values[i] = value_.value_or(float(i) / length_ + 0.1f);
        return std::make_unique<MLDictionaryFeatureProvider>(
            std::map<QString, MLFeatureValue>{{kPoolName, array}});
    }
    // A plain int without a lock: the exact count in the threaded test depends on steps with an
    // injected network taking turns.
    int predictions = 0;
    QSize lastInputSize;

  private:
    size_t length_;
    std::optional<float> value_;
};

// The seed shifts red, blue and the hue of the ellipse, so that images differ in content as well
// as size. With seed 3 red moves by 120, and a value of 200 wraps to 320 - 256 = 64.
QImage scene(int width, int height, int seed = 0) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 255 / width + seed * 40) % 256, y * 255 / height,
                                (x * y + seed * 17) % 256));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv(seed * 50 % 360, 200, 220));
    painter.drawEllipse(width / 4, height / 5, width / 3, height / 2);
    return image;
}

// Euclidean length of `count` values from `start`, summed in double so that rounding stays well
// below the tolerance of the tests.
double length(const std::vector<float>& v, int start, int count) {
    double sum = 0;
    for (int i = start; i < start + count; ++i)
        sum += double(v[i]) * v[i];
    return std::sqrt(sum);
}

class MobileNetFeaturesTest : public ::testing::Test {
  protected:
    // The network, the resources and the counters are shared by the whole process, so each test
    // starts from a cleared state.
    void SetUp() override { MobileNetFeatures::resetState(); }
    void TearDown() override {
        MobileNetFeatures::resetState();
        // The variable would otherwise outlive the test and point to a temporary folder that is
        // deleted with the fixture.
        qunsetenv("VORLA_RESOURCES");
    }

    // Writes `text` as the resource `name`.json in a private resource folder.
    void writeResource(const QString& name, const QByteArray& text) {
        // From here on resources come from this folder, which holds only what the test wrote. That
        // is how a test makes one of them missing.
        qputenv("VORLA_RESOURCES", resources.path().toLocal8Bit());
        QFile file(resources.filePath(name + ".json"));
        // In a helper, ASSERT leaves only the helper: the test records the failure but goes on.
        // Opening for writing replaces an earlier file of the same name.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when the helper returns, so a step that follows reads all
        // of it.
        file.write(text);
    }

    // Created anew for each test, since the framework builds a fixture object per test.
    QTemporaryDir resources;
};

TEST_F(MobileNetFeaturesTest, OnlyA1280ValueFiniteOutputGivesFeatures) {
    struct Case {
        size_t length;
        std::optional<float> value;
        bool succeeds;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Sizes just above and well below 1280, no output at all, then the right size with unusable
    // values. All zeros are refused too, although they are finite.
    for (const Case& c :
         {Case{1280, {}, true}, Case{1000, {}, false}, Case{1281, {}, false}, Case{0, {}, false},
          Case{1280, 0.0f, false}, Case{1280, nan, false}, Case{1280, inf, false}}) {
        // A traced value of -1 stands for the ramp; no case sets -1.
        SCOPED_TRACE(testing::Message() << c.length << " values of " << c.value.value_or(-1));
        // Kept by the test as well, so that the counters can be read after the step.
        auto model = std::make_shared<FakeModel>(c.length, c.value);
        MobileNetFeatures::useModel(model);
        MobileNetFeatures::loadPrincipalComponentResources();
        std::vector<float> features(featureVectorLength, 0.0f);
        EXPECT_EQ(MobileNetFeatures::computeFeatures(scene(90, 60), features, descriptorLength,
                                                     featureVectorLength),
                  c.succeeds);
        // The network runs once in the failing cases too: its output can be judged only after the
        // prediction.
        EXPECT_EQ(model->predictions, 1);
        // Scale-fill: the whole image is stretched to the input size.
        EXPECT_EQ(model->lastInputSize, QSize(224, 224));
        if (c.succeeds) {
            // The 64 projected values are scaled to length 200; the tolerance covers float
            // rounding.
            EXPECT_NEAR(length(features, descriptorLength, 64), 200.0, 1e-3);
        } else {
            // A refused output must leave the caller's vector as it was, with no partly written
            // slice.
            EXPECT_EQ(features, std::vector<float>(featureVectorLength, 0.0f));
            // The first case succeeded, so a zero here also needs the count to start again once a
            // model is put in and the resources are loaded.
            EXPECT_EQ(MobileNetFeatures::mobileNetCallCount(), 0);
        }
    }
}

TEST_F(MobileNetFeaturesTest, RefusesShortSlicesAndEmptyImagesWithoutRunningTheNetwork) {
    auto model = std::make_shared<FakeModel>(1280);
    MobileNetFeatures::useModel(model);
    MobileNetFeatures::loadPrincipalComponentResources();
    std::vector<float> features(featureVectorLength, 0.0f);
    // From 50 to 113 there are 63 places, one too few for the 64 values.
    EXPECT_FALSE(MobileNetFeatures::computeFeatures(scene(32, 32), features, 50, 113));
    // This slice has 64 places but ends beyond the vector.
    EXPECT_FALSE(MobileNetFeatures::computeFeatures(scene(32, 32), features, 60, 124));
    EXPECT_FALSE(MobileNetFeatures::computeFeatures(QImage(), features, 50, 117));
    // The arguments are checked before the costly part, so the network is not asked at all.
    EXPECT_EQ(model->predictions, 0);
    EXPECT_EQ(features, std::vector<float>(featureVectorLength, 0.0f));
}

TEST_F(MobileNetFeaturesTest, CountsSuccessfulStepsAndTheirTime) {
    MobileNetFeatures::useModel(std::make_shared<FakeModel>(1280));
    MobileNetFeatures::loadPrincipalComponentResources();
    for (int i = 0; i < 10; ++i) {
        std::vector<float> features(featureVectorLength, 0.0f);
        ASSERT_TRUE(MobileNetFeatures::computeFeatures(scene(40, 40, i), features, 50, 117));
    }
    std::vector<float> features(featureVectorLength, 0.0f);
    // An eleventh call that is refused: the count below must stay at 10.
    EXPECT_FALSE(MobileNetFeatures::computeFeatures(scene(40, 40), features, 50, 113));
    EXPECT_EQ(MobileNetFeatures::mobileNetCallCount(), 10);
    EXPECT_GT(MobileNetFeatures::mobileNetTime(), 0.0);
    EXPECT_GT(MobileNetFeatures::pcaTime(), 0.0);
}

// Nobody loads the resources at start any more: the first steps do, once,
// also when several begin together, and give what steps after an explicit
// load give. A resource missing then stays missing for the run.
TEST_F(MobileNetFeaturesTest, TheFirstStepsLoadTheResourcesOnce) {
    const QImage image = scene(64, 48, 3);
    // Gives an empty optional on failure, so that success and values can be compared in one go.
    const auto step = [&] {
        std::vector<float> features(featureVectorLength, 0.0f);
        const bool made = MobileNetFeatures::computeFeatures(image, features, descriptorLength,
                                                             featureVectorLength);
        return made ? std::optional(features) : std::nullopt;
    };
    MobileNetFeatures::useModel(std::make_shared<FakeModel>(1280));
    MobileNetFeatures::loadPrincipalComponentResources();
    // The reference: the values after an explicit load.
    const std::optional<std::vector<float>> loaded = step();
    ASSERT_TRUE(loaded);

    // Forgets the model along with the resources, so the model is put in again; the load is left
    // out on purpose, to be done by the steps.
    MobileNetFeatures::resetState();
    MobileNetFeatures::useModel(std::make_shared<FakeModel>(1280));
    constexpr int threads = 4;
    // Sized before the threads start: each writes only its own element, so no lock is needed and
    // nothing is reallocated.
    std::vector<std::optional<std::vector<float>>> firstSteps(threads);
    std::vector<std::thread> workers;
    // t is captured by value, since the loop changes it while the threads run.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { firstSteps[t] = step(); });
    for (std::thread& worker : workers)
        worker.join();
    // A step that failed holds no value and so differs from the reference, as does one that ran on
    // half loaded resources.
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(firstSteps[t], loaded) << "thread " << t;

    MobileNetFeatures::resetState();
    // A valid mean of 1280 zeros: 1279 with a comma and the last one without.
    writeResource("negativeMeanMobile", QByteArray("[") + QByteArray("0,").repeated(1279) + "0]");
    MobileNetFeatures::useModel(std::make_shared<FakeModel>(1280));
    EXPECT_FALSE(step());  // pcaMobile is missing
    // 81920 ones, that is 64 x 1280, the full size of the matrix. The file is now usable, so only
    // the remembered failure can make the next step fail.
    writeResource("pcaMobile", QByteArray("[") + QByteArray("1,").repeated(81919) + "1]");
    EXPECT_FALSE(step());
}

TEST_F(MobileNetFeaturesTest, FailsWhenAPrincipalComponentResourceIsMissing) {
    writeResource("negativeMeanMobile", QByteArray("[") + QByteArray("0,").repeated(1279) + "0]");
    MobileNetFeatures::useModel(std::make_shared<FakeModel>(1280));
    // The load itself reports nothing here; the missing matrix shows in the step that needs it.
    MobileNetFeatures::loadPrincipalComponentResources();  // pcaMobile is missing
    std::vector<float> features(featureVectorLength, 0.0f);
    EXPECT_FALSE(MobileNetFeatures::computeFeatures(scene(64, 64), features, 50, 117));
    EXPECT_EQ(features, std::vector<float>(featureVectorLength, 0.0f));
}

TEST_F(MobileNetFeaturesTest, AbsentClassifierFailsEveryStep) {
    // A null model means that there is no classifier. Leaving out useModel is different: the steps
    // then use the real network.
    MobileNetFeatures::useModel(nullptr);
    MobileNetFeatures::loadPrincipalComponentResources();
    std::vector<float> features(featureVectorLength, 0.0f);
    EXPECT_FALSE(MobileNetFeatures::computeFeatures(scene(64, 64), features, 50, 117));
    // Built without a step of its own, so it uses the process-wide classifier and turns its
    // failure into the message below.
    FeatureGenerator generator;
    EXPECT_FALSE(generator.computeFeatureVector(scene(128, 128), scene(5, 5)));
    EXPECT_EQ(generator.lastError(), "Cannot calculate NeuralNet features");
}

TEST_F(MobileNetFeaturesTest, ClassifierIsAbsentWhenTheModelFileIsDamaged) {
    // The build passes the directory as a string literal, which joins with the path at compile
    // time.
    QFile original(QStringLiteral(VORLA_TEST_BINARY_DIR "/bin/resources/MobileNet"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    // Empty, half and one byte short: even the smallest truncation has to be noticed.
    for (const QByteArray& damaged :
         {QByteArray(), bytes.left(bytes.size() / 2), bytes.left(bytes.size() - 1)}) {
        // Without this, the outcome of the previous round could be kept and the new file not read.
        MobileNetFeatures::resetState();
        qputenv("VORLA_RESOURCES", resources.path().toLocal8Bit());
        QFile file(resources.filePath("MobileNet"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        // Closed before the step, as buffered bytes might not yet be on disk when the model is
        // read.
        file.close();
        std::vector<float> features(featureVectorLength, 0.0f);
        EXPECT_FALSE(MobileNetFeatures::computeFeatures(scene(64, 64), features, 50, 117))
            << damaged.size() << " bytes";
    }
}

TEST_F(MobileNetFeaturesTest, LoadFloatArrayTakesExactlyTheExpectedNumbers) {
    // 81919 numbers, each followed by a comma, so a case has to add the last element itself.
    const QByteArray numbers = QByteArray("1.5,").repeated(81919);
    struct Case {
        const char* name;
        QByteArray text;
        bool loads;
    };
    // Dropping the last comma keeps the shorter list valid JSON, so only its count is wrong. The
    // list with a string has the right count, so only the type of one element is wrong.
    const std::vector<Case> cases = {
        {"exact", "[" + numbers + "-2e-3]", true},
        {"one number fewer", "[" + numbers.chopped(1) + "]", false},
        {"not JSON", "1.5, 2.5, not json", false},
        {"an object", "{\"values\": [1, 2]}", false},
        {"a string inside", "[" + numbers + "\"x\"]", false},
    };
    for (const Case& c : cases) {
        writeResource("pcaMobile", c.text);
        // Reads the file at each call: the cases replace it without a reset in between.
        const auto values = MobileNetFeatures::loadFloatArray("pcaMobile", 81920);
        EXPECT_EQ(values.has_value(), c.loads) << c.name;
        if (values) {
            // First and last element show that the order is kept and that an exponent is
            // understood.
            EXPECT_EQ(values->front(), 1.5f);
            EXPECT_EQ(values->back(), -2e-3f);
        }
    }
    // A missing file gives an empty optional, like a malformed one.
    EXPECT_FALSE(MobileNetFeatures::loadFloatArray("absent", 3));
}

// The real network and the committed resources, through the feature generator.
TEST_F(MobileNetFeaturesTest, RealClassifierGivesProjectionsOfLength200) {
    // No useModel before this, so the steps run on the real network.
    MobileNetFeatures::loadPrincipalComponentResources();
    FeatureGenerator generator;
    std::vector<std::vector<float>> vectors;
    // Square, wide and tall, so the stretch to the network's input is tried in both directions.
    for (const QImage& image : {scene(128, 128, 1), scene(128, 96, 2), scene(96, 128, 3)}) {
        const auto vector = generator.computeFeatureVector(image, image.scaled(5, 5));
        ASSERT_TRUE(vector) << generator.lastError().toStdString();
        ASSERT_EQ(vector->size(), size_t(featureVectorLength));
        EXPECT_NEAR(length(*vector, descriptorLength, 64), 200.0, 1e-3);
        vectors.push_back(*vector);
    }
    // Guards against an output that does not depend on the image.
    EXPECT_NE(vectors[0], vectors[1]);
    EXPECT_EQ(MobileNetFeatures::mobileNetCallCount(), 3);
}

// Steps on several threads at once, each on a network of the pool, give the
// values of the same steps one after another; an injected network is one
// object and its steps take turns.
TEST_F(MobileNetFeaturesTest, StepsOnSeveralThreadsGiveTheValuesOfOneThread) {
    MobileNetFeatures::loadPrincipalComponentResources();
    constexpr int threads = 4, perThread = 3;
    std::vector<QImage> images;
    // Twelve images from 96 x 128 to 184 x 84, each with its own seed, so a result stored under
    // the wrong index would show.
    for (int i = 0; i < threads * perThread; ++i)
        images.push_back(scene(96 + 8 * i, 128 - 4 * i, i));
    const auto step = [&](int i) {
        std::vector<float> features(featureVectorLength, 0.0f);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(MobileNetFeatures::computeFeatures(images[i], features, descriptorLength,
                                                       featureVectorLength));
        return features;
    };
    std::vector<std::vector<float>> alone;
    for (int i = 0; i < int(images.size()); ++i)
        alone.push_back(step(i));
    const auto together = [&] {
        std::vector<std::vector<float>> results(images.size());
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                // Thread 1 takes images 1, 5 and 9: the index sets do not overlap, so the threads
                // write to separate elements.
                for (int i = t; i < int(images.size()); i += threads)
                    results[i] = step(i);
            });
        for (std::thread& worker : workers)
            worker.join();
        return results;
    };
    const auto results = together();
    // Compared exactly, with no tolerance: the network used and the order of steps must not
    // influence a single bit.
    for (std::size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(results[i], alone[i]) << "image " << i;
    // Twelve steps alone and twelve together, 24 in all; a lost update between threads would give
    // fewer.
    EXPECT_EQ(MobileNetFeatures::mobileNetCallCount(), 2 * threads * perThread);
    // At most one network for each step that ran at once, kept until released.
    EXPECT_GE(MobileNetFeatures::networkCount(), 1u);
    // A range and not a fixed number, since how many steps overlap depends on the scheduler.
    EXPECT_LE(MobileNetFeatures::networkCount(), std::size_t(threads));
    MobileNetFeatures::releaseNetworks();
    EXPECT_EQ(MobileNetFeatures::networkCount(), 0u);

    auto model = std::make_shared<FakeModel>(1280);
    MobileNetFeatures::useModel(model);
    MobileNetFeatures::loadPrincipalComponentResources();
    // The results are not needed; the model's own count is what is checked.
    together();
    EXPECT_EQ(model->predictions, threads * perThread);
}

// A step's network stays for the next steps until the networks are
// released; then the next step makes one afresh and gives the same values.
// With the real network and with an injected one, which is a single object:
// the step after a release must not wait for it to come back.
TEST_F(MobileNetFeaturesTest, ReleasedNetworksAreMadeAgainByTheNextStep) {
    for (const bool injected : {false, true}) {
        SCOPED_TRACE(injected ? "injected network" : "real network");
        // Also removes the injected network, which would otherwise stay in place for what follows.
        MobileNetFeatures::resetState();
        if (injected)
            MobileNetFeatures::useModel(std::make_shared<FakeModel>(1280));
        MobileNetFeatures::loadPrincipalComponentResources();
        const auto step = [] {
            std::vector<float> features(featureVectorLength, 0.0f);
            EXPECT_TRUE(MobileNetFeatures::computeFeatures(scene(96, 80, 4), features,
                                                           descriptorLength, featureVectorLength));
            return features;
        };
        // Putting in a model or loading the resources makes no network yet; the first step does.
        EXPECT_EQ(MobileNetFeatures::networkCount(), 0u);
        const std::vector<float> first = step();
        EXPECT_EQ(step(), first);
        EXPECT_EQ(MobileNetFeatures::networkCount(), 1u);  // the same one, reused
        MobileNetFeatures::releaseNetworks();
        EXPECT_EQ(MobileNetFeatures::networkCount(), 0u);
        // This step would hang if the release had lost the injected object; equal values show that
        // the new network starts in the same state.
        EXPECT_EQ(step(), first);
        EXPECT_EQ(MobileNetFeatures::networkCount(), 1u);
        // Three steps in each round: releasing the networks does not clear the count.
        EXPECT_EQ(MobileNetFeatures::mobileNetCallCount(), 3);
    }
}

TEST(MobileNetTest, DirectPredictionGivesThePool) {
    QString error;
    auto mobileNet = MobileNet::load(1, &error);
    ASSERT_TRUE(mobileNet) << error.toStdString();
    // Already at the network's size: this lower layer does not scale, as the refusal of a 100 x
    // 100 image at the end shows.
    const MobileNetInput input(scene(224, 224).convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(input.featureNames(), QStringList{"input__0"});
    // An unknown name gives an empty value and no error.
    EXPECT_FALSE(input.featureValue("other"));
    auto output = mobileNet->prediction(input, &error);
    ASSERT_TRUE(output) << error.toStdString();
    EXPECT_EQ(output->MobilenetV2__Logits__AvgPool__0().count(), 1280u);
    EXPECT_EQ(output->featureNames(), QStringList{kPoolName});
    EXPECT_FALSE(mobileNet->prediction(MobileNetInput(scene(100, 100)), &error));
}

// The committed projection: 64 orthonormal rows of 1280 values, and a mean
// of unit vectors, so of length at most 1.
TEST(PrincipalComponentResourcesTest, RowsAreOrthonormal) {
    // Stored row by row: row a begins at a x 1280.
    const auto matrix = MobileNetFeatures::loadFloatArray("pcaMobile", 64 * 1280);
    const auto mean = MobileNetFeatures::loadFloatArray("negativeMeanMobile", 1280);
    ASSERT_TRUE(matrix);
    ASSERT_TRUE(mean);
    for (int a = 0; a < 64; ++a) {
        // Starts at a because the product is symmetric, which leaves 64 x 65 / 2 = 2080 pairs,
        // each row with itself included.
        for (int b = a; b < 64; ++b) {
            double dot = 0;
            for (int i = 0; i < 1280; ++i)
                dot += double((*matrix)[a * 1280 + i]) * (*matrix)[b * 1280 + i];
            // 1 for a row with itself means unit length, 0 for two different rows means that they
            // are perpendicular.
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-5) << "rows " << a << ", " << b;
        }
    }
    // The squared length; no root is needed, as a square is at most 1 exactly when the length is.
    // The sign of the stored mean does not matter either.
    double norm = 0;
    for (float v : *mean)
        norm += double(v) * v;
    // Rules out a file of zeros, which the upper limit alone would accept.
    EXPECT_GT(norm, 0.0);
    EXPECT_LE(norm, 1.0);
}

}  // namespace
}  // namespace vorla
