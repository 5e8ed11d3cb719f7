/*
 * Turns a list of layers into XNNPACK operators bound to fixed buffers, and runs them one after
 * another. create() first plans which layers merge and how long each value is needed, then assigns
 * buffers, then makes the operators in layer order; each stage depends on the one before. A run
 * reads the input buffer and leaves each named output in a buffer that no later layer takes over,
 * from which output() copies it. Other buffers are shared between values whose lifetimes do not
 * overlap, so their contents are meaningful only during a run.
 */
#include "platform/ml/NetworkRunner.h"

#include "platform/ml/NetworkMemory.h"

#include <pthreadpool.h>
#include <xnnpack.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace vorla {

namespace {

struct Value {
    int buffer = -1;  // index into Impl::buffers
    size_t count = 0;
};

struct Buffer {
    // Can still grow while layers are being assigned; fixed once data is set.
    std::size_t size = 0;   // floats
    std::span<float> data;  // in the runner's memory, once every size is known
    bool inUse = false;
};

// TensorFlow's same padding: the total padding needed for the output size
// ceil(size / stride), with the odd pixel at the end.
void samePadding(uint32_t size, uint32_t kernel, uint32_t stride, uint32_t* before,
                 uint32_t* after) {
    // Size 224, kernel 3, stride 2: out is 112 and the total is 111 * 2 + 3 - 224 = 1, so nothing
    // is added before and one pixel after.
    const uint32_t out = (size + stride - 1) / stride;
    // Signed, because a stride wider than the kernel can make it negative: size 8, kernel 1,
    // stride 2 gives 6 + 1 - 8 = -1, which becomes 0.
    const int64_t total = std::max<int64_t>(int64_t(out - 1) * stride + kernel - size, 0);
    *before = uint32_t(total / 2);
    *after = uint32_t(total - total / 2);
}

bool initializeXnnpack() {
    static std::once_flag once;
    static bool ready = false;
    // The allocator is registered once for the whole process, whichever thread builds the first
    // runner. A failure is remembered too, so later calls return false without another attempt.
    std::call_once(once, [] {
        ready = xnn_initialize(&NetworkMemory::xnnpackAllocator()) == xnn_status_success;
    });
    return ready;
}

// How the layers map onto operators and buffers, decided before any operator
// exists: which padding layers fold into their readers, which ReLUs into the
// convolution they read, which layers share their source's buffer (a fused
// ReLU, a folded padding, a flatten) and the last layer that reads each value.
struct LayerPlan {
    std::vector<bool> foldedPadding, fusedRelu;
    std::vector<float> clampMax;  // a convolution's upper output clamp
    std::vector<size_t> owner;    // the layer whose buffer a layer's value lives in
    // Indexed by owning layer. The layer count, which is no layer's index, marks a value that has
    // to last to the end of the run.
    std::vector<size_t> lastRead;
};

bool isConvolution(const NetworkLayer& layer) {
    return layer.kind == NetworkLayerKind::Conv2D ||
           layer.kind == NetworkLayerKind::DepthwiseConv2D;
}

LayerPlan planLayers(const NetworkDescription& network) {
    const auto& layers = network.layers;
    const size_t n = layers.size();
    std::vector<std::vector<size_t>> readers(n);
    // A layer that reads one source twice, such as an Add of a value to itself, is listed twice.
    for (size_t i = 0; i < n; ++i) {
        for (uint32_t input : layers[i].inputs)
            readers[input].push_back(i);
    }
    std::vector<bool> isOutput(n, false);
    for (const NetworkOutput& output : network.outputs)
        isOutput[output.layer] = true;

    LayerPlan plan;
    plan.foldedPadding.assign(n, false);
    plan.fusedRelu.assign(n, false);
    for (size_t i = 0; i < n; ++i) {
        const NetworkLayer& layer = layers[i];
        if (layer.kind == NetworkLayerKind::ZeroPadding2D && !isOutput[i] && !readers[i].empty()) {
            // One reader that cannot pad for itself, or that computes its own padding, is enough
            // to keep the padding as a separate operator, since that reader needs the padded
            // values in memory.
            plan.foldedPadding[i] =
                std::all_of(readers[i].begin(), readers[i].end(), [&](size_t r) {
                    return isConvolution(layers[r]) && layers[r].padding == NetworkPadding::Valid;
                });
        }
        if (layer.kind == NetworkLayerKind::ReLU) {
            const size_t source = layer.inputs[0];
            // The convolution's unclamped values are never stored after fusing, so nothing but
            // this ReLU may want them: neither a second reader nor a named output.
            plan.fusedRelu[i] =
                isConvolution(layers[source]) && readers[source].size() == 1 && !isOutput[source];
        }
    }
    plan.clampMax.assign(n, std::numeric_limits<float>::infinity());
    for (size_t i = 0; i < n; ++i) {
        if (plan.fusedRelu[i])
            plan.clampMax[layers[i].inputs[0]] = layers[i].maxValue;
    }

    plan.owner.resize(n);
    // Ascending order matters: a source's owner is final before its readers ask for it, so chains
    // resolve in one step. With convolution 2, fused ReLU 3 and flatten 4, owner[3] is 2 and
    // owner[4] becomes owner[3], also 2.
    for (size_t i = 0; i < n; ++i) {
        const bool alias = plan.fusedRelu[i] || plan.foldedPadding[i] ||
                           layers[i].kind == NetworkLayerKind::Flatten;
        plan.owner[i] = alias ? plan.owner[layers[i].inputs[0]] : i;
    }
    plan.lastRead.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const size_t own = plan.owner[i];
        // Starting from the layer's own index gives a value without readers a lifetime too. Reads
        // through an alias count towards the owner, since that is the buffer that must stay
        // intact.
        plan.lastRead[own] = std::max(plan.lastRead[own], i);
        for (uint32_t input : layers[i].inputs) {
            const size_t source = plan.owner[input];
            plan.lastRead[source] = std::max(plan.lastRead[source], i);
        }
        if (isOutput[i])
            plan.lastRead[own] = n;
    }
    return plan;
}

}  // namespace

struct NetworkRunner::Impl {
    // First, so that it goes last, after the operators it holds.
    NetworkMemory memory;
    std::vector<Buffer> buffers;
    std::vector<Value> values;  // per layer
    // In layer order, which run() follows; the sharing of buffers is correct for that order alone.
    std::vector<xnn_operator_t> operators;
    pthreadpool_t threadpool = nullptr;
    std::vector<NetworkOutput> outputs;

    ~Impl() {
        // Deleting an operator frees its blocks through XNNPACK's allocator. Without the scope
        // those pointers, which lie in mappings, would reach free().
        const NetworkMemory::Scope scope(memory);
        for (xnn_operator_t op : operators)
            xnn_delete_operator(op);
        if (threadpool)
            pthreadpool_destroy(threadpool);
    }

    // A free buffer of at least `count` floats; buffers are reused once every
    // reader of their value has been planned, which keeps the working set of
    // one image small enough to stay in the caches.
    int acquire(size_t count) {
        int best = -1;
        for (size_t i = 0; i < buffers.size(); ++i) {
            if (buffers[i].inUse)
                continue;
            // Takes the smallest free buffer that is large enough: with 100, 400 and 300 free and
            // 250 wanted, the choice moves from 100 to 400 to 300. If none is large enough, the
            // first free one is returned too small and assignBuffers() enlarges it.
            if (best < 0 || (buffers[i].size >= count && (buffers[best].size < count ||
                                                          buffers[i].size < buffers[best].size))) {
                best = int(i);
            }
        }
        if (best < 0) {
            buffers.emplace_back();
            best = int(buffers.size() - 1);
        }
        buffers[best].inUse = true;
        return best;
    }

    // The stages of create(), after planLayers(): the buffers (false when
    // their memory cannot be had), then one operator per layer that owns its
    // value. `scratch` holds a convolution's reordered kernel until XNNPACK
    // has packed it, reused layer after layer.
    bool assignBuffers(const std::vector<NetworkLayer>& layers, const LayerPlan& plan);
    xnn_status makeOperator(const std::vector<NetworkLayer>& layers, size_t i,
                            const LayerPlan& plan, std::vector<float>& scratch, xnn_operator_t* op);
    xnn_status makeConvolution(const std::vector<NetworkLayer>& layers, size_t i,
                               const LayerPlan& plan, std::vector<float>& scratch,
                               xnn_operator_t* op);
    float* data(size_t layer);
};

NetworkRunner::NetworkRunner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

NetworkRunner::~NetworkRunner() = default;

QStringList NetworkRunner::outputNames() const {
    QStringList names;
    for (const NetworkOutput& output : impl_->outputs)
        names << output.name;
    return names;
}

// Operators are bound to buffer pointers, so every buffer's size is fixed
// before the first operator is made.
bool NetworkRunner::Impl::assignBuffers(const std::vector<NetworkLayer>& layers,
                                        const LayerPlan& plan) {
    const size_t n = layers.size();
    values.resize(n);
    std::vector<int> bufferOf(n, -1);
    for (size_t i = 0; i < n; ++i) {
        if (plan.owner[i] != i)
            continue;
        // The layer's buffer is taken before those of its inputs are released below, so an
        // operator never writes over values it is still reading. In a plain chain of layers the
        // values thus alternate between two buffers.
        bufferOf[i] = acquire(layers[i].shape.count());
        Buffer& buffer = buffers[bufferOf[i]];
        buffer.size = std::max(buffer.size, layers[i].shape.count());
        for (size_t j = 0; j < i; ++j) {
            if (plan.owner[j] == j && bufferOf[j] >= 0 && plan.lastRead[j] == i)
                buffers[bufferOf[j]].inUse = false;
        }
        // Nobody reads this value later, so its buffer is free for the next layer; the operator
        // still needs it as a place to write.
        if (plan.lastRead[i] <= i)
            buffers[bufferOf[i]].inUse = false;
    }
    // Aliases point at their owner's buffer but keep the count of their own shape. For a folded
    // padding that count is larger than the buffer; only output() uses counts, and a named output
    // is never folded.
    for (size_t i = 0; i < n; ++i)
        values[i] = {bufferOf[plan.owner[i]], layers[i].shape.count()};
    // Memory is taken only now, when sizes are final. It is never given back singly, so enlarging
    // a buffer after allocation would waste its first place.
    for (Buffer& buffer : buffers) {
        buffer.data = memory.floats(buffer.size);
        if (buffer.data.size() != buffer.size)
            return false;
    }
    return true;
}

// Goes through the owner, so a fused ReLU, a folded padding or a flatten can be asked for like any
// other layer. Valid only after assignBuffers() has succeeded.
float* NetworkRunner::Impl::data(size_t layer) {
    return buffers[values[layer].buffer].data.data();
}

xnn_status NetworkRunner::Impl::makeConvolution(const std::vector<NetworkLayer>& layers, size_t i,
                                                const LayerPlan& plan, std::vector<float>& scratch,
                                                xnn_operator_t* op) {
    const NetworkLayer& layer = layers[i];
    const size_t source = layer.inputs[0];
    NetworkShape in = layers[source].shape;
    uint32_t top = 0, bottom = 0, left = 0, right = 0;
    size_t read = source;
    // The convolution skips the padding layer: it takes over the four margins and reads the
    // unpadded source, whose shape then replaces the padded one. That source is never a folded
    // padding itself, as only convolutions read those.
    if (plan.foldedPadding[source]) {
        const NetworkLayer& pad = layers[source];
        top = pad.padTop, bottom = pad.padBottom, left = pad.padLeft, right = pad.padRight;
        read = pad.inputs[0];
        in = layers[read].shape;
    }
    // Overwrites no folded margins, since planLayers() folds a padding only when its readers all
    // use valid padding.
    if (layer.padding == NetworkPadding::Same) {
        samePadding(in.height, layer.kernelHeight, layer.strideHeight, &top, &bottom);
        samePadding(in.width, layer.kernelWidth, layer.strideWidth, &left, &right);
    }
    const bool depthwise = layer.kind == NetworkLayerKind::DepthwiseConv2D;
    // (height, width, channels, multiplier) is already the layout of a
    // depthwise convolution.
    const float* kernel = layer.kernel.data();
    if (!depthwise) {
        // (height, width, in, out) to (out, height, width, in).
        const size_t kh = layer.kernelHeight, kw = layer.kernelWidth, ci = in.channels,
                     co = layer.filters;
        scratch.resize(layer.kernel.size());
        // With a 3 x 3 kernel, 2 inputs and 4 filters, the weight at y 1, x 2, c 1, o 3 moves from
        // index ((1 * 3 + 2) * 2 + 1) * 4 + 3 = 47 to ((3 * 3 + 1) * 3 + 2) * 2 + 1 = 65.
        for (size_t y = 0; y < kh; ++y)
            for (size_t x = 0; x < kw; ++x)
                for (size_t c = 0; c < ci; ++c)
                    for (size_t o = 0; o < co; ++o)
                        scratch[((o * kh + y) * kw + x) * ci + c] =
                            layer.kernel[((y * kw + x) * ci + c) * co + o];
        kernel = scratch.data();
    }
    // A depthwise convolution is one group per channel: 32 channels with multiplier 2 make 32
    // groups of 1 input and 2 outputs, 64 channels in all. An ordinary one is a single group over
    // all channels.
    const uint32_t groups = depthwise ? in.channels : 1;
    const size_t groupIn = depthwise ? 1 : in.channels;
    const size_t groupOut = layer.filters;
    const float lower = plan.clampMax[i] < std::numeric_limits<float>::infinity()
                            ? 0.0f
                            : -std::numeric_limits<float>::infinity();
    xnn_status status = xnn_create_convolution2d_nhwc_f32(
        top, right, bottom, left, layer.kernelHeight, layer.kernelWidth, layer.strideHeight,
        layer.strideWidth, 1, 1, groups, groupIn, groupOut, in.channels, layer.shape.channels,
        kernel, layer.bias.data(), lower, plan.clampMax[i],
        depthwise ? XNN_FLAG_DEPTHWISE_CONVOLUTION : 0, op);
    if (status == xnn_status_success) {
        // Binds the operator to its buffers for good, so later runs need no setup. The size given
        // is the unpadded one; the margins were passed at creation.
        status = xnn_setup_convolution2d_nhwc_f32(*op, 1, in.height, in.width, data(read), data(i),
                                                  threadpool);
    }
    return status;
}

xnn_status NetworkRunner::Impl::makeOperator(const std::vector<NetworkLayer>& layers, size_t i,
                                             const LayerPlan& plan, std::vector<float>& scratch,
                                             xnn_operator_t* op) {
    const NetworkLayer& layer = layers[i];
    const size_t source = layer.inputs[0];
    const NetworkShape in = layers[source].shape;
    xnn_status status = xnn_status_success;
    switch (layer.kind) {
        case NetworkLayerKind::Conv2D:
        case NetworkLayerKind::DepthwiseConv2D:
            return makeConvolution(layers, i, plan, scratch, op);
        case NetworkLayerKind::ZeroPadding2D: {
            const float zero = 0.0f;
            const size_t shape[4] = {1, in.height, in.width, in.channels};
            const size_t before[4] = {0, layer.padTop, layer.padLeft, 0};
            const size_t after[4] = {0, layer.padBottom, layer.padRight, 0};
            // Reached only by paddings that could not be folded. The operator copies 32-bit words
            // whatever their type, so it serves floats; only the height and width axes get
            // margins.
            status = xnn_create_constant_pad_nd_x32(&zero, 0, op);
            if (status == xnn_status_success) {
                status = xnn_setup_constant_pad_nd_x32(*op, 4, shape, before, after, data(source),
                                                       data(i), threadpool);
            }
            return status;
        }
        case NetworkLayerKind::ReLU:
            // A ReLU that was not fused. Clamping does not depend on position, so the image is
            // passed as height * width rows of one pixel each.
            status = xnn_create_clamp_nc_f32(in.channels, in.channels, in.channels, 0.0f,
                                             layer.maxValue, 0, op);
            if (status == xnn_status_success) {
                status = xnn_setup_clamp_nc_f32(*op, size_t(in.height) * in.width, data(source),
                                                data(i), threadpool);
            }
            return status;
        case NetworkLayerKind::Add: {
            const size_t shape[4] = {1, in.height, in.width, in.channels};
            status = xnn_create_add_nd_f32(-std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::infinity(), 0, op);
            if (status == xnn_status_success) {
                // Both operands get the same shape, so nothing is broadcast. The infinite limits
                // leave the sum unclamped; a ReLU after an Add stays a layer of its own.
                status = xnn_setup_add_nd_f32(*op, 4, shape, 4, shape, data(source),
                                              data(layer.inputs[1]), data(i), threadpool);
            }
            return status;
        }
        case NetworkLayerKind::AveragePooling2D:
            // Averages each channel over all height * width pixels, which is why create() refuses
            // any smaller window before coming here.
            status = xnn_create_global_average_pooling_nwc_f32(
                in.channels, in.channels, in.channels, -std::numeric_limits<float>::infinity(),
                std::numeric_limits<float>::infinity(), 0, op);
            if (status == xnn_status_success) {
                status = xnn_setup_global_average_pooling_nwc_f32(
                    *op, 1, size_t(in.height) * in.width, data(source), data(i), threadpool);
            }
            return status;
        case NetworkLayerKind::Input:
        // A flatten changes the shape but not the order of the values, so it shares its source's
        // buffer and create() passes it over.
        case NetworkLayerKind::Flatten:
            return status;
    }
    return status;
}

std::unique_ptr<NetworkRunner> NetworkRunner::create(const NetworkDescription& network,
                                                     size_t threads, QString* error) {
    const auto refuse = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::unique_ptr<NetworkRunner>();
    };
    // Comes before the scope is opened, so that what XNNPACK sets up for the whole process is not
    // placed in this runner's memory and lost with it.
    if (!initializeXnnpack())
        return refuse(QStringLiteral("XNNPACK does not run on this CPU"));
    // Input indices, shapes and weight counts are used without further checks from here on; a
    // description built by hand has to keep the rules readNetworkFile enforces.
    const auto& layers = network.layers;
    if (layers.empty() || layers[0].kind != NetworkLayerKind::Input)
        return refuse(QStringLiteral("the network has no input"));
    for (const NetworkLayer& layer : layers) {
        if (layer.kind == NetworkLayerKind::AveragePooling2D &&
            (layer.kernelHeight != layers[layer.inputs[0]].shape.height ||
             layer.kernelWidth != layers[layer.inputs[0]].shape.width ||
             layer.padding != NetworkPadding::Valid)) {
            return refuse(
                QStringLiteral("layer %1: only a pooling over the whole image is supported")
                    .arg(layer.name));
        }
    }

    const LayerPlan plan = planLayers(network);
    auto impl = std::make_unique<Impl>();
    impl->outputs = network.outputs;
    // With one thread the pool stays null, and XNNPACK then works on the calling thread.
    if (threads > 1)
        impl->threadpool = pthreadpool_create(threads);
    // What XNNPACK allocates for the operators lies in the runner's memory
    // too (NetworkMemory.h).
    const NetworkMemory::Scope scope(impl->memory);
    if (!impl->assignBuffers(layers, plan))
        return refuse(QStringLiteral("no memory for the network's values"));
    std::vector<float> scratch;
    // Layer 0 is the input, which the caller fills. Layers that live in another's buffer are
    // skipped, because the owner's operator or their reader does their work.
    for (size_t i = 1; i < layers.size(); ++i) {
        if (plan.owner[i] != i)
            continue;
        xnn_operator_t op = nullptr;
        const xnn_status status = impl->makeOperator(layers, i, plan, scratch, &op);
        // Kept before the status is looked at: an operator that was created but failed its setup
        // is then still deleted with the others when impl goes.
        if (op)
            impl->operators.push_back(op);
        if (status != xnn_status_success) {
            return refuse(QStringLiteral("layer %1 cannot be built (XNNPACK status %2)")
                              .arg(layers[i].name)
                              .arg(int(status)));
        }
    }

    std::unique_ptr<NetworkRunner> runner(new NetworkRunner(std::move(impl)));
    runner->inputShape_ = layers[0].shape;
    return runner;
}

// The buffer may be larger than the input, having been shared with a bigger value, so the span is
// cut to the input's count. For the same reason a run can overwrite it, and it has to be filled
// again before each run.
std::span<float> NetworkRunner::input() {
    return impl_->buffers[impl_->values[0].buffer].data.first(inputShape_.count());
}

bool NetworkRunner::run() {
    // Stops at the first failure, leaving the later values, outputs included, from an earlier run
    // or half written.
    for (xnn_operator_t op : impl_->operators) {
        if (xnn_run_operator(op, impl_->threadpool) != xnn_status_success)
            return false;
    }
    return true;
}

bool NetworkRunner::run(std::span<const float> values) {
    if (values.size() != inputShape_.count())
        return false;
    std::copy(values.begin(), values.end(), input().begin());
    return run();
}

// Meaningful after a successful run. The copy stays valid when the next run overwrites the buffer;
// an unknown name gives none, and of two equal names the first counts.
std::optional<std::vector<float>> NetworkRunner::output(const QString& outputName) const {
    const auto output = std::find_if(impl_->outputs.begin(), impl_->outputs.end(),
                                     [&](const NetworkOutput& o) { return o.name == outputName; });
    if (output == impl_->outputs.end())
        return std::nullopt;
    const Value& value = impl_->values[output->layer];
    const float* begin = impl_->buffers[value.buffer].data.data();
    return std::vector<float>(begin, begin + value.count);
}

std::size_t NetworkRunner::mappedBytes() const {
    return impl_->memory.mappedBytes();
}

std::optional<std::vector<float>> NetworkRunner::run(std::span<const float> input,
                                                     const QString& outputName) {
    // The name is checked first, so an unknown one costs no run.
    if (!outputNames().contains(outputName) || !run(input))
        return std::nullopt;
    return output(outputName);
}

}  // namespace vorla
