#pragma once
// The classifier network's resource file: a list of layers in evaluation
// order, each with its inputs (indices of earlier layers), its output shape
// (height, width, channels) and its parameters, followed by the named outputs.
// Convolution weights are float32 with batch normalisation already folded in;
// kernels are laid out (height, width, input channels, filters) and, for
// depthwise convolutions, (height, width, channels, depth multiplier).
//
// readNetworkFile checks everything a runner relies on before anything is
// built: the layout, every count against the file's length, the inputs, and
// each layer's output shape against the shape its inputs and parameters give.
// A file that fails any check is refused with a one-line reason. Pure
// functions, safe from any thread.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorla {

enum class NetworkLayerKind : uint32_t {
    Input = 1,
    ZeroPadding2D = 2,
    Conv2D = 3,
    DepthwiseConv2D = 4,
    ReLU = 5,
    Add = 6,
    AveragePooling2D = 7,
    Flatten = 8,
};

enum class NetworkPadding : uint32_t { Valid = 0, Same = 1 };

struct NetworkShape {
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t channels = 0;
    bool operator==(const NetworkShape&) const = default;
    size_t count() const { return size_t(height) * width * channels; }
};

struct NetworkLayer {
    NetworkLayerKind kind = NetworkLayerKind::Input;
    QString name;
    std::vector<uint32_t> inputs;
    NetworkShape shape;
    // ZeroPadding2D: the added rows and columns.
    uint32_t padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
    // Convolutions and pooling: the window and its step.
    uint32_t kernelHeight = 0, kernelWidth = 0, strideHeight = 1, strideWidth = 1;
    NetworkPadding padding = NetworkPadding::Valid;
    // Conv2D: filters; DepthwiseConv2D: depth multiplier.
    uint32_t filters = 0;
    std::vector<float> kernel;
    std::vector<float> bias;
    // ReLU: the upper clamp (infinity when unbounded).
    float maxValue = 0;
};

struct NetworkOutput {
    QString name;
    uint32_t layer = 0;
};

struct NetworkDescription {
    std::vector<NetworkLayer> layers;
    std::vector<NetworkOutput> outputs;
};

// The network in `bytes`, or none with the reason in `error`.
std::optional<NetworkDescription> parseNetworkFile(const QByteArray& bytes, QString* error);
// The network in the file at `path`, or none with the reason in `error`.
std::optional<NetworkDescription> readNetworkFile(const QString& path, QString* error);
// The file's bytes for `network` (the converter's layout); used by tests and tools.
QByteArray serializeNetwork(const NetworkDescription& network);

}  // namespace vorla
