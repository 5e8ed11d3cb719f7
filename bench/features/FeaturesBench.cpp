// Cost of the hand-crafted part of a feature vector per image, from a decoded
// image: the 64 x 64 redraw, its bytes, the descriptor, and the mean colour.
// Goal: under 1 ms per image on one core (run it pinned, e.g. taskset -c 0).

#include "features/Descriptor.h"
#include "features/FeatureVector.h"
#include "features/ImageDrawing.h"
#include "features/MeanColorFeatureGenerator.h"
#include "platform/system/ProcessSetup.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstdint>

#include <benchmark/benchmark.h>

namespace {

// A photo-like image: gradients, noise-free texture and a few shapes.
QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 stores each pixel as one 32-bit value, which is what lets a scan line be
        // written as an array of QRgb.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Red and green scale with the size and stay below 255: at width 128 the last column
            // gives 127 * 255 / 128 = 253. Blue wraps instead, so it gives fine texture: x = y =
            // 100 gives 2000 % 256 = 208.
            line[x] = qRgb(x * 255 / width, y * 255 / height, (x * 7 + y * 13) % 256);
        }
    }
    QPainter painter(&image);
    painter.setBrush(QColor(250, 240, 200));
    painter.drawEllipse(width / 5, height / 4, width / 3, height / 3);
    painter.setBrush(QColor(20, 90, 30));
    painter.drawRect(width / 2, height / 2, width / 3, height / 4);
    return image;
}

// The source image is made before the loop, so its drawing is not timed. The mean colour is taken
// from the full source, not from the redrawn copy, so both it and the redraw read the larger
// input.
void DescriptorAndMeanColor(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const QImage image = photo(size, size);
    std::array<std::int8_t, vorla::descriptorLength> descriptor{};
    for (auto _ : state) {
        const QImage redrawn =
            vorla::redrawImage(image, vorla::descriptorImageSize, vorla::descriptorImageSize);
        const auto pixels = vorla::argbPremultipliedBytes(redrawn);
        // DoNotOptimize keeps the compiler from dropping a call whose result nobody reads.
        benchmark::DoNotOptimize(vorla::computeDescriptor(pixels->data(), redrawn.width(),
                                                          redrawn.height(), descriptor.data(),
                                                          vorla::descriptorLength));
        benchmark::DoNotOptimize(vorla::MeanColorFeatureGenerator::meanColor(image));
    }
}
// 512 has 16 times the pixels of 128, while the descriptor's input stays the same size, so the
// difference between the two shows what depends on the source.
BENCHMARK(DescriptorAndMeanColor)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

// Redraw and byte conversion happen once, outside the loop, which leaves the descriptor alone in
// the timing.
void DescriptorOnly(benchmark::State& state) {
    const QImage redrawn =
        vorla::redrawImage(photo(128, 128), vorla::descriptorImageSize, vorla::descriptorImageSize);
    const auto pixels = vorla::argbPremultipliedBytes(redrawn);
    std::array<std::int8_t, vorla::descriptorLength> descriptor{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(vorla::computeDescriptor(
            pixels->data(), vorla::descriptorImageSize, vorla::descriptorImageSize,
            descriptor.data(), vorla::descriptorLength));
    }
}
BENCHMARK(DescriptorOnly)->Unit(benchmark::kMicrosecond);

void MeanColorOfThumbnail(benchmark::State& state) {
    // At 5 x 5 the red steps are 0, 51, 102, 153 and 204.
    const QImage thumbnail = photo(5, 5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vorla::MeanColorFeatureGenerator::meanColor(thumbnail));
    }
}
BENCHMARK(MeanColorOfThumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    vorla::setUpProcess();
    // Must come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
