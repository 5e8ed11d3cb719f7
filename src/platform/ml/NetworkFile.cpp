/*
 * Reads a network from a binary buffer into a NetworkDescription and writes one back in the same
 * layout. parseNetworkFile makes a single forward pass with a Reader: magic, layers, outputs, then
 * the end of the data. Each layer goes through readLayer, which compares its stored shape with the
 * one computed from earlier layers, so those must already be checked and appended. The first
 * failure ends the parse with a reason and no partial network. serializeNetwork repeats the field
 * order by hand, so both sides must change together.
 */
#include "platform/ml/NetworkFile.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <limits>

namespace vorla {

namespace {

constexpr char kMagic[] = "VORLAMN1";
constexpr size_t kMagicLength = sizeof(kMagic) - 1;
// Bounds far above any real network; they keep every product below in range
// so that a hostile header cannot overflow a size computation.
constexpr uint32_t kMaxLayers = 100000;
constexpr uint32_t kMaxDimension = 1 << 16;
constexpr uint32_t kMaxNameBytes = 4096;
constexpr size_t kMaxTensorValues = size_t(1) << 28;

// A cursor over the buffer; numbers are stored little-endian. Each read checks the remaining
// length before it advances, so offset_ stays within the buffer. A failed read may already have
// consumed a length field, so callers give up at the first false.
class Reader {
  public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    bool u32(uint32_t* value) {
        if (remaining() < 4)
            return false;
        // Unsigned bytes keep values from 0x80 up from being sign-extended when they are widened.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData()) + offset_;
        *value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        offset_ += 4;
        return true;
    }
    bool f32(float* value) {
        uint32_t bits = 0;
        if (!u32(&bits))
            return false;
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }
    bool string(QString* value) {
        uint32_t length = 0;
        if (!u32(&length) || length > kMaxNameBytes || remaining() < length)
            return false;
        *value = QString::fromUtf8(bytes_.constData() + offset_, qsizetype(length));
        offset_ += length;
        return true;
    }
    // A float array whose stored count must equal `expected`.
    bool floats(size_t expected, std::vector<float>* values) {
        uint32_t count = 0;
        // The length is tested before the resize, so a large count cannot allocate more than the
        // buffer can back. The division rounds down: 11 bytes left hold 2 floats, so a count of 3
        // is refused. Once this has passed, the f32 calls below cannot run short.
        if (!u32(&count) || count != expected || remaining() / 4 < count)
            return false;
        values->resize(count);
        for (float& v : *values)
            f32(&v);
        return true;
    }
    // Compares at the start of the buffer, not at offset_, so it has to be the first read.
    bool magic() {
        if (remaining() < kMagicLength ||
            std::memcmp(bytes_.constData(), kMagic, kMagicLength) != 0) {
            return false;
        }
        offset_ += kMagicLength;
        return true;
    }
    size_t remaining() const { return size_t(bytes_.size()) - offset_; }

  private:
    // Refers to the caller's array, which must outlive the reader.
    const QByteArray& bytes_;
    size_t offset_ = 0;
};

bool validDimension(uint32_t d) {
    return d >= 1 && d <= kMaxDimension;
}

// The output length of a window of `kernel` moved by `stride` over `size`, as
// TensorFlow defines valid and same padding; 0 when the window does not fit.
uint32_t windowOutput(uint32_t size, uint32_t kernel, uint32_t stride, NetworkPadding padding) {
    // Size 224, kernel 3 and stride 2 give (224 + 1) / 2 = 112 with same padding and 221 / 2 + 1 =
    // 111 with valid padding. The stride must not be 0, which readWindow sees to, and the kernel
    // is compared first because the unsigned subtraction would wrap.
    if (padding == NetworkPadding::Same)
        return (size + stride - 1) / stride;
    return size < kernel ? 0 : (size - kernel) / stride + 1;
}

bool allFinite(const std::vector<float>& values) {
    for (float v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Reads the five fields in the order in which `window` in serializeNetwork writes them. False
// stands for a value out of range as well as for the end of the data.
bool readWindow(Reader& in, NetworkLayer& layer) {
    uint32_t padding = 0;
    if (!in.u32(&layer.kernelHeight) || !in.u32(&layer.kernelWidth) ||
        !in.u32(&layer.strideHeight) || !in.u32(&layer.strideWidth) || !in.u32(&padding)) {
        return false;
    }
    // Tested before the cast, so that only the stored values 0 and 1 become a NetworkPadding.
    if (padding > 1)
        return false;
    layer.padding = NetworkPadding(padding);
    return validDimension(layer.kernelHeight) && validDimension(layer.kernelWidth) &&
           validDimension(layer.strideHeight) && validDimension(layer.strideWidth);
}

// Reads the parameters of `layer` and checks its stored output shape against
// the one its input and parameters give. Returns the reason on failure.
QString readLayer(Reader& in, NetworkLayer& layer, const std::vector<NetworkLayer>& earlier) {
    const auto truncated = QStringLiteral("the file ends inside layer %1").arg(layer.name);
    NetworkShape expected;
    // Only the Input kind has no inputs. For the others parseNetworkFile has already matched the
    // number of inputs to the kind and checked that each index names an earlier layer, so the
    // lookups here need no test of their own.
    const NetworkShape input =
        layer.inputs.empty() ? NetworkShape{} : earlier[layer.inputs[0]].shape;
    switch (layer.kind) {
        case NetworkLayerKind::Input:
            // Nothing comes before the input layer to compute from, so its stored shape stands;
            // parseNetworkFile has already checked its range.
            expected = layer.shape;
            break;
        case NetworkLayerKind::ZeroPadding2D:
            if (!in.u32(&layer.padTop) || !in.u32(&layer.padBottom) || !in.u32(&layer.padLeft) ||
                !in.u32(&layer.padRight)) {
                return truncated;
            }
            if (layer.padTop > kMaxDimension || layer.padBottom > kMaxDimension ||
                layer.padLeft > kMaxDimension || layer.padRight > kMaxDimension) {
                return QStringLiteral("layer %1 has an impossible padding").arg(layer.name);
            }
            // A height of 224 padded by 0 and 1 gives 225. A padded side above kMaxDimension
            // cannot equal a stored one, so the comparison after the switch refuses it.
            expected = {input.height + layer.padTop + layer.padBottom,
                        input.width + layer.padLeft + layer.padRight, input.channels};
            break;
        case NetworkLayerKind::Conv2D:
        case NetworkLayerKind::DepthwiseConv2D: {
            if (!readWindow(in, layer) || !in.u32(&layer.filters))
                return truncated;
            if (!validDimension(layer.filters)) {
                return QStringLiteral("layer %1 has an impossible filter count").arg(layer.name);
            }
            // Only a flatten has more channels than any dimension; keeping
            // convolution inputs within that bound keeps the products below in range.
            if (input.channels > kMaxDimension) {
                return QStringLiteral("layer %1 reads too many channels").arg(layer.name);
            }
            const bool depthwise = layer.kind == NetworkLayerKind::DepthwiseConv2D;
            // A depthwise layer applies `filters` kernels to each input channel, so 32 channels
            // with 2 filters give 64 outputs. A plain convolution gives `filters` outputs whatever
            // it reads.
            const size_t outChannels =
                depthwise ? size_t(input.channels) * layer.filters : layer.filters;
            // One formula serves both kinds: a 3 x 3 convolution from 32 to 64 channels has 18,432
            // weights, a 3 x 3 depthwise one over 32 channels with 1 filter has 288.
            const size_t kernelCount =
                size_t(layer.kernelHeight) * layer.kernelWidth * input.channels * layer.filters;
            if (outChannels > kMaxDimension || kernelCount > kMaxTensorValues) {
                return QStringLiteral("layer %1 is too large").arg(layer.name);
            }
            if (!in.floats(kernelCount, &layer.kernel) || !in.floats(outChannels, &layer.bias)) {
                return QStringLiteral("the weights of layer %1 do not match its shape")
                    .arg(layer.name);
            }
            if (!allFinite(layer.kernel) || !allFinite(layer.bias)) {
                return QStringLiteral("layer %1 has weights that are not finite").arg(layer.name);
            }
            // A window that does not fit yields 0, which no stored height or width can equal, so
            // it is refused by the comparison after the switch.
            expected = {
                windowOutput(input.height, layer.kernelHeight, layer.strideHeight, layer.padding),
                windowOutput(input.width, layer.kernelWidth, layer.strideWidth, layer.padding),
                uint32_t(outChannels)};
            break;
        }
        case NetworkLayerKind::ReLU:
            if (!in.f32(&layer.maxValue))
                return truncated;
            // Negated so that NaN, for which every comparison is false, is refused as well;
            // infinity passes.
            if (!(layer.maxValue > 0)) {
                return QStringLiteral("layer %1 has an impossible clamp").arg(layer.name);
            }
            expected = input;
            break;
        case NetworkLayerKind::Add:
            // All three sides must match; nothing is broadcast. The second index exists because an
            // Add layer has been held to exactly two inputs.
            if (!(earlier[layer.inputs[1]].shape == input)) {
                return QStringLiteral("layer %1 adds tensors of different shapes").arg(layer.name);
            }
            expected = input;
            break;
        case NetworkLayerKind::AveragePooling2D:
            if (!readWindow(in, layer))
                return truncated;
            expected = {
                windowOutput(input.height, layer.kernelHeight, layer.strideHeight, layer.padding),
                windowOutput(input.width, layer.kernelWidth, layer.strideWidth, layer.padding),
                input.channels};
            break;
        case NetworkLayerKind::Flatten:
            // An input of 7 x 7 x 1280 becomes 1 x 1 x 62,720. The cast keeps the value because
            // each earlier layer's count is at most 2^28.
            expected = {1, 1, uint32_t(input.count())};
            break;
    }
    if (!(layer.shape == expected)) {
        return QStringLiteral("layer %1 has shape %2 x %3 x %4, its inputs give %5 x %6 x %7")
            .arg(layer.name)
            .arg(layer.shape.height)
            .arg(layer.shape.width)
            .arg(layer.shape.channels)
            .arg(expected.height)
            .arg(expected.width)
            .arg(expected.channels);
    }
    // An empty string means success, so every failure above has to return some text.
    return {};
}

size_t inputCountOf(NetworkLayerKind kind) {
    switch (kind) {
        case NetworkLayerKind::Input:
            return 0;
        case NetworkLayerKind::Add:
            return 2;
        default:
            return 1;
    }
}

// Has to pass before a stored number is cast to the enum. The test is a range from Input to
// Flatten, so a kind added outside it is refused until the bounds here change.
bool knownKind(uint32_t kind) {
    return kind >= uint32_t(NetworkLayerKind::Input) && kind <= uint32_t(NetworkLayerKind::Flatten);
}

class Writer {
  public:
    void u32(uint32_t v) {
        const char b[4] = {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff),
                           char(v >> 24 & 0xff)};
        bytes.append(b, 4);
    }
    void f32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void string(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        // The length counts UTF-8 bytes, as Reader::string expects, not characters; one outside
        // ASCII takes two or more.
        u32(uint32_t(utf8.size()));
        bytes.append(utf8);
    }
    void floats(const std::vector<float>& values) {
        u32(uint32_t(values.size()));
        for (float v : values)
            f32(v);
    }
    QByteArray bytes;
};

}  // namespace

std::optional<NetworkDescription> parseNetworkFile(const QByteArray& bytes, QString* error) {
    // Lets each check fail in one statement, since nullopt converts to the return type. `error`
    // may be null and is left alone on success.
    const auto refuse = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    Reader in(bytes);
    if (!in.magic())
        return refuse(QStringLiteral("not a network file"));
    uint32_t layerCount = 0;
    if (!in.u32(&layerCount))
        return refuse(QStringLiteral("the file ends in its header"));
    if (layerCount == 0 || layerCount > kMaxLayers) {
        return refuse(QStringLiteral("impossible layer count %1").arg(layerCount));
    }
    NetworkDescription network;
    // The layer count is only a claim so far, so the reservation is tied to the data left. A layer
    // takes at least 24 bytes, so dividing by 16 still leaves room for all that can follow: 160
    // bytes reserve 11 layers even if the header claims 100,000.
    network.layers.reserve(std::min<size_t>(layerCount, in.remaining() / 16 + 1));
    for (uint32_t index = 0; index < layerCount; ++index) {
        NetworkLayer layer;
        uint32_t kind = 0, inputCount = 0;
        if (!in.u32(&kind) || !in.string(&layer.name) || !in.u32(&inputCount)) {
            return refuse(QStringLiteral("the file ends at layer %1").arg(index));
        }
        if (!knownKind(kind)) {
            return refuse(
                QStringLiteral("layer %1 has the unknown kind %2").arg(layer.name).arg(kind));
        }
        layer.kind = NetworkLayerKind(kind);
        // Refuses both a first layer that is not the input and an input anywhere later.
        if ((index == 0) != (layer.kind == NetworkLayerKind::Input)) {
            return refuse(QStringLiteral("the input must be the first layer and the only one"));
        }
        // Checked before the resize, so a layer never holds more than two input indices.
        if (inputCount != inputCountOf(layer.kind)) {
            return refuse(QStringLiteral("layer %1 has %2 inputs").arg(layer.name).arg(inputCount));
        }
        layer.inputs.resize(inputCount);
        for (uint32_t& input : layer.inputs) {
            if (!in.u32(&input))
                return refuse(QStringLiteral("the file ends at layer %1").arg(index));
            // Also refuses a layer that reads itself. The layers therefore stand in an order in
            // which they can be computed, without cycles.
            if (input >= index) {
                return refuse(QStringLiteral("layer %1 reads a later layer").arg(layer.name));
            }
        }
        if (!in.u32(&layer.shape.height) || !in.u32(&layer.shape.width) ||
            !in.u32(&layer.shape.channels)) {
            return refuse(QStringLiteral("the file ends at layer %1").arg(index));
        }
        // A flattened layer holds all its values as channels.
        if (!validDimension(layer.shape.height) || !validDimension(layer.shape.width) ||
            layer.shape.channels == 0 || layer.shape.channels > kMaxTensorValues ||
            layer.shape.count() > kMaxTensorValues) {
            return refuse(QStringLiteral("layer %1 has an impossible shape").arg(layer.name));
        }
        if (QString reason = readLayer(in, layer, network.layers); !reason.isEmpty()) {
            return refuse(reason);
        }
        network.layers.push_back(std::move(layer));
    }
    uint32_t outputCount = 0;
    if (!in.u32(&outputCount))
        return refuse(QStringLiteral("the file ends before its outputs"));
    if (outputCount == 0 || outputCount > layerCount) {
        return refuse(QStringLiteral("impossible output count %1").arg(outputCount));
    }
    for (uint32_t i = 0; i < outputCount; ++i) {
        NetworkOutput output;
        if (!in.string(&output.name) || !in.u32(&output.layer)) {
            return refuse(QStringLiteral("the file ends in its outputs"));
        }
        if (output.name.isEmpty() || output.layer >= layerCount) {
            return refuse(QStringLiteral("output %1 names no layer").arg(output.name));
        }
        network.outputs.push_back(output);
    }
    // The outputs must use up the data to its last byte, so appended bytes are refused too.
    if (in.remaining() != 0)
        return refuse(QStringLiteral("the file goes on after its outputs"));
    return network;
}

std::optional<NetworkDescription> readNetworkFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // The whole content is in memory during the parse. The temporary array lives until the call
    // returns, and the description keeps its own copies of names and weights.
    return parseNetworkFile(file.readAll(), error);
}

// Writes what it is given without checking it; shapes or weight counts that do not agree are
// refused only when the bytes are parsed again.
QByteArray serializeNetwork(const NetworkDescription& network) {
    Writer out;
    out.bytes.append(kMagic, kMagicLength);
    out.u32(uint32_t(network.layers.size()));
    for (const NetworkLayer& layer : network.layers) {
        out.u32(uint32_t(layer.kind));
        out.string(layer.name);
        out.u32(uint32_t(layer.inputs.size()));
        for (uint32_t input : layer.inputs)
            out.u32(input);
        out.u32(layer.shape.height);
        out.u32(layer.shape.width);
        out.u32(layer.shape.channels);
        const auto window = [&] {
            out.u32(layer.kernelHeight);
            out.u32(layer.kernelWidth);
            out.u32(layer.strideHeight);
            out.u32(layer.strideWidth);
            out.u32(uint32_t(layer.padding));
        };
        switch (layer.kind) {
            case NetworkLayerKind::ZeroPadding2D:
                out.u32(layer.padTop);
                out.u32(layer.padBottom);
                out.u32(layer.padLeft);
                out.u32(layer.padRight);
                break;
            case NetworkLayerKind::Conv2D:
            case NetworkLayerKind::DepthwiseConv2D:
                window();
                out.u32(layer.filters);
                out.floats(layer.kernel);
                out.floats(layer.bias);
                break;
            case NetworkLayerKind::ReLU:
                out.f32(layer.maxValue);
                break;
            case NetworkLayerKind::AveragePooling2D:
                window();
                break;
            // Input, Add and Flatten have no parameters. A new kind that has some needs a case
            // here and in readLayer, or its fields would be missing from the bytes.
            default:
                break;
        }
    }
    out.u32(uint32_t(network.outputs.size()));
    for (const NetworkOutput& output : network.outputs) {
        out.string(output.name);
        out.u32(output.layer);
    }
    return out.bytes;
}

}  // namespace vorla
