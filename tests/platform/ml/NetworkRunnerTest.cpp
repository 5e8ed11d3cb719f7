/*
 * Runs networks through NetworkRunner and compares the values with two independent sources. Small
 * networks from TinyNetworkBuilder are checked against test::evaluate, which computes every layer
 * separately and so shows up a wrong fusion in the runner. The converted MobileNet is checked
 * against stored pool vectors, with the input images generated again by referenceFixture rather
 * than loaded. The remaining tests cover what has to be refused: a wrong input size, an unknown
 * output name and a pooling window smaller than its input.
 */
#include "platform/ml/NetworkRunner.h"

#include "MobileNetReferenceFixtures.h"
#include "TinyNetworks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// The name must match the file's output exactly: the reference test both expects it as the
// network's sole output and asks run for it.
const QString kPoolOutput = QStringLiteral("MobilenetV2__Logits__AvgPool__0");

QString modelPath() {
    // The macro has to expand to a string literal, because it is joined to the path at compile
    // time.
    return QStringLiteral(VORLA_TEST_BINARY_DIR "/bin/resources/MobileNet");
}

// Each layer kind on its own and in the combinations the runner fuses
// (a ReLU into its convolution, a padding into a valid convolution), and the
// ones it must not fuse (a ReLU whose convolution has two readers, a padding
// read by something other than a convolution), against a plain evaluation.
TEST(NetworkRunnerTest, SmallNetworksMatchAPlainEvaluation) {
    struct Case {
        const char* name;
        // A function rather than a finished network, so each network is built inside the loop,
        // under its own trace.
        std::function<NetworkDescription()> build;
    };
    const std::vector<Case> cases = {
        {"conv valid",
         [] {
             test::TinyNetworkBuilder b(6, 7, 3);
             return b.finish(b.conv(0, 3, 1, NetworkPadding::Valid, 4));
         }},
        {"conv same stride 2 on even and odd sizes",
         [] {
             // With kernel 3 and stride 2, eight rows need one row of padding, which goes below,
             // and nine columns need two, one on each side. The output is 4 x 5 x 5, and a runner
             // that put the odd row on top would give other values.
             test::TinyNetworkBuilder b(8, 9, 2);
             return b.finish(b.conv(0, 3, 2, NetworkPadding::Same, 5));
         }},
        {"depthwise same with multiplier 2",
         [] {
             // Each of the 3 input channels yields 2 outputs, so the result has 6 channels and the
             // order of the pairs matters.
             test::TinyNetworkBuilder b(5, 5, 3);
             return b.finish(b.conv(0, 3, 1, NetworkPadding::Same, 2, true));
         }},
        {"padding folded into stride-2 depthwise, fused relu6",
         [] {
             test::TinyNetworkBuilder b(8, 8, 4);
             // Adds a row below and a column on the right, making 9 x 9; the valid convolution
             // then gives (9 - 3) / 2 + 1 = 4 on each side.
             const uint32_t p = b.pad(0, 0, 1, 0, 1);
             return b.finish(b.relu(b.conv(p, 3, 2, NetworkPadding::Valid, 1, true)));
         }},
        {"padding read by a relu stays a layer",
         [] {
             test::TinyNetworkBuilder b(4, 5, 2);
             // The left, top and bottom amounts differ and the right is zero, so swapped sides
             // show. The input stays below 1, so the limit of 0.5 is needed for the upper clamp to
             // act at all.
             return b.finish(b.relu(b.pad(0, 1, 2, 3, 0), 0.5f));
         }},
        {"residual: relu not fused when the conv has two readers",
         [] {
             test::TinyNetworkBuilder b(6, 6, 3);
             const uint32_t c = b.conv(0, 1, 1, NetworkPadding::Valid, 3);
             const uint32_t r = b.relu(c, 0.25f);
             // The sum needs the convolution's values before clamping. For a value of -0.5 the
             // right result is -0.5 + 0 = -0.5; with the ReLU fused into the convolution both
             // operands would be 0.
             return b.finish(b.sum(c, r));
         }},
        {"global pool and flatten",
         [] {
             test::TinyNetworkBuilder b(7, 7, 6);
             const uint32_t c = b.relu(b.conv(0, 1, 1, NetworkPadding::Valid, 8));
             return b.finish(b.flatten(b.globalPool(c)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NetworkDescription network = c.build();
        QString error;
        auto runner = NetworkRunner::create(network, 1, &error);
        ASSERT_TRUE(runner) << error.toStdString();
        // The fixed seed gives the same input on every run, so a failure can be repeated.
        const std::vector<float> input = test::pseudoRandom(runner->inputShape().count(), 5);
        const auto output = runner->run(input, "out");
        ASSERT_TRUE(output);
        const std::vector<float> expected =
            test::evaluate(network, input, network.outputs[0].layer);
        // The lengths must agree before the loop reads both vectors by one index.
        ASSERT_EQ(output->size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR((*output)[i], expected[i], 1e-4) << "value " << i;
        }
        // The bound operators are reused: a second run gives the same values.
        EXPECT_EQ(runner->run(input, "out"), output);
    }
}

TEST(NetworkRunnerTest, RefusesWrongInputSizesAndUnknownOutputs) {
    test::TinyNetworkBuilder b(4, 4, 3);
    auto runner =
        NetworkRunner::create(b.finish(b.conv(0, 1, 1, NetworkPadding::Valid, 2)), 1, nullptr);
    ASSERT_TRUE(runner);
    // The input holds 4 * 4 * 3 = 48 values, so this is one short. The next call has the right
    // size and fails on the name alone, and the last shows that the runner still works after both
    // refusals.
    EXPECT_FALSE(runner->run(std::vector<float>(47), "out"));
    EXPECT_FALSE(runner->run(std::vector<float>(48), "other"));
    EXPECT_TRUE(runner->run(std::vector<float>(48), "out"));
}

TEST(NetworkRunnerTest, RefusesPoolingThatIsNotGlobal) {
    test::TinyNetworkBuilder b(4, 4, 3);
    // Built by hand because globalPool makes the window as large as its input. A 2 x 2 window with
    // stride 2 on 4 x 4 does give the stored 2 x 2 shape, so the shape is no reason to refuse it.
    NetworkLayer pool;
    pool.kind = NetworkLayerKind::AveragePooling2D;
    pool.name = "pool";
    pool.inputs = {0};
    pool.kernelHeight = pool.kernelWidth = pool.strideHeight = pool.strideWidth = 2;
    pool.shape = {2, 2, 3};
    b.network.layers.push_back(pool);
    QString error;
    // The pool follows the input layer directly, hence index 1 as the output.
    EXPECT_FALSE(NetworkRunner::create(b.finish(1), 1, &error));
    EXPECT_TRUE(error.contains("pool")) << error.toStdString();
}

// The converted network against the pool vectors that the classifier package
// computes on TensorFlow.js (tools/reference). The tolerance, 1e-4 absolute on
// values up to about 6, is some ten times the float32 rounding seen between the
// two evaluations; a wrong padding, kernel layout or batch-normalisation
// folding moves values by far more.
TEST(NetworkRunnerTest, MobileNetMatchesTheReferenceVectors) {
    QString error;
    const auto network = readNetworkFile(modelPath(), &error);
    ASSERT_TRUE(network) << error.toStdString();
    QFile file(QStringLiteral(VORLA_TEST_SOURCE_DIR "/platform/ml/data/mobilenet-reference.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray fixtures =
        QJsonDocument::fromJson(file.readAll()).object()["fixtures"].toArray();
    // Also catches unreadable JSON or an absent key, which would give an empty array and a loop
    // that tests nothing.
    ASSERT_EQ(fixtures.size(), 4);

    // The values have to stay within the same tolerance however the work is divided.
    for (size_t threads : {size_t(1), size_t(2)}) {
        auto runner = NetworkRunner::create(*network, threads, &error);
        ASSERT_TRUE(runner) << error.toStdString();
        ASSERT_EQ(runner->inputShape(), (NetworkShape{224, 224, 3}));
        EXPECT_EQ(runner->outputNames(), QStringList{kPoolOutput});
        for (const QJsonValue& fixture : fixtures) {
            const std::string name = fixture["name"].toString().toStdString();
            SCOPED_TRACE(name + " on " + std::to_string(threads) + " threads");
            const std::vector<uint8_t> rgb = test::referenceFixture(name);
            std::vector<float> input(rgb.size());
            for (size_t i = 0; i < rgb.size(); ++i)
                input[i] = rgb[i] / 255.0f;
            const auto pool = runner->run(input, kPoolOutput);
            ASSERT_TRUE(pool);
            const QJsonArray reference = fixture["pool"].toArray();
            ASSERT_EQ(pool->size(), size_t(reference.size()));
            // A fixed length besides the comparison with the reference, so that two equally short
            // vectors cannot pass.
            ASSERT_EQ(pool->size(), 1280u);
            double largest = 0;
            for (size_t i = 0; i < pool->size(); ++i) {
                largest =
                    std::max(largest, std::fabs((*pool)[i] - reference[qsizetype(i)].toDouble()));
            }
            EXPECT_LT(largest, 1e-4);
        }
    }
}

}  // namespace
}  // namespace vorla
