// Sorts synthetic clustered feature vectors with the 30-cell and the 20-cell
// variants on grids of about 1k, 10k and 100k cells, on 1, 2, 4 and 8 threads, and
// ranks 100k candidates against 1 and 10 references beside a plain brute force.
// Prints seconds, peak memory and the mean distance between 4-neighbours on the
// torus before and after each sort, and a fingerprint of the final arrangement so
// that a faster build, or more threads, can show it sorts identically. With
// "stages", a sort prints for each pass the critical path of its groups (the
// longest chain of groups each sharing a cell with an earlier one), the threads that
// solved them (1 where the chain leaves too little to share) and the share of the
// groups solved ahead on other threads that had to be solved again.
//
// Each sort runs in a child process of its own so that its peak memory is its own.
// OpenBLAS runs on one thread, as in the program (the sorter's own threads call it
// side by side); for the one-core figure run the one-thread case under taskset -c 0.
//
// Usage: sorting_bench            all cases
//        sorting_bench sort ROWS COLS VERSION [THREADS [stages]]
//        sorting_bench rank COUNT REFERENCES

#include "platform/system/ProcessSetup.h"
#include "sorting/SSM.h"
#include "sorting/SimilaritySorter.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using vorla::Map;
using vorla::MapPlace;

class BenchPlace : public MapPlace {
  public:
    BenchPlace(int id, std::vector<float> features) : id_(id), features_(std::move(features)) {}
    std::span<const float> features() const override { return features_; }
    bool movable() const override { return true; }
    int id() const { return id_; }

  private:
    int id_;
    std::vector<float> features_;
};

// Peak resident memory of this process in MB (VmHWM).
double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return -1;
}

// Vectors shaped like real ones: a descriptor of byte values, classifier values of
// a few tens, a mean colour in 0..1; drawn around 60 centres so there is order to find.
std::vector<std::vector<float>> clusteredVectors(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> descriptor(-128.0f, 127.0f);
    std::normal_distribution<float> classifier(0.0f, 25.0f);
    std::uniform_real_distribution<float> colour(0.0f, 1.0f);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const int clusters = 60;
    std::vector<std::vector<float>> centres(clusters, std::vector<float>(117));
    for (auto& c : centres) {
        for (int k = 0; k < 50; ++k)
            c[k] = descriptor(random);
        for (int k = 50; k < 114; ++k)
            c[k] = classifier(random);
        for (int k = 114; k < 117; ++k)
            c[k] = colour(random);
    }
    std::vector<std::vector<float>> vectors(count, std::vector<float>(117));
    for (auto& v : vectors) {
        const auto& centre = centres[random() % clusters];
        for (int k = 0; k < 117; ++k)
            v[k] = centre[k] + noise(random) * (k < 50 ? 20.0f : 8.0f);
    }
    return vectors;
}

double neighbourDistance(const Map& map, int len) {
    const int rows = map.rows(), cols = map.cols();
    auto dist = [len](MapPlace& a, MapPlace& b) {
        double sum = 0;
        for (int k = 0; k < len; ++k) {
            const double d = double(a.features()[k]) - b.features()[k];
            sum += d * d;
        }
        return std::sqrt(sum);
    };
    double sum = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            sum += dist(*map.places[y][x], *map.places[y][(x + 1) % cols]);
            sum += dist(*map.places[y][x], *map.places[(y + 1) % rows][x]);
        }
    }
    return sum / (2.0 * rows * cols);
}

// FNV-1a over the input index found at each cell, row by row: equal only when two
// builds arrange the map identically.
uint64_t arrangementFingerprint(const Map& map) {
    uint64_t hash = 14695981039346656037ull;
    for (const auto& row : map.places) {
        for (const auto& place : row) {
            const auto* bench = dynamic_cast<const BenchPlace*>(place.get());
            const uint32_t id = bench ? static_cast<uint32_t>(bench->id()) : 0xffffffffu;
            for (int b = 0; b < 4; ++b) {
                hash ^= (id >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int runSort(int rows, int cols, int version, int threads, bool stages) {
    const auto vectors = clusteredVectors(rows * cols, 1);
    Map map;
    for (int y = 0; y < rows; ++y) {
        Map::Row row;
        for (int x = 0; x < cols; ++x)
            row.push_back(std::make_shared<BenchPlace>(y * cols + x, vectors[y * cols + x]));
        map.places.push_back(std::move(row));
    }
    const double before = neighbourDistance(map, 114);
    const double inputMemory = peakMegabytes();
    std::vector<vorla::SwapStageReport> reports;
    vorla::SSM ssm;
    ssm.threadCount = threads;
    ssm.stageReports = stages ? &reports : nullptr;
    const auto start = std::chrono::steady_clock::now();
    ssm.sort(map, true, 2, version, 1.0f);
    const double elapsed = seconds(start);
    const double peak = peakMegabytes();
    std::printf(
        "%-5s %4d x %-4d %7d cells  %d thread%s  %7.3f s  peak %6.1f MB (input %6.1f MB)  "
        "neighbour distance %7.2f -> %7.2f  fingerprint %016llx\n",
        ssm.version.c_str(), rows, cols, rows * cols, threads, threads == 1 ? " " : "s", elapsed,
        peak, inputMemory, before, neighbourDistance(map, 114),
        static_cast<unsigned long long>(arrangementFingerprint(map)));
    if (stages) {
        std::printf(
            "      pass  radius  groups  critical path  threads  solved ahead  redone  seconds\n");
        int64_t groups = 0, critical = 0, ahead = 0, redone = 0;
        for (size_t i = 0; i < reports.size(); ++i) {
            const auto& r = reports[i];
            std::printf("      %4zu  %6d  %6lld  %13lld  %7d  %12lld  %5.1f%%  %7.3f\n", i,
                        r.radius, static_cast<long long>(r.groups),
                        static_cast<long long>(r.criticalPath), r.threads,
                        static_cast<long long>(r.speculative),
                        r.speculative ? 100.0 * r.redone / r.speculative : 0.0, r.seconds);
            groups += r.groups;
            critical += r.criticalPath;
            ahead += r.speculative;
            redone += r.redone;
        }
        std::printf("      all           %6lld  %13lld           %12lld  %5.1f%%\n",
                    static_cast<long long>(groups), static_cast<long long>(critical),
                    static_cast<long long>(ahead), ahead ? 100.0 * redone / ahead : 0.0);
    }
    return 0;
}

// The plain way to rank: each candidate's distance to the nearest reference, one
// value after another, then a stable sort by it.
std::vector<std::shared_ptr<MapPlace>> bruteForceRank(
    const std::vector<std::shared_ptr<MapPlace>>& places, const vorla::SimilarityArray& array) {
    const int len = vorla::SSM::featureVectorLength;
    const int firstDims = vorla::SSM::descriptorLength;
    const float weight = array.firstDimensionsWeight;
    std::vector<std::pair<float, int>> ranked(places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        const float* c = places[i]->features().data();
        float best = std::numeric_limits<float>::infinity();
        for (const auto& reference : array.references) {
            const float* q = reference->features().data();
            float sum = 0.0f;
            for (int k = 0; k < len; ++k) {
                const float d = (q[k] - c[k]) * (k < firstDims ? weight : 1.0f);
                sum += d * d;
            }
            best = std::min(best, sum);
        }
        ranked[i] = {best, static_cast<int>(i)};
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<MapPlace>> ordered;
    ordered.reserve(places.size());
    for (const auto& [distance, i] : ranked)
        ordered.push_back(places[i]);
    return ordered;
}

int runRank(int count, int referenceCount) {
    // Both rankings allocate a few megabytes per call, which glibc hands back to the
    // system when freed and faults in again on the next call: that would time the
    // allocator, and whichever ranking runs second would pay for the other's pages.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const auto vectors = clusteredVectors(count + referenceCount, 2);
    std::vector<std::shared_ptr<MapPlace>> candidates;
    for (int i = 0; i < count; ++i)
        candidates.push_back(std::make_shared<BenchPlace>(i, vectors[i]));
    vorla::SimilarityArray array;
    for (int i = 0; i < referenceCount; ++i)
        array.references.push_back(std::make_shared<BenchPlace>(count + i, vectors[count + i]));
    std::vector<double> times, bruteTimes;
    bool same = true;
    // The two take turns at going first, so that neither always finds the
    // candidates' memory warm from the other.
    for (int run = 0; run < 16; ++run) {
        array.places = candidates;
        std::vector<std::shared_ptr<MapPlace>> brute;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if ((run + turn) % 2 == 0) {
                vorla::SimilaritySorter::sort(array, 0);
                times.push_back(seconds(start) * 1000.0);
            } else {
                brute = bruteForceRank(candidates, array);
                bruteTimes.push_back(seconds(start) * 1000.0);
            }
        }
        same = same && brute == array.places;
    }
    std::sort(times.begin(), times.end());
    std::sort(bruteTimes.begin(), bruteTimes.end());
    const double median = times[times.size() / 2];
    const double bruteMedian = bruteTimes[bruteTimes.size() / 2];
    std::printf(
        "rank  %7d candidates, %2d references  median %6.2f ms  (best %6.2f ms)  brute force "
        "median %6.2f ms (best %6.2f ms): %.2f of it  %s  peak %6.1f MB\n",
        count, referenceCount, median, times.front(), bruteMedian, bruteTimes.front(),
        median / bruteMedian, same ? "same order" : "ORDER DIFFERS", peakMegabytes());
    return same ? 0 : 1;
}

int runChild(const char* self, std::vector<std::string> args) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(self)};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    vorla::setUpProcess();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sort" && argc >= 5 && argc <= 7)
        return runSort(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                       argc >= 6 ? std::max(std::atoi(argv[5]), 1) : 1,
                       argc == 7 && std::string(argv[6]) == "stages");
    if (mode == "rank" && argc == 4)
        return runRank(std::atoi(argv[2]), std::atoi(argv[3]));
    if (!mode.empty()) {
        std::fprintf(stderr,
                     "usage: %s [sort ROWS COLS VERSION [THREADS [stages]] | rank COUNT "
                     "REFERENCES]\n",
                     argv[0]);
        return 2;
    }
    int failures = 0;
    for (const int version : {4, 2}) {
        for (const auto& [rows, cols] : {std::pair{32, 32}, std::pair{100, 100}})
            failures += runChild(argv[0], {"sort", std::to_string(rows), std::to_string(cols),
                                           std::to_string(version)}) != 0;
        for (const int threads : {1, 2, 4, 8}) {
            std::vector<std::string> args{"sort", "317", "316", std::to_string(version),
                                          std::to_string(threads)};
            if (version == 4)
                args.push_back("stages");
            failures += runChild(argv[0], args) != 0;
        }
    }
    for (const int references : {1, 10})
        failures += runChild(argv[0], {"rank", "100000", std::to_string(references)}) != 0;
    return failures == 0 ? 0 : 1;
}
