// Times our XNNPACK runner and OpenCV's DNN module on the same network and
// weights (the ONNX export of the resource "MobileNet"), in turns, each on one
// thread and on all threads, prints the median milliseconds per image and the
// largest difference between their outputs, and times the whole classifier
// step (MobileNetFeatures::computeFeatures on a 128 x 128 image).
//
//   ml_bench MOBILENET_RESOURCE MOBILENET_ONNX [IMAGES]
#include "features/FeatureVector.h"
#include "features/MobileNetFeatures.h"
#include "platform/ml/NetworkRunner.h"
#include "platform/system/ProcessSetup.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Side of the square input in pixels. The buffer sizes and the index arithmetic of inputImage and
// toBlob both depend on it.
constexpr int kSize = 224;
const QString kOutput = QStringLiteral("MobilenetV2__Logits__AvgPool__0");

// Photo-like input: smooth colour ramps with a little deterministic noise.
std::vector<float> inputImage(int seed) {
    // Interleaved layout: channel c of pixel (x, y) lies at (y * 224 + x) * 3 + c.
    std::vector<float> hwc(size_t(kSize) * kSize * 3);
    // The noise depends on the seed alone, so every run measures the same images. Unsigned
    // arithmetic wraps at 32 bits, which the generator below relies on.
    uint32_t state = 77u + uint32_t(seed);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                // Channel 0 follows x, channel 1 follows y and channel 2 their mean. Each seed
                // shifts the ramps by 37 levels, so the inputs differ.
                const int ramp = (c == 0 ? x : c == 1 ? y : (x + y) / 2) + seed * 37;
                // The ramp gives at most 255 * 3 / 4 = 191 and the top six bits of the state at
                // most 63, so the sum stays within 254 and the value below 1. With x = 200 and
                // seed 1, channel 0 has ramp 237, which gives 177 plus noise.
                hwc[(size_t(y) * kSize + x) * 3 + c] =
                    float((ramp % 256) * 3 / 4 + int(state >> 26)) / 255.0f;
            }
    return hwc;
}

// Reorders interleaved pixels into the planar batch, channel, row, column layout that OpenCV's
// network takes. Channel 1 of pixel 1, for example, moves from index 4 to 50176 + 1 = 50177.
cv::Mat toBlob(const std::vector<float>& hwc) {
    const int shape[4] = {1, 3, kSize, kSize};
    cv::Mat blob(4, shape, CV_32F);
    float* out = blob.ptr<float>();
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kSize * kSize; ++i)
            out[c * kSize * kSize + i] = hwc[size_t(i) * 3 + c];
    return blob;
}

double elapsedMs(const std::function<void()>& step) {
    const auto t0 = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy because nth_element reorders it. The list must not be empty; for an even count the
// result is the upper of the two middle values, so 50 times give the 26th smallest.
double median(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

double medianMs(int runs, const std::function<void()>& step) {
    // Untimed warm-up calls keep first-use costs, such as allocations and cold caches, out of the
    // median.
    for (int i = 0; i < 3; ++i)
        step();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(elapsedMs(step));
    return median(times);
}

// The medians of two steps timed in turns (a b, b a, a b, ...), so that a
// change of the machine's load during the runs weighs on both alike.
std::pair<double, double> alternatingMediansMs(int runs, const std::function<void()>& a,
                                               const std::function<void()>& b) {
    for (int i = 0; i < 3; ++i) {
        a();
        b();
    }
    std::vector<double> timesA, timesB;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            timesA.push_back(elapsedMs(a));
            timesB.push_back(elapsedMs(b));
        } else {
            timesB.push_back(elapsedMs(b));
            timesA.push_back(elapsedMs(a));
        }
    }
    return {median(timesA), median(timesB)};
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // The first field is the one-minute average: "0.52 0.58 0.59 1/467 1234" gives "0.52".
    return QString::fromLatin1(file.readLine()).section(' ', 0, 0);
}

}  // namespace

// Returns 2 for missing arguments, and 1 when the network can't be read, a runner can't be created
// or a feature computation failed.
int main(int argc, char** argv) {
    vorla::setUpProcess();
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: ml_bench MOBILENET_RESOURCE MOBILENET_ONNX [IMAGES]\n");
        return 2;
    }
    // At least five runs, which also keeps the lists given to median from being empty. Text that
    // is no number counts as 0 and so gives five.
    const int runs = argc > 3 ? std::max(5, std::atoi(argv[3])) : 50;
    // hardware_concurrency may answer 0 when the count is unknown.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    QString error;
    const auto network = vorla::readNetworkFile(argv[1], &error);
    if (!network) {
        std::fprintf(stderr, "ml_bench: %s\n", qPrintable(error));
        return 1;
    }
    // The whole step first, before any thread pool of the comparison exists.
    vorla::MobileNetFeatures::loadPrincipalComponentResources();
    QImage photo(128, 128, QImage::Format_RGB32);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            photo.setPixel(x, y, qRgb(x * 2, y * 2, (x * y) % 256));
    bool ok = true;
    const auto computeFeatures = [&] {
        std::vector<float> features(vorla::featureVectorLength, 0.0f);
        // The call stands before "&& ok", so it runs even after an earlier failure, and one
        // failure keeps ok false for good.
        ok = vorla::MobileNetFeatures::computeFeatures(photo, features, vorla::descriptorLength,
                                                       vorla::featureVectorLength) &&
             ok;
    };
    computeFeatures();  // loads the network
    // The counters are read after the loading call, so the means below leave it out. They do
    // include the three warm-up calls of medianMs, which the median doesn't.
    const int calls0 = vorla::MobileNetFeatures::mobileNetCallCount();
    const double network0 = vorla::MobileNetFeatures::mobileNetTime();
    const double projection0 = vorla::MobileNetFeatures::pcaTime();
    const double step = medianMs(runs, computeFeatures);
    // At least 1, as the means divide by it.
    const int calls = std::max(1, vorla::MobileNetFeatures::mobileNetCallCount() - calls0);
    std::printf(
        "MobileNetFeatures::computeFeatures (128 x 128 image, 1 thread): median %.2f ms%s\n"
        "  mean network step %.2f ms, mean projection %.3f ms\n\n",
        step, ok ? "" : " (FAILED)",
        1e3 * (vorla::MobileNetFeatures::mobileNetTime() - network0) / calls,
        1e3 * (vorla::MobileNetFeatures::pcaTime() - projection0) / calls);

    cv::dnn::Net net = cv::dnn::readNetFromONNX(argv[2]);
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);

    std::vector<std::vector<float>> inputs;
    for (int i = 0; i < 4; ++i)
        inputs.push_back(inputImage(i));

    // Converted ahead of time so that the reordering isn't charged to OpenCV. blobs[i] holds the
    // same image as inputs[i].
    std::vector<cv::Mat> blobs;
    for (const auto& input : inputs)
        blobs.push_back(toBlob(input));
    std::vector<int> threadCounts{1};
    for (int t : {2, 4, cores}) {
        // Keeps the list rising, without duplicates and within the cores: 6 cores give 1, 2, 4, 6,
        // while 4 cores give 1, 2, 4 and 3 cores give 1, 2, 3.
        if (t > threadCounts.back() && t <= cores)
            threadCounts.push_back(t);
    }
    std::printf("MobileNetV2 pool, median ms per image over %d images (%d cores, load %s)\n", runs,
                cores, qPrintable(loadAverage()));
    std::printf("%8s %22s %16s %8s\n", "threads", "our runner (XNNPACK)", "OpenCV DNN 4.6",
                "ratio");
    double largest = 0;
    for (int threads : threadCounts) {
        // Our runner gets its thread count at creation, so each count needs a new one, while
        // OpenCV's count is a global setting changed below.
        auto runner = vorla::NetworkRunner::create(*network, size_t(threads), &error);
        if (!runner) {
            std::fprintf(stderr, "ml_bench: %s\n", qPrintable(error));
            return 1;
        }
        cv::setNumThreads(threads);
        // One counter for each side. Both steps run once a round, so they see the same image in
        // each round whichever goes first; the warm-up uses images 0 to 2 and the first timed
        // round image 3.
        size_t k = 0;
        size_t l = 0;
        const auto [ours, theirs] = alternatingMediansMs(
            runs, [&] { runner->run(inputs[k++ % inputs.size()], kOutput); },
            [&] {
                net.setInput(blobs[l++ % blobs.size()]);
                net.forward();
            });
        // A ratio below 1 means that our runner was faster.
        std::printf("%8d %22.2f %16.2f %8.2f\n", threads, ours, theirs, ours / theirs);
        // An untimed pass over the same images compares the outputs value by value. The maximum
        // carries over from one thread count to the next.
        for (size_t i = 0; i < inputs.size(); ++i) {
            const auto a = runner->run(inputs[i], kOutput);
            net.setInput(blobs[i]);
            const cv::Mat b = net.forward();
            for (int j = 0; j < int(a->size()); ++j)
                largest = std::max(largest, double(std::fabs((*a)[j] - b.ptr<float>()[j])));
        }
    }
    std::printf("largest difference between the two outputs: %.3g\n", largest);

    return ok ? 0 : 1;
}
