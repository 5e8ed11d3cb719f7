/*
 * Checks the network file format by turning networks built in memory into bytes with
 * serializeNetwork and reading them back with parseNetworkFile. A sound network has to come back
 * with the same layers, while bytes that are cut short, extended or made from an altered network
 * have to be refused. The round trip, the truncations and the alterations all start from
 * tinyNetwork, and the alterations depend on the order of its layers. The last test goes through
 * readNetworkFile and a temporary directory instead.
 */
#include "platform/ml/NetworkFile.h"

#include "TinyNetworks.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// conv (padded) -> relu -> add with the conv -> global pool -> flatten: every
// kind with parameters appears once.
NetworkDescription tinyNetwork() {
    // The layers get the indices 0 input (6 x 6 x 2), 1 padding (7 x 7 x 2), 2 convolution (5 x 5
    // x 3), 3 depthwise, 4 ReLU, 5 add, 6 pool and 7 flatten. The altered cases below address them
    // by these numbers.
    test::TinyNetworkBuilder b(6, 6, 2);
    const uint32_t p = b.pad(0, 0, 1, 0, 1);
    const uint32_t c = b.conv(p, 3, 1, NetworkPadding::Valid, 3);
    const uint32_t d = b.conv(c, 3, 1, NetworkPadding::Same, 1, true);
    const uint32_t s = b.sum(c, b.relu(d));
    return b.finish(b.flatten(b.globalPool(s)));
}

TEST(NetworkFileTest, RoundTripsThroughItsBytes) {
    const NetworkDescription network = tinyNetwork();
    QString error;
    const auto parsed = parseNetworkFile(serializeNetwork(network), &error);
    ASSERT_TRUE(parsed) << error.toStdString();
    // Must hold before the loop, which indexes both lists with one counter.
    ASSERT_EQ(parsed->layers.size(), network.layers.size());
    for (size_t i = 0; i < network.layers.size(); ++i) {
        EXPECT_EQ(parsed->layers[i].shape, network.layers[i].shape);
        EXPECT_EQ(parsed->layers[i].kernel, network.layers[i].kernel);
        EXPECT_EQ(parsed->layers[i].inputs, network.layers[i].inputs);
    }
    EXPECT_EQ(parsed->outputs[0].name, "out");
}

// Every cut of the file is refused (AddressSanitizer shows a read past the end).
TEST(NetworkFileTest, RefusesEveryTruncation) {
    const QByteArray bytes = serializeNetwork(tinyNetwork());
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        // Made anew for each length, so that a message left by a shorter cut cannot pass for this
        // one's.
        QString error;
        EXPECT_FALSE(parseNetworkFile(bytes.left(length), &error)) << "length " << length;
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(parseNetworkFile(bytes + QByteArray(1, '\0'), nullptr)) << "trailing byte";
}

TEST(NetworkFileTest, RefusesAlteredNetworks) {
    struct Case {
        const char* name;
        std::function<void(NetworkDescription&)> alter;
    };
    const std::vector<Case> cases = {
        {"stored shape differs from the computed one",
         [](auto& n) { n.layers[2].shape.width += 1; }},
        {"kernel one value short", [](auto& n) { n.layers[2].kernel.pop_back(); }},
        {"bias one value long", [](auto& n) { n.layers[3].bias.push_back(0); }},
        {"weight not finite", [](auto& n) { n.layers[2].kernel[4] = std::nanf(""); }},
        {"input from a later layer", [](auto& n) { n.layers[2].inputs = {5}; }},
        {"add of different shapes",
         [](auto& n) {
             // Layer 2 is 5 x 5 x 3 but layer 1 is 7 x 7 x 2; both come earlier, so only the
             // shapes are at odds.
             n.layers[5].inputs = {2, 1};
         }},
        {"a second input layer", [](auto& n) { n.layers[1].kind = NetworkLayerKind::Input; }},
        {"unknown layer kind", [](auto& n) { n.layers[4].kind = NetworkLayerKind(42); }},
        {"zero-sized dimension", [](auto& n) { n.layers[0].shape.channels = 0; }},
        {"huge dimension", [](auto& n) { n.layers[0].shape.height = 1u << 31; }},
        {"output names no layer", [](auto& n) { n.outputs[0].layer = 99; }},
        {"no outputs", [](auto& n) { n.outputs.clear(); }},
    };
    for (const Case& c : cases) {
        // Each case alters its own fresh network, so one alteration cannot hide behind another.
        // The altered network is still serialized, which leaves the refusal to the parser.
        NetworkDescription network = tinyNetwork();
        c.alter(network);
        QString error;
        EXPECT_FALSE(parseNetworkFile(serializeNetwork(network), &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

// A flatten holds all values as channels, more than one dimension may have.
TEST(NetworkFileTest, AcceptsAFlattenLargerThanOneDimension) {
    // The flatten has 10 * 10 * 700 = 70000 channels, while no dimension of its input exceeds 700.
    test::TinyNetworkBuilder b(10, 10, 700);
    EXPECT_TRUE(parseNetworkFile(serializeNetwork(b.finish(b.flatten(0))), nullptr));
}

TEST(NetworkFileTest, RefusesMissingAndForeignFiles) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(readNetworkFile(dir.filePath("missing"), &error));
    EXPECT_TRUE(error.contains("missing"));

    QFile foreign(dir.filePath("foreign"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("{\"not\": \"a network\"}");
    foreign.close();
    // The text of the first refusal may still be in error, so only the result is checked here.
    EXPECT_FALSE(readNetworkFile(foreign.fileName(), &error));
}

}  // namespace
}  // namespace vorla
