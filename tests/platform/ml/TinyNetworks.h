/*
 * Provides networks with known weights and a second, slow way to compute them. TinyNetworkBuilder
 * appends one layer per call and returns its index, which the caller passes on as the input of
 * later layers; finish names the output and hands over the description. evaluate then walks such a
 * description once from front to back and keeps the values of each layer. Weights and test inputs
 * both come from pseudoRandom, so results are repeatable. Values lie row by row with the channels
 * of a pixel side by side, throughout.
 */
#pragma once
// Small networks built in code for the runner's and the file's tests, and a
// plain evaluator of the same layer kinds to compare the runner with.

#include "platform/ml/NetworkFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace vorla::test {

// Deterministic values in [-1, 1).
inline std::vector<float> pseudoRandom(size_t count, uint32_t seed) {
    std::vector<float> values(count);
    for (float& v : values) {
        // Unsigned arithmetic wraps at 2^32, so the overflow is well defined and the sequence is
        // the same on every platform.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly. Dividing by 2^23 gives [0, 2) and subtracting 1
        // gives [-1, 1): 2^22 becomes 0.5 - 1 = -0.5, and the largest value stays just below 1.
        v = float(seed >> 8) / float(1 << 23) - 1.0f;
    }
    return values;
}

// A layer can name only layers that already exist, as its shape is derived from theirs; indices
// are not checked. That also gives the order evaluate needs, with inputs before their readers.
class TinyNetworkBuilder {
  public:
    TinyNetworkBuilder(uint32_t height, uint32_t width, uint32_t channels) {
        NetworkLayer input;
        input.kind = NetworkLayerKind::Input;
        input.name = "input";
        input.shape = {height, width, channels};
        network.layers.push_back(input);
    }

    uint32_t last() const { return uint32_t(network.layers.size() - 1); }
    // The reference points into the layer list and is good only until the next layer is added.
    const NetworkShape& shape(uint32_t layer) const { return network.layers[layer].shape; }

    uint32_t pad(uint32_t from, uint32_t top, uint32_t bottom, uint32_t left, uint32_t right) {
        NetworkLayer l = base(NetworkLayerKind::ZeroPadding2D, from);
        l.padTop = top, l.padBottom = bottom, l.padLeft = left, l.padRight = right;
        const NetworkShape in = shape(from);
        l.shape = {in.height + top + bottom, in.width + left + right, in.channels};
        return add(std::move(l));
    }

    // For a depthwise convolution, filters is the number of outputs per input channel; otherwise
    // it is the total number of output channels. The kernel is square and the stride equal in both
    // directions.
    uint32_t conv(uint32_t from, uint32_t kernel, uint32_t stride, NetworkPadding padding,
                  uint32_t filters, bool depthwise = false) {
        NetworkLayer l =
            base(depthwise ? NetworkLayerKind::DepthwiseConv2D : NetworkLayerKind::Conv2D, from);
        const NetworkShape in = shape(from);
        l.kernelHeight = l.kernelWidth = kernel;
        l.strideHeight = l.strideWidth = stride;
        l.padding = padding;
        l.filters = filters;
        const uint32_t out = depthwise ? in.channels * filters : filters;
        // One count serves both kinds: a 3 x 3 kernel with 2 input channels and 3 filters has 54
        // values. The layer is not yet added, so last() is the one before it, and convolutions at
        // different places get different seeds.
        l.kernel = pseudoRandom(size_t(kernel) * kernel * in.channels * filters, 7 + last());
        l.bias = pseudoRandom(out, 99 + last());
        // Same rounds up, so 9 with stride 2 gives 5. Valid counts the whole windows that fit, so
        // 7 with kernel 3 and stride 1 gives 5; the kernel must not exceed the size, or the
        // unsigned subtraction wraps.
        const auto size = [&](uint32_t s) {
            return padding == NetworkPadding::Same ? (s + stride - 1) / stride
                                                   : (s - kernel) / stride + 1;
        };
        l.shape = {size(in.height), size(in.width), out};
        return add(std::move(l));
    }

    uint32_t relu(uint32_t from, float maxValue = 6.0f) {
        NetworkLayer l = base(NetworkLayerKind::ReLU, from);
        l.maxValue = maxValue;
        l.shape = shape(from);
        return add(std::move(l));
    }

    // The shape is taken from the first input alone, so the caller must pass two layers of equal
    // shape.
    uint32_t sum(uint32_t a, uint32_t b) {
        NetworkLayer l = base(NetworkLayerKind::Add, a);
        l.inputs.push_back(b);
        l.shape = shape(a);
        return add(std::move(l));
    }

    uint32_t globalPool(uint32_t from) {
        NetworkLayer l = base(NetworkLayerKind::AveragePooling2D, from);
        const NetworkShape in = shape(from);
        // A window and a stride as large as the input leave a single position, hence one value per
        // channel.
        l.kernelHeight = l.strideHeight = in.height;
        l.kernelWidth = l.strideWidth = in.width;
        l.shape = {1, 1, in.channels};
        return add(std::move(l));
    }

    uint32_t flatten(uint32_t from) {
        NetworkLayer l = base(NetworkLayerKind::Flatten, from);
        l.shape = {1, 1, uint32_t(shape(from).count())};
        return add(std::move(l));
    }

    // Replaces any earlier output and returns a copy, so the builder can be used further without
    // changing a network already handed out.
    NetworkDescription finish(uint32_t output, const QString& name = "out") {
        network.outputs = {{name, output}};
        return network;
    }

    // Public so that a test can append a layer that the methods above cannot make.
    NetworkDescription network;

  private:
    NetworkLayer base(NetworkLayerKind kind, uint32_t from) const {
        NetworkLayer l;
        l.kind = kind;
        // Taken before the layer is added, so the number equals its index: the first one after the
        // input is "layer1".
        l.name = QStringLiteral("layer%1").arg(network.layers.size());
        l.inputs = {from};
        return l;
    }
    uint32_t add(NetworkLayer l) {
        network.layers.push_back(std::move(l));
        return last();
    }
};

// Evaluates `network` directly from its definition, in double precision.
inline std::vector<float> evaluate(const NetworkDescription& network,
                                   const std::vector<float>& input, uint32_t output) {
    // Every layer's values are kept, since a later one may read any of them, as a residual add
    // does. The outer vector is never resized, which keeps the references x and y valid.
    std::vector<std::vector<double>> values(network.layers.size());
    values[0].assign(input.begin(), input.end());
    for (size_t i = 1; i < network.layers.size(); ++i) {
        const NetworkLayer& l = network.layers[i];
        const NetworkShape in = network.layers[l.inputs[0]].shape;
        const std::vector<double>& x = values[l.inputs[0]];
        std::vector<double>& y = values[i];
        y.assign(l.shape.count(), 0.0);
        // Reading outside the input gives 0, so padding needs no enlarged copy. The coordinates
        // are signed because they are negative above and to the left of the input.
        const auto at = [&](int yy, int xx, int c) -> double {
            if (yy < 0 || xx < 0 || yy >= int(in.height) || xx >= int(in.width))
                return 0.0;
            return x[(size_t(yy) * in.width + xx) * in.channels + c];
        };
        switch (l.kind) {
            case NetworkLayerKind::ZeroPadding2D:
                for (uint32_t r = 0; r < l.shape.height; ++r)
                    for (uint32_t c = 0; c < l.shape.width; ++c)
                        for (uint32_t k = 0; k < in.channels; ++k)
                            y[(r * l.shape.width + c) * in.channels + k] =
                                at(int(r) - int(l.padTop), int(c) - int(l.padLeft), int(k));
                break;
            case NetworkLayerKind::Conv2D:
            case NetworkLayerKind::DepthwiseConv2D: {
                const bool depthwise = l.kind == NetworkLayerKind::DepthwiseConv2D;
                int top = 0, left = 0;
                if (l.padding == NetworkPadding::Same) {
                    // The total padding is what the last window reaches beyond the input, at least
                    // 0, and the smaller half goes first. For kernel 3 and stride 2, 8 rows give 4
                    // outputs, 3 * 2 + 3 - 8 = 1 and top 0; 9 columns give 5, 4 * 2 + 3 - 9 = 2
                    // and left 1.
                    top = std::max<int>((int(l.shape.height) - 1) * l.strideHeight +
                                            l.kernelHeight - in.height,
                                        0) /
                          2;
                    left = std::max<int>(
                               (int(l.shape.width) - 1) * l.strideWidth + l.kernelWidth - in.width,
                               0) /
                           2;
                }
                // The window's width is taken from its height, which holds for the square kernels
                // conv makes.
                const uint32_t k = l.kernelHeight, co = l.shape.channels, m = l.filters;
                for (uint32_t r = 0; r < l.shape.height; ++r)
                    for (uint32_t c = 0; c < l.shape.width; ++c)
                        for (uint32_t o = 0; o < co; ++o) {
                            double s = l.bias[o];
                            for (uint32_t dy = 0; dy < k; ++dy)
                                for (uint32_t dx = 0; dx < k; ++dx) {
                                    const int yy = int(r * l.strideHeight + dy) - top;
                                    const int xx = int(c * l.strideWidth + dx) - left;
                                    if (depthwise) {
                                        // Outputs of one input channel are neighbours: with m = 2,
                                        // output 5 reads channel 2 through its second filter.
                                        const uint32_t ci = o / m;
                                        s += at(yy, xx, int(ci)) *
                                             l.kernel[((dy * k + dx) * in.channels + ci) * m +
                                                      o % m];
                                    } else {
                                        // Here each output sums over all input channels, and the
                                        // output index runs fastest in the kernel.
                                        for (uint32_t ci = 0; ci < in.channels; ++ci)
                                            s += at(yy, xx, int(ci)) *
                                                 l.kernel[((dy * k + dx) * in.channels + ci) * co +
                                                          o];
                                    }
                                }
                            y[(r * l.shape.width + c) * co + o] = s;
                        }
                break;
            }
            case NetworkLayerKind::ReLU:
                for (size_t j = 0; j < y.size(); ++j)
                    y[j] = std::clamp<double>(x[j], 0.0, l.maxValue);
                break;
            case NetworkLayerKind::Add:
                for (size_t j = 0; j < y.size(); ++j)
                    y[j] = x[j] + values[l.inputs[1]][j];
                break;
            case NetworkLayerKind::AveragePooling2D:
                // Averages the whole input whatever window the layer states, so it is right for
                // global pooling only. With channels innermost, j % in.channels is the channel,
                // and y starts at zero.
                for (size_t j = 0; j < x.size(); ++j)
                    y[j % in.channels] += x[j] / double(in.height * in.width);
                break;
            case NetworkLayerKind::Flatten:
                // The values are already in the flattened order; only the shape differs.
                y = x;
                break;
            // Layer 0 was filled from the argument before the loop, which starts at 1.
            case NetworkLayerKind::Input:
                break;
        }
    }
    return {values[output].begin(), values[output].end()};
}

}  // namespace vorla::test
