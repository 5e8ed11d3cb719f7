#pragma once
// The fixture images of the classifier's reference vectors, pixel for pixel
// as tools/reference/reference.mjs makes them: 224 x 224 RGB, bytes 0..255.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorla::test {

inline constexpr int kReferenceSize = 224;

// Height x width x 3 bytes of the fixture `name`.
inline std::vector<uint8_t> referenceFixture(const std::string& name) {
    std::vector<uint8_t> rgb(size_t(kReferenceSize) * kReferenceSize * 3);
    uint32_t state = 12345;
    for (int y = 0; y < kReferenceSize; ++y) {
        for (int x = 0; x < kReferenceSize; ++x) {
            std::array<int, 3> p{};
            if (name == "gradient") {
                p = {x * 255 / 223, y * 255 / 223, (x + y) * 255 / 446};
            } else if (name == "checker") {
                p = (x / 28 + y / 28) % 2 ? std::array{230, 40, 60} : std::array{20, 90, 200};
            } else if (name == "rings") {
                const int d2 = (x - 112) * (x - 112) + (y - 90) * (y - 90);
                constexpr std::array<std::array<int, 3>, 3> palette{
                    {{250, 250, 240}, {30, 30, 30}, {40, 160, 60}}};
                p = palette[size_t(d2 / 300 % 3)];
            } else {
                for (int& c : p) {
                    state = state * 1664525u + 1013904223u;
                    c = int(state >> 24);
                }
            }
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * kReferenceSize + x) * 3 + c] = uint8_t(p[c]);
        }
    }
    return rgb;
}

}  // namespace vorla::test
