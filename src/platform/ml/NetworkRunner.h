#pragma once
// Runs a network of NetworkFile's layer kinds on the CPU with XNNPACK
// operators, one image at a time, NHWC float32.
//
// The operators are created and bound to their buffers once, in create(); run()
// only copies the input in and runs them. The buffers and the operators' own
// memory lie in the runner's NetworkMemory, which goes back to the system
// as a whole when the runner is destroyed. Batch normalisation arrives folded
// into the convolutions; a ReLU that is the only reader of a convolution
// becomes that convolution's output clamp, a zero padding read only by valid
// convolutions becomes their implicit padding, depthwise convolutions are
// grouped convolutions and a pooling over the whole image is a global average
// pooling.
//
// Threads: run() is not reentrant (one image at a time, from one thread at a
// time); inside one run the operators may use the runner's own small thread
// pool.

#include "platform/ml/NetworkFile.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vorla {

class NetworkRunner {
  public:
    // The runner for `network`, using `threads` threads inside each run (0 or
    // 1: the calling thread only); none with the reason in `error` when a
    // layer cannot be built.
    static std::unique_ptr<NetworkRunner> create(const NetworkDescription& network, size_t threads,
                                                 QString* error);
    ~NetworkRunner();
    NetworkRunner(const NetworkRunner&) = delete;
    NetworkRunner& operator=(const NetworkRunner&) = delete;

    NetworkShape inputShape() const { return inputShape_; }
    QStringList outputNames() const;

    // Runs the network on `input` (inputShape().count() values, height x width
    // x channels) and returns the output `outputName`; none when the input has
    // another size, no output has that name or an operator fails.
    std::optional<std::vector<float>> run(std::span<const float> input, const QString& outputName);
    // Runs the network on `input`; false when it has another size or an
    // operator fails. output() then reads the named outputs of that run.
    bool run(std::span<const float> input);
    // The input's inputShape().count() values, to be filled in place, and a
    // run on what they hold.
    std::span<float> input();
    bool run();
    std::optional<std::vector<float>> output(const QString& outputName) const;

    // The bytes the runner's memory maps: its values' buffers and what
    // XNNPACK allocated for its operators.
    std::size_t mappedBytes() const;

  private:
    struct Impl;
    explicit NetworkRunner(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    NetworkShape inputShape_;
};

}  // namespace vorla
