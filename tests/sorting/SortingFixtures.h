#pragma once
// Generated grids for the sorting tests: a small cell record, random colours,
// clustered feature vectors, and the mean distance between 4-neighbours on the torus.

#include "sorting/Map.h"
#include "sorting/Place.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace vorla::test {

class TestPlace : public MapPlace {
  public:
    TestPlace(std::vector<float> features, int tag, bool movable = true)
        : tag(tag), features_(std::move(features)), movable_(movable) {}
    std::span<const float> features() const override { return features_; }
    bool movable() const override { return movable_; }

    const int tag;

  private:
    std::vector<float> features_;
    bool movable_;
};

// Vectors of `len` values uniform in 0..scale. The sorter's costs are integers, so
// values in the range of 8-bit colours are what it is made for.
inline std::vector<std::vector<float>> randomVectors(int count, int len, unsigned seed,
                                                     float scale = 1.0f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, scale);
    std::vector<std::vector<float>> vectors(count, std::vector<float>(len));
    for (auto& v : vectors)
        for (float& x : v)
            x = unit(random);
    return vectors;
}

// Vectors around `clusters` random centres (values up to `scale`), with noise of a
// tenth of that, in random order.
inline std::vector<std::vector<float>> clusteredVectors(int count, int len, int clusters,
                                                        float scale, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> noise(0.0f, scale * 0.1f);
    std::vector<std::vector<float>> centres(clusters, std::vector<float>(len));
    for (auto& c : centres)
        for (float& x : c)
            x = unit(random) * scale;
    std::vector<std::vector<float>> vectors(count, std::vector<float>(len));
    for (auto& v : vectors) {
        const auto& centre = centres[random() % clusters];
        for (int k = 0; k < len; ++k)
            v[k] = centre[k] + noise(random);
    }
    return vectors;
}

inline Map makeMap(int rows, int cols, const std::vector<std::vector<float>>& vectors,
                   const std::vector<bool>& movable = {}) {
    Map map;
    for (int y = 0; y < rows; ++y) {
        Map::Row row;
        for (int x = 0; x < cols; ++x) {
            const int i = y * cols + x;
            row.push_back(
                std::make_shared<TestPlace>(vectors[i], i, movable.empty() || movable[i]));
        }
        map.places.push_back(std::move(row));
    }
    return map;
}

inline int tagAt(const Map& map, int y, int x) {
    return static_cast<const TestPlace&>(*map.places[y][x]).tag;
}

// The tags in row-major order: the arrangement of the grid.
inline std::vector<int> arrangement(const Map& map) {
    std::vector<int> tags;
    for (int y = 0; y < map.rows(); ++y)
        for (int x = 0; x < map.cols(); ++x)
            tags.push_back(tagAt(map, y, x));
    return tags;
}

inline std::vector<Place> makePlaces(const std::vector<std::vector<float>>& vectors) {
    std::vector<Place> places;
    for (size_t i = 0; i < vectors.size(); ++i)
        places.push_back({static_cast<int32_t>(i), 1, vectors[i].data(),
                          static_cast<int32_t>(vectors[i].size())});
    return places;
}

inline double distance(const float* a, const float* b, int len) {
    double sum = 0;
    for (int k = 0; k < len; ++k)
        sum += (double(a[k]) - b[k]) * (double(a[k]) - b[k]);
    return std::sqrt(sum);
}

// Mean Euclidean distance between each cell and its right and lower neighbour, wrapping.
inline double meanNeighbourDistance(const std::vector<Place>& places, int rows, int cols, int len) {
    double sum = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const float* here = places[y * cols + x].features;
            sum += distance(here, places[y * cols + (x + 1) % cols].features, len);
            sum += distance(here, places[((y + 1) % rows) * cols + x].features, len);
        }
    }
    return sum / (2.0 * rows * cols);
}

}  // namespace vorla::test
